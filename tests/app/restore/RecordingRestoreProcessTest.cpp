// The built program as a child process records from the JACK dummy input from its start
// ("--record") and is killed with SIGKILL once three seconds of sound are on disk; the next start
// brings the recording back, modified, with at most the last tick of sound missing.
#include "../core/AppTestSupport.h"
#include "../core/ProgramHome.h"
#include "engine/audio-io/devices/JackDummyServer.h"
#include "engine/control/session/SettingsDocument.h"
#include "engine/store/storage/DataManager.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace RecordingRestoreProcessTests
{

constexpr int kRate = ProgramHome::JackRate;

// The program's marker database, read (and once written) beside the running program.
class Database
{
public:
    explicit Database(const QString& path, bool writable = false)
    {
        const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            handle = nullptr;
            return;
        }
        // The program writes while the test reads.
        sqlite3_busy_timeout(handle, 5000);
    }
    ~Database() { sqlite3_close(handle); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return handle != nullptr; }

    // Runs sql with one optional integer parameter; row gets every result row. False on any error.
    bool query(const char* sql, const std::function<void(sqlite3_stmt*)>& row = {}, const sqlite3_int64* parameter = nullptr)
    {
        if (!handle)
            return false;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        if (parameter)
            sqlite3_bind_int64(statement, 1, *parameter);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            if (row)
                row(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }

    std::vector<sqlite3_int64> instances()
    {
        std::vector<sqlite3_int64> ids;
        query("SELECT process_id FROM app_instances ORDER BY process_id;",
              [&](sqlite3_stmt* s) { ids.push_back(sqlite3_column_int64(s, 0)); });
        return ids;
    }

private:
    sqlite3* handle = nullptr;
};

struct SessionRow
{
    bool modified = false;
    QString xml;
    std::vector<QString> files;
};

sf_count_t framesOf(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

// The frame count of a session record's edit list.
int editListFrames(const QString& xml)
{
    DataManager list(nullptr);
    SettingsDocument document(L"SessionData");
    document.addPart(&list);
    try {
        if (!document.fromText(xml.toStdWString()))
            return -1;
    } catch (const std::exception&) {
        return -1;
    }
    return list.main.endFrame;
}

class RecordingRestoreProcess : public ::testing::Test
{
public:
    // The server goes after the last test, with this process's PortAudio and RtAudio state.
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QString message;
        // Points this process's environment, and so the children's, at the dummy server.
        ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
    }

    void TearDown() override
    {
        for (const std::unique_ptr<QProcess>& child : children)
            if (child->state() != QProcess::NotRunning) {
                child->kill();
                child->waitForFinished(30000);
            }
    }

    QString dataFolder() const { return ProgramHome::dataFolder(home); }
    QString databasePath() const { return dataFolder() + QStringLiteral("hxMetaData.db"); }

    QString log() const { return ProgramHome::log(home); }

    // A start that stays until the test ends it (no exit after the start).
    QProcess& start(const QStringList& arguments)
    {
        QProcessEnvironment env = AppTest::programEnvironment(home);
        env.remove(QStringLiteral("QD_EXIT_AFTER_START"));
        children.push_back(std::make_unique<QProcess>());
        QProcess& child = *children.back();
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(QD_PROGRAM_PATH), arguments);
        return child;
    }

    ::testing::AssertionResult chooseJackDevice() { return ProgramHome::chooseJackDevice(home); }

    ::testing::AssertionResult moveInstanceIds() { return ProgramHome::moveInstanceIds(home); }

    // The longest sound file among the session's temporary files (path and frames).
    std::pair<QString, sf_count_t> recordFile() const
    {
        std::pair<QString, sf_count_t> longest{QString(), -1};
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(QStringLiteral("/kelmar-qmwp-Temp/")))
                continue;
            const sf_count_t frames = framesOf(path);
            if (frames > longest.second)
                longest = {path, frames};
        }
        return longest;
    }

    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> children;
};

TEST_F(RecordingRestoreProcess, ARecordingKilledWithSigkillComesBackAtTheNextStartMarkedModified)
{
    ASSERT_TRUE(chooseJackDevice());
    ASSERT_TRUE(moveInstanceIds());

    // About three seconds of sound, however slowly the dummy server's clock runs on a busy
    // machine; the frames seen on disk right before the kill are what must come back.
    QProcess& recorder = start({QStringLiteral("--record")});
    ASSERT_TRUE(recorder.waitForStarted(30000));
    std::pair<QString, sf_count_t> seen{QString(), -1};
    const QDeadlineTimer recording(180000);
    while (!recording.hasExpired() && recorder.state() == QProcess::Running) {
        seen = recordFile();
        if (seen.second >= 3 * kRate)
            break;
        recorder.waitForFinished(100);
    }
    ASSERT_EQ(recorder.state(), QProcess::Running) << "the program ended while recording:\n"
                                                   << recorder.readAll().toStdString() << log().toStdString();
    ASSERT_GE(seen.second, 3 * kRate) << "three seconds were not recorded; the log:\n" << log().toStdString();
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    ASSERT_TRUE(recorder.waitForFinished(30000));
    ASSERT_EQ(recorder.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(log().contains(QStringLiteral("(Message) autostart recording")));
    const sf_count_t onDisk = ProgramHome::wholeFramesOnDisk(seen.first);
    ASSERT_GE(onDisk, seen.second);

    std::vector<sqlite3_int64> crashed;
    {
        Database db(databasePath());
        crashed = db.instances();
    }
    ASSERT_EQ(crashed.size(), 1u) << "only the killed instance is left open";

    // The next start handles the dead instance and drops its records once its documents are
    // back; the restored document is recorded under the new instance.
    QProcess& next = start({});
    ASSERT_TRUE(next.waitForStarted(30000));
    std::vector<SessionRow> restored;
    const QDeadlineTimer restoring(180000);
    while (!restoring.hasExpired() && next.state() == QProcess::Running) {
        Database db(databasePath());
        const std::vector<sqlite3_int64> open = db.instances();
        const bool handled = !open.empty() && std::find(open.begin(), open.end(), crashed[0]) == open.end();
        if (handled) {
            restored.clear();
            const sqlite3_int64 own = open.back();
            db.query(
                "SELECT session_id, is_modified, xml FROM app_sessions WHERE process_id=? ORDER BY session_id;",
                [&](sqlite3_stmt* s) {
                    SessionRow row;
                    row.modified = sqlite3_column_int(s, 1) != 0;
                    if (const unsigned char* xml = sqlite3_column_text(s, 2))
                        row.xml = QString::fromUtf8(reinterpret_cast<const char*>(xml));
                    const sqlite3_int64 session = sqlite3_column_int64(s, 0);
                    db.query("SELECT fullpath FROM app_files WHERE session_id=?;", [&](sqlite3_stmt* f) {
                        row.files.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(f, 0))));
                    }, &session);
                    restored.push_back(row);
                },
                &own);
            if (!restored.empty() && !restored[0].xml.isEmpty())
                break;
        }
        next.waitForFinished(200);
    }
    ASSERT_EQ(next.state(), QProcess::Running) << "the next start ended:\n" << next.readAll().toStdString() << log().toStdString();
    ASSERT_EQ(restored.size(), 1u) << "the log:\n" << log().toStdString();
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("Restoring crashed file '"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Restoring file %1 with size %2.").arg(seen.first).arg(onDisk))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("autostart recording")));

    const SessionRow& session = restored[0];
    EXPECT_TRUE(session.modified) << "the restored recording counts as unsaved";
    EXPECT_NE(std::find(session.files.begin(), session.files.end(), seen.first), session.files.end())
        << "the restored document reads the killed run's recording";
    const int frames = editListFrames(session.xml);
    // Everything on disk at the moment of the kill, and nothing more than the file holds.
    EXPECT_GE(frames, seen.second) << session.xml.toStdString();
    EXPECT_EQ(frames, onDisk);

    ::kill(static_cast<pid_t>(next.processId()), SIGKILL);
    next.waitForFinished(30000);
}

} // namespace RecordingRestoreProcessTests
