// The table of running instances in shared memory, within one process and across processes.
#include "engine/store/database/ProcessTable.h"

#include "engine/store/database/CrashRecovery.h"
#include "engine/store/database/MarkerDB.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <string>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace processtable_test {

// A key of its own per test, so tests never meet a running program's table or each other's.
QString uniqueKey()
{
    return QStringLiteral("qd-test-processtable-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Ages every heartbeat written from now on by the given offset.
class ClockShift
{
public:
    explicit ClockShift(std::int64_t offsetMs)
    {
        ProcessTable::setClockForTests([offsetMs] { return QDateTime::currentMSecsSinceEpoch() + offsetMs; });
    }
    ~ClockShift() { ProcessTable::setClockForTests({}); }
};

// Writes a slot as an instance of another process would have left it.
void writeSlot(const QString& key, int index, std::int64_t id, std::int64_t heartbeat, std::int64_t pid,
               std::int64_t startTime)
{
    QSharedMemory memory(key);
    ASSERT_TRUE(memory.attach());
    ASSERT_TRUE(memory.lock());
    auto put = [&](int offset, std::int64_t value) {
        auto v = static_cast<std::uint64_t>(value);
        auto* p = static_cast<unsigned char*>(memory.data()) + offset;
        for (int i = 0; i < 8; ++i, v >>= 8)
            p[i] = static_cast<unsigned char>(v & 0xFF);
    };
    constexpr int n = ProcessTable::kSlotCount;
    put(index * ProcessTable::kSlotBytes, id);
    put(index * ProcessTable::kSlotBytes + 8, heartbeat);
    put(n * ProcessTable::kSlotBytes + index * 8, pid);
    put(n * (ProcessTable::kSlotBytes + 8) + index * 8, startTime);
    memory.unlock();
    memory.detach();
}

// A start-up's restore pass that counts what it brings back; it brings back nothing of instances
// that are running.
class CountingRecovery : public CrashRecoveryHandler
{
public:
    bool reopenFile(const CrashedSession&) override { return ++handled > 0; }
    bool rebuildSession(const CrashedSession&) override { return ++handled > 0; }
    int handled = 0;
};

} // namespace processtable_test

using processtable_test::uniqueKey;

TEST(ProcessTableTest, FirstInstanceCreatesTableAndClaimsSlotZero)
{
    const QString key = uniqueKey();
    ProcessTable table(7, true, key);
    ASSERT_TRUE(table.isAvailable());
    EXPECT_EQ(table.slotIndex(), 0);
    EXPECT_EQ(table.countInstances(), 1);
    {
        ProcessTable second(8, true, key);
        EXPECT_EQ(second.slotIndex(), 1);
        EXPECT_EQ(table.countInstances(), 2);
        std::vector<std::int64_t> ids{7, 8, 9};
        EXPECT_TRUE(table.removeLiveInstances(ids));
        EXPECT_EQ(ids, std::vector<std::int64_t>{9});
    }
    // A clean exit frees its slot.
    EXPECT_EQ(table.countInstances(), 1);
    ProcessTable observer(0, false, key);
    EXPECT_EQ(observer.slotIndex(), -1);
    EXPECT_EQ(observer.countInstances(), 1);
}

// Instance numbers are counted per marker database: a live instance of another data folder with
// the same number does not keep this folder's crashed instance from being restored.
TEST(ProcessTableTest, TheKeyBelongsToTheUserAndTheMarkerDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("one")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("two")));
    const QString one = dir.filePath(QStringLiteral("one/hxMetaData.db"));
    const QString two = dir.filePath(QStringLiteral("two/hxMetaData.db"));
    QFile file(one);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("one")), dir.filePath(QStringLiteral("link"))));

    const QString key = ProcessTable::defaultKey(one);
    EXPECT_TRUE(key.contains(QStringLiteral("-processtable-") + QString::number(::getuid()) + QStringLiteral("-")))
        << key.toStdString();
    EXPECT_NE(key, ProcessTable::defaultKey(two));
    // Other spellings of the same file name the same table.
    EXPECT_EQ(key, ProcessTable::defaultKey(dir.filePath(QStringLiteral("one/../one/./hxMetaData.db"))));
    EXPECT_EQ(key, ProcessTable::defaultKey(dir.filePath(QStringLiteral("link/hxMetaData.db"))));

    // Unique per run, so that no other test's or program's tables are met.
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString otherFolder = ProcessTable::defaultKey(two + suffix);
    const QString ownFolder = ProcessTable::defaultKey(one + suffix);
    ProcessTable otherLive(1, true, otherFolder);
    ProcessTable self(2, true, ownFolder);
    ASSERT_TRUE(otherLive.isAvailable());
    ASSERT_TRUE(self.isAvailable());
    std::vector<std::int64_t> ids{1};
    EXPECT_TRUE(self.removeLiveInstances(ids));
    EXPECT_EQ(ids, std::vector<std::int64_t>{1});
}

// A process whose GUI thread is busy misses heartbeats but still runs: its instance stays alive
// and keeps its slot.
TEST(ProcessTableTest, AQuietHeartbeatOfARunningProcessKeepsItsInstanceAlive)
{
    const QString key = uniqueKey();
    ProcessTable self(22, true, key);
    std::unique_ptr<ProcessTable> quiet;
    {
        // An instance whose last heartbeat lies a minute back.
        processtable_test::ClockShift past(-60000);
        quiet = std::make_unique<ProcessTable>(21, true, key);
    }
    std::vector<std::int64_t> ids{21, 22, 23};
    EXPECT_TRUE(self.removeLiveInstances(ids));
    EXPECT_EQ(ids, std::vector<std::int64_t>{23});
    EXPECT_EQ(self.countInstances(), 2);
    ProcessTable next(24, true, key);
    EXPECT_EQ(next.slotIndex(), 2) << "the quiet instance's slot is not taken";
}

TEST(ProcessTableTest, FiftyFirstInstanceGetsNoSlotAndStillRuns)
{
    const QString key = uniqueKey();
    std::vector<std::unique_ptr<ProcessTable>> tables;
    for (int i = 1; i <= ProcessTable::kSlotCount; ++i) {
        tables.push_back(std::make_unique<ProcessTable>(i, true, key));
        ASSERT_EQ(tables.back()->slotIndex(), i - 1);
    }
    ProcessTable extra(100, true, key);
    EXPECT_TRUE(extra.isAvailable());
    EXPECT_EQ(extra.slotIndex(), -1);
    extra.heartbeat();
    EXPECT_EQ(extra.countInstances(), ProcessTable::kSlotCount);
    std::vector<std::int64_t> ids{100};
    EXPECT_FALSE(extra.removeLiveInstances(ids));
    tables.pop_back();
    ProcessTable late(101, true, key);
    EXPECT_EQ(late.slotIndex(), ProcessTable::kSlotCount - 1);
}

// A slot left by a crashed instance whose process id now belongs to another process (here: this
// one) is free: the process's start time tells them apart.
TEST(ProcessTableTest, ASlotWhoseProcessIdWasHandedOnIsFree)
{
    const QString key = uniqueKey();
    ProcessTable observer(0, false, key);
    ASSERT_TRUE(observer.isAvailable());
    const std::int64_t pid = ::getpid();
    const std::int64_t started = ProcessTable::processStartTime(pid);
    ASSERT_GT(started, 0);
    struct Case {
        const char* name;
        std::int64_t startTime;
        bool alive;
    };
    for (const Case& c : {Case{"the same process", started, true}, Case{"an earlier process of that id", started - 1, false}}) {
        SCOPED_TRACE(c.name);
        processtable_test::writeSlot(key, 0, 31, QDateTime::currentMSecsSinceEpoch(), pid, c.startTime);
        std::vector<std::int64_t> ids{31};
        EXPECT_EQ(observer.removeLiveInstances(ids), !c.alive);
        EXPECT_EQ(observer.countInstances(), c.alive ? 1 : 0);
        ProcessTable next(32, true, key);
        EXPECT_EQ(next.slotIndex(), c.alive ? 1 : 0);
    }
}

// Run as a child process: claims a slot and keeps its heartbeat until killed.
TEST(DISABLED_ProcessTableChild, HoldSlotUntilKilled)
{
    const QString key = qEnvironmentVariable("QD_PT_KEY");
    const std::int64_t id = qEnvironmentVariable("QD_PT_ID").toLongLong();
    ASSERT_FALSE(key.isEmpty());
    ProcessTable table(id, true, key);
    ASSERT_GE(table.slotIndex(), 0);
    std::fputs("claimed\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i) {
        table.heartbeat();
        QThread::msleep(50);
    }
}

TEST(ProcessTableTest, KilledInstanceIsDeadAtOnceAndNewInstanceIsAlone)
{
    const QString key = uniqueKey();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QD_PT_KEY"), key);
    env.insert(QStringLiteral("QD_PT_ID"), QStringLiteral("41"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DISABLED_ProcessTableChild.HoldSlotUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("claimed") && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("claimed")) << out.toStdString();

    {
        // Another process's instance is seen and alive.
        ProcessTable observer(0, false, key);
        EXPECT_EQ(observer.countInstances(), 1);
        std::vector<std::int64_t> ids{41};
        EXPECT_FALSE(observer.removeLiveInstances(ids));

        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));

        // Dead at once, without waiting for its heartbeat to age.
        EXPECT_EQ(observer.countInstances(), 0);
        ids = {41};
        EXPECT_TRUE(observer.removeLiveInstances(ids));
        EXPECT_EQ(ids, std::vector<std::int64_t>{41});
    }

    // A new instance after the crash is the only one, and reuses the crashed slot.
    ProcessTable next(42, true, key);
    EXPECT_EQ(next.slotIndex(), 0);
    EXPECT_EQ(next.countInstances(), 1);
    std::vector<std::int64_t> ids{41};
    EXPECT_TRUE(next.removeLiveInstances(ids));
}

// Instances that start together, each as the application starts (slot, then database record,
// then the record's id in the slot, then a session), round after round, while another instance
// runs its restore pass over and over: every one of them is seen running, and the restore pass
// touches nothing of theirs.
TEST(ProcessTableTest, InstancesStartingTogetherAreAllSeenRunningAndKeepTheirRecords)
{
    constexpr int kInstances = 8;
    constexpr int kRounds = 20;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring dbPath = dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString();
    const QString key = uniqueKey();
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath));
    ProcessTable own(ProcessTable::provisionalId(), true, key);
    own.setInstanceId(db.openNewAppInstance());
    processtable_test::CountingRecovery recovery;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        int gate[2], report[2], hold[2];
        ASSERT_EQ(::pipe(gate), 0);
        ASSERT_EQ(::pipe(report), 0);
        ASSERT_EQ(::pipe(hold), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kInstances; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(gate[1]);
                ::close(report[0]);
                ::close(hold[1]);
                char c;
                if (::read(gate[0], &c, 1) != 1)
                    ::_exit(2);
                {
                    MarkerDB childDb;
                    if (!childDb.openOrCreateFileMarkerDB(dbPath))
                        ::_exit(3);
                    ProcessTable slot(ProcessTable::provisionalId(), true, key);
                    const std::int64_t id = childDb.openNewAppInstance();
                    slot.setInstanceId(id);
                    if (slot.slotIndex() < 0 || childDb.openFileSession(id) == 0)
                        ::_exit(4);
                    if (::write(report[1], &id, sizeof id) != static_cast<ssize_t>(sizeof id))
                        ::_exit(5);
                    // Runs until the parent has looked.
                    (void)!::read(hold[0], &c, 1);
                }
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(report[1]);
        ::close(hold[0]);
        const std::string go(kInstances, 'g');
        ASSERT_EQ(::write(gate[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
        ::close(gate[1]);

        // The restore pass runs while they start.
        std::vector<std::int64_t> started;
        while (static_cast<int>(started.size()) < kInstances) {
            CrashRecovery(db, own).run(recovery);
            std::int64_t id = 0;
            if (::read(report[0], &id, sizeof id) != static_cast<ssize_t>(sizeof id))
                break;
            started.push_back(id);
        }
        ::close(report[0]);
        CrashRecovery(db, own).run(recovery);

        ProcessTable observer(0, false, key);
        EXPECT_EQ(static_cast<int>(started.size()), kInstances);
        EXPECT_EQ(observer.countInstances(), kInstances + 1);
        std::vector<std::int64_t> ids = started;
        std::sort(ids.begin(), ids.end());
        EXPECT_FALSE(observer.removeLiveInstances(ids)) << ids.size() << " running instances seen as gone";
        for (const std::int64_t id : started) {
            std::wstring created;
            std::vector<std::int64_t> sessions;
            EXPECT_TRUE(db.hasOpenAppInstance(id, created)) << "instance " << id;
            EXPECT_TRUE(db.getSessionsForInstance(id, sessions)) << "sessions of instance " << id;
        }
        ::close(hold[1]);
        for (const pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (const std::int64_t id : started)
            db.closeAppInstance(id);
    }
    EXPECT_EQ(recovery.handled, 0);
}
