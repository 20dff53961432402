// The documents opened at the first show: crash restore over a real marker database, table of
// running instances and engine sessions; the command-line files; the last session from the
// settings group; safe mode; recording at start.
#include "app/restore/SessionRestore.h"

#include "engine/store/database/CrashRecovery.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/ProcessTable.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/DataManager.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/IO.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <sndfile.h>

#include <memory>
#include <tuple>

namespace SessionRestoreTests
{

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// A recognisable sound: frame i of file tag holds tag + i / 100000 on the left, its negative on
// the right.
std::vector<float> frames(int tag, int count)
{
    std::vector<float> v(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        v[2 * i] = static_cast<float>(tag) * 0.1f + static_cast<float>(i) / 100000.0f;
        v[2 * i + 1] = -v[2 * i];
    }
    return v;
}

bool writeSound(const QString& path, const std::vector<float>& interleaved)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    QDir().mkpath(QFileInfo(path).absolutePath());
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / 2));
    sf_close(file);
    return true;
}

QString readLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll().mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// The main window as far as the restore sees it, with real engine sessions for rebuilt documents.
class RecordingHost : public SessionRestore::Host
{
public:
    explicit RecordingHost(AppEngine* engine = nullptr) : m_engine(engine) {}

    bool openFile(const QString& path, int index, int count) override
    {
        opened.push_back({path, index, count});
        if (path == refused)
            return false;
        openPaths << path;
        // The main window writes its state 2 s after its documents change, which a slow
        // reopening reaches: the file opened last is then the active one.
        if (writesStateOnOpen)
            QSettings().setValue(QStringLiteral("mainwindow/activeSessionFile"), path);
        return true;
    }
    void closeProgress() override { ++progressClosed; }
    bool restoreCrashedSession(const CrashedSession& session) override
    {
        if (!m_engine)
            return false;
        FileSession* fs = m_engine->createFileSession(false, nullptr, nullptr);
        if (!fs)
            return false;
        if (!fs->restoreSession(session.sessionId, nullptr)) {
            m_engine->closeFileSession(fs);
            return false;
        }
        rebuilt.push_back(fs);
        return true;
    }
    void warn(const QString& text) override { warnings << text; }
    bool activateFile(const QString& path) override
    {
        if (!openPaths.contains(path))
            return false;
        activated = path;
        return true;
    }
    bool hasOpenDocument() override { return !openPaths.isEmpty() || !rebuilt.empty() || newDocuments > 0; }
    void newDocument() override { ++newDocuments; }
    void startRecording() override { ++recordings; }

    std::vector<std::tuple<QString, int, int>> opened;
    QStringList openPaths;
    QString refused;
    bool writesStateOnOpen = false;
    std::vector<FileSession*> rebuilt;
    QStringList warnings;
    QString activated;
    int progressClosed = 0;
    int newDocuments = 0;
    int recordings = 0;

private:
    AppEngine* m_engine;
};

class SessionRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(wide(dir.filePath(QStringLiteral("hxMetaData.db")))));
        key = QStringLiteral("qd-test-app-restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        logPath = dir.filePath(QStringLiteral("Quorindel.log"));
        Logger::instance().open(logPath.toUtf8().constData(), LogMessage, true);
        // A settings file of this test's own: tests run side by side in separate processes.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    }
    void TearDown() override { QSettings().remove(QStringLiteral("mainwindow")); }

    QString saved(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeSound(path, frames(2, 100)));
        return path;
    }

    // A dead instance's document with unsaved sound: a temporary record file and its edit list.
    int64_t crashedRecording(int64_t instance, int frameCount)
    {
        recordPath = dir.filePath(QStringLiteral("crashed/kelmar-qmwp-Temp/Ab3dE5gH9k/.rec001"));
        EXPECT_TRUE(writeSound(recordPath, frames(1, frameCount)));
        DataManager list(nullptr);
        list.main.blocks = {{0, 1, 0}};
        list.main.endFrame = frameCount;
        std::wstring xml;
        list.saveToString(xml, true, L"SessionData");
        const int64_t session = db.openFileSession(instance);
        const std::wstring untitled = wide(dir.filePath(QStringLiteral("sounds/Recording 1.wav")));
        db.updateFileSession(session, true, &untitled, nullptr, 0, 0, 0);
        db.updateFileSession(session, true, nullptr, &xml, 0, 1, frameCount);
        db.openAppFile(session, 1, true, true, wide(recordPath));
        return session;
    }

    bool instanceRecorded(int64_t id)
    {
        std::wstring created;
        return db.hasOpenAppInstance(id, created);
    }

    QTemporaryDir dir;
    MarkerDB db;
    QString key;
    QString logPath;
    QString recordPath;
};

// A dead instance's unmodified saved file opens again and its modified recording is rebuilt with
// every frame; the dead instance's records go; nothing else opens.
TEST_F(SessionRestoreTest, DeadInstancesComeBackAndTakePrecedence)
{
    const int64_t dead = db.openNewAppInstance();
    const QString savedFile = saved(QStringLiteral("saved.wav"));
    const int64_t savedSession = db.openFileSession(dead);
    const std::wstring savedPath = wide(savedFile);
    db.updateFileSession(savedSession, false, &savedPath, nullptr, 0, 0, 0);
    crashedRecording(dead, 3000);

    AppEngine engine(false, false);
    engine.createImplementation(false, &db);
    const int64_t own = engine.openAppInstance(0);
    ProcessTable table(own, true, key);
    RecordingHost host(&engine);
    SessionRestore restore(host, &db, &table);

    SessionRestore::StartInputs inputs;
    inputs.files = {saved(QStringLiteral("named.wav"))};
    inputs.recordAsked = false;
    restore.openAtStart(inputs);

    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], std::make_tuple(savedFile, 1, 0));
    ASSERT_EQ(host.rebuilt.size(), 1u);
    FileManager& files = *host.rebuilt[0]->fileManager();
    ASSERT_EQ(files.frameCount(), 3000);
    std::vector<float> sound(6000);
    files.readFrames(sound.data(), 0, 3000, false, false);
    EXPECT_EQ(sound, frames(1, 3000));
    EXPECT_FALSE(host.rebuilt[0]->isClean());
    EXPECT_FALSE(instanceRecorded(dead));
    EXPECT_TRUE(host.warnings.isEmpty());
    EXPECT_EQ(host.newDocuments, 0);
    EXPECT_EQ(host.recordings, 0);
    const QString log = readLog(logPath);
    EXPECT_TRUE(log.contains(QStringLiteral("Reloading unmodified file '%1'").arg(savedFile)));
    EXPECT_TRUE(log.contains(QStringLiteral("Restoring crashed file '%1'").arg(dir.filePath(QStringLiteral("sounds/Recording 1.wav")))));
}

// A failed restore is reported, and its records and files stay for the next start, which
// succeeds once the file is readable again.
TEST_F(SessionRestoreTest, AFailedRestoreIsReportedAndKeepsItsRecords)
{
    const int64_t dead = db.openNewAppInstance();
    crashedRecording(dead, 500);
    const QByteArray good = [&] {
        QFile f(recordPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        QFile f(recordPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no sound here");
    }
    AppEngine engine(false, false);
    engine.createImplementation(false, &db);
    const int64_t own = engine.openAppInstance(0);
    ProcessTable table(own, true, key);
    {
        RecordingHost host(&engine);
        EXPECT_FALSE(SessionRestore(host, &db, &table).restoreCrashedFiles());
        ASSERT_EQ(host.warnings.size(), 1);
        EXPECT_TRUE(host.warnings[0].contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("sounds/Recording 1.wav")))));
        EXPECT_TRUE(host.rebuilt.empty());
        EXPECT_TRUE(instanceRecorded(dead));
        EXPECT_TRUE(QFile::exists(recordPath));
        EXPECT_TRUE(readLog(logPath).contains(QStringLiteral("File could not be restored, closing.")));
    }
    {
        QFile f(recordPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good);
    }
    RecordingHost host(&engine);
    EXPECT_TRUE(SessionRestore(host, &db, &table).restoreCrashedFiles());
    ASSERT_EQ(host.rebuilt.size(), 1u);
    EXPECT_EQ(host.rebuilt[0]->fileManager()->frameCount(), 500);
    EXPECT_TRUE(host.warnings.isEmpty());
    EXPECT_FALSE(instanceRecorded(dead));
}

// While another instance runs, no records are touched and the start goes on with the
// command-line files: the first as 1 of 3, the missing second skipped, the third as 3 of 3, a
// relative name against the start folder.
TEST_F(SessionRestoreTest, ALiveInstanceIsUntouchedAndTheNamedFilesOpen)
{
    const int64_t other = db.openNewAppInstance();
    crashedRecording(other, 200);
    const int64_t own = db.openNewAppInstance();
    ProcessTable table(own, true, key);
    ProcessTable otherSlot(other, true, key);
    RecordingHost host;
    SessionRestore restore(host, &db, &table);
    const QString first = saved(QStringLiteral("first.wav"));
    saved(QStringLiteral("sub/third.wav"));

    SessionRestore::StartInputs inputs;
    inputs.files = {first, dir.filePath(QStringLiteral("missing.wav")), QStringLiteral("sub/third.wav")};
    inputs.startFolder = dir.path();
    restore.openAtStart(inputs);

    EXPECT_TRUE(instanceRecorded(other));
    std::vector<int64_t> sessions;
    EXPECT_TRUE(db.getSessionsForInstance(other, sessions));
    EXPECT_TRUE(QFile::exists(recordPath));
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[0], std::make_tuple(first, 1, 3));
    EXPECT_EQ(host.opened[1], std::make_tuple(dir.path() + QStringLiteral("/sub/third.wav"), 3, 3));
    EXPECT_GE(host.progressClosed, 1);
    EXPECT_EQ(host.newDocuments, 0);
}

// Files named on the command line that are not there are named to the user, in one warning after
// the others opened, and in the log; a name that is not valid UTF-8 is named as the program shows it.
TEST_F(SessionRestoreTest, MissingCommandLineFilesAreNamedToTheUser)
{
    const QString present = saved(QStringLiteral("present.wav"));
    const QString undecodable = IO::pathFromNativeBytes(QByteArray("caf\xe9.wav")); // Latin-1 bytes
    ASSERT_EQ(undecodable, QStringLiteral("caf\\xE9.wav"));
    const struct
    {
        QStringList files;
        QStringList named;
    } cases[] = {
        {{present}, {}},
        {{QStringLiteral("gone.wav"), present}, {dir.filePath(QStringLiteral("gone.wav"))}},
        {{QStringLiteral("a.wav"), undecodable}, {dir.filePath(QStringLiteral("a.wav")), dir.filePath(undecodable)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(QLatin1Char(' ')).toStdString());
        RecordingHost host;
        SessionRestore restore(host, nullptr, nullptr);
        SessionRestore::StartInputs inputs;
        inputs.files = c.files;
        inputs.startFolder = dir.path();
        inputs.reopenLastSession = false;
        restore.openAtStart(inputs);
        EXPECT_EQ(host.opened.size(), c.files.contains(present) ? 1u : 0u);
        if (c.named.isEmpty()) {
            EXPECT_TRUE(host.warnings.isEmpty());
            continue;
        }
        ASSERT_EQ(host.warnings.size(), 1);
        const QString& warning = host.warnings[0];
        EXPECT_TRUE(warning.contains(QStringLiteral("could not be found"))) << warning.toStdString();
        for (const QString& path : c.named)
            EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(path))) << warning.toStdString();
    }
    EXPECT_TRUE(readLog(logPath).contains(QStringLiteral("not found: ") + dir.filePath(QStringLiteral("gone.wav"))));
}

// The last session with its middle file deleted: the other two open, the log says 2, and the
// stored list then holds those two; an active file that did not reopen activates nothing.
TEST_F(SessionRestoreTest, TheLastSessionReopensWithoutTheDeletedFile)
{
    const QString a = saved(QStringLiteral("a.wav"));
    const QString b = saved(QStringLiteral("b.wav"));
    const QString c = saved(QStringLiteral("c.wav"));
    QFile::remove(b);
    for (const QString& active : {c, b}) {
        {
            QSettings settings;
            settings.setValue(QStringLiteral("mainwindow/sessionFiles"), QStringList{a, b, c});
            settings.setValue(QStringLiteral("mainwindow/activeSessionFile"), active);
        }
        RecordingHost host;
        SessionRestore restore(host, nullptr, nullptr);
        restore.openAtStart(SessionRestore::StartInputs());
        ASSERT_EQ(host.opened.size(), 2u);
        EXPECT_EQ(host.opened[0], std::make_tuple(a, 1, 3));
        EXPECT_EQ(host.opened[1], std::make_tuple(c, 3, 3));
        EXPECT_EQ(QSettings().value(QStringLiteral("mainwindow/sessionFiles")).toStringList(), (QStringList{a, c}));
        EXPECT_EQ(host.activated, active == c ? c : QString());
        const QString log = readLog(logPath);
        EXPECT_TRUE(log.contains(QStringLiteral("reopenSessionFiles: %1").arg(QStringList{a, b, c}.join(QLatin1Char(';')))));
        EXPECT_TRUE(log.contains(QStringLiteral("reopened 2 files")));
    }
}

// The window's state, written while the files reopen, does not take the stored active file's place.
TEST_F(SessionRestoreTest, TheStoredActiveFileIsActivatedAlsoWhenTheWindowWritesItsStateMeanwhile)
{
    const QString a = saved(QStringLiteral("a.wav"));
    const QString b = saved(QStringLiteral("b.wav"));
    QSettings().setValue(QStringLiteral("mainwindow/sessionFiles"), QStringList{a, b});
    QSettings().setValue(QStringLiteral("mainwindow/activeSessionFile"), a);
    RecordingHost host;
    host.writesStateOnOpen = true;
    EXPECT_EQ(SessionRestore(host, nullptr, nullptr).reopenSessionFiles(true), 2);
    EXPECT_EQ(host.activated, a);
}

// A file that does not open stops the batch; the list keeps what opened before it.
TEST_F(SessionRestoreTest, AFileThatDoesNotOpenStopsTheReopening)
{
    const QString a = saved(QStringLiteral("a.wav"));
    const QString b = saved(QStringLiteral("b.wav"));
    const QString c = saved(QStringLiteral("c.wav"));
    QSettings().setValue(QStringLiteral("mainwindow/sessionFiles"), QStringList{a, b, c});
    RecordingHost host;
    host.refused = b;
    EXPECT_EQ(SessionRestore(host, nullptr, nullptr).reopenSessionFiles(true), 1);
    EXPECT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(QSettings().value(QStringLiteral("mainwindow/sessionFiles")).toStringList(), QStringList{a});

    RecordingHost off;
    QSettings().setValue(QStringLiteral("mainwindow/sessionFiles"), QStringList{a});
    EXPECT_EQ(SessionRestore(off, nullptr, nullptr).reopenSessionFiles(false), 0);
    EXPECT_TRUE(off.opened.empty());
}

// Safe mode opens nothing of earlier runs or of the command line and does not record; an empty
// document still opens. Outside safe mode the option or "record" starts recording.
TEST_F(SessionRestoreTest, SafeModeSkipsRestoreReopenAndRecording)
{
    const int64_t dead = db.openNewAppInstance();
    crashedRecording(dead, 100);
    const int64_t own = db.openNewAppInstance();
    ProcessTable table(own, true, key);
    const QString last = saved(QStringLiteral("last.wav"));
    QSettings().setValue(QStringLiteral("mainwindow/sessionFiles"), QStringList{last});

    RecordingHost host;
    SessionRestore::StartInputs inputs;
    inputs.safeMode = true;
    inputs.reopenLastSession = true;
    inputs.autoStartRecording = true;
    inputs.recordAsked = true;
    inputs.files = {saved(QStringLiteral("named.wav"))};
    SessionRestore(host, &db, &table).openAtStart(inputs);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.rebuilt.empty());
    EXPECT_EQ(host.newDocuments, 1);
    EXPECT_EQ(host.recordings, 0);
    EXPECT_TRUE(instanceRecorded(dead));
    EXPECT_EQ(QSettings().value(QStringLiteral("mainwindow/sessionFiles")).toStringList(), QStringList{last});

    struct Case
    {
        bool option;
        bool asked;
        int recordings;
    };
    for (const Case& c : {Case{true, false, 1}, Case{false, true, 1}, Case{false, false, 0}}) {
        RecordingHost normal;
        SessionRestore::StartInputs start;
        start.reopenLastSession = false;
        start.autoStartRecording = c.option;
        start.recordAsked = c.asked;
        SessionRestore(normal, nullptr, nullptr).openAtStart(start);
        EXPECT_EQ(normal.newDocuments, 1);
        EXPECT_EQ(normal.recordings, c.recordings);
    }
    EXPECT_TRUE(readLog(logPath).contains(QStringLiteral("autostart recording")));
}

} // namespace SessionRestoreTests
