// The table of running instances in shared memory, within one process and across processes.
#include "Engine/database/ProcessTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <memory>
#include <vector>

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

TEST(ProcessTableTest, OwnIdIsAliveAndStaleHeartbeatIsNot)
{
    const QString key = uniqueKey();
    ProcessTable self(22, true, key);
    std::unique_ptr<ProcessTable> quiet;
    {
        // An instance whose last heartbeat lies 6 s back.
        processtable_test::ClockShift past(-6000);
        quiet = std::make_unique<ProcessTable>(21, true, key);
    }
    std::vector<std::int64_t> ids{21, 22};
    EXPECT_TRUE(self.removeLiveInstances(ids));
    EXPECT_EQ(ids, std::vector<std::int64_t>{21});
    // A quiet slot counts as free, whatever its process id says; a heartbeat makes it alive again.
    EXPECT_EQ(self.countInstances(), 1);
    quiet->heartbeat();
    EXPECT_EQ(self.countInstances(), 2);
    ids = {21, 22};
    EXPECT_FALSE(self.removeLiveInstances(ids));
    EXPECT_TRUE(ids.empty());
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

TEST(ProcessTableTest, SlotWithQuietHeartbeatIsClaimedByTheNextInstance)
{
    const QString key = uniqueKey();
    std::unique_ptr<ProcessTable> quiet;
    {
        processtable_test::ClockShift past(-(ProcessTable::kAliveWindowMs + 500));
        quiet = std::make_unique<ProcessTable>(31, true, key);
    }
    ASSERT_EQ(quiet->slotIndex(), 0);
    // Its process (this one) exists, but the slot has been silent longer than the limit.
    ProcessTable next(32, true, key);
    EXPECT_EQ(next.slotIndex(), 0);
    EXPECT_EQ(next.countInstances(), 1);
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
