// A session killed with SIGKILL at any step of a save, or after emptying its document, comes back
// at the next start through the session's own restore, with every edit, and again at the start
// after that one when the restoring run is killed too.
#include "engine/control/facade/fakes/EngineFixture.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/CrashRecovery.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/ProcessTable.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/audio/WaveViewModelDataSource.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace SaveCrashRestoreTestDetail {

constexpr int kRestoreRate = 16000;
constexpr int kRestoreFrames = 200000;
constexpr int kCutStart = 40000;
constexpr int kCutEnd = 70000;

// Where the saving process dies.
enum class Step {
    NewFileEntered,  // the save's new file is entered, not yet made
    Writing,         // the new file is being written
    SoundMoved,      // the session's sound lies in the new file, the target is as it was
    BeforeRename,    // the new file is finished and about to replace the target
    AfterRename,     // the target is replaced, the session's entries not yet
    AfterSave,       // the save is done
    EmptiedNoSave,   // the whole document was deleted and never saved
};

// Stands between the file manager and the session's own listener and kills the process at its step.
class KillAtStep : public FilePairListener, public WaveViewLoadListener
{
public:
    KillAtStep(FilePairListener& session, Step step, QString target)
        : m_session(session), m_step(step), m_target(std::move(target))
    {
    }
    void onFilePairOpened(SoundFileEntry& entry) override { m_session.onFilePairOpened(entry); }
    void onFilePairClosed(SoundFileEntry& entry) override
    {
        m_session.onFilePairClosed(entry);
        if (m_renaming && QFileInfo::exists(m_target) && !newFileBeside())
            dieAt(Step::AfterRename);
    }
    std::int64_t onSaveFileCreated(const std::wstring& path) override
    {
        const std::int64_t id = m_session.onSaveFileCreated(path);
        dieAt(Step::NewFileEntered);
        return id;
    }
    void onSaveFileDone(std::int64_t id) override { m_session.onSaveFileDone(id); }
    void onSaveSoundMoved() override
    {
        m_session.onSaveSoundMoved();
        dieAt(Step::SoundMoved);
    }
    std::int64_t onSaveRenameStarting(int number, const std::wstring& target) override
    {
        const std::int64_t id = m_session.onSaveRenameStarting(number, target);
        m_renaming = true;
        dieAt(Step::BeforeRename);
        return id;
    }

    void start(const QString&, bool) override {}
    void startWithStringId(unsigned) override {}
    bool progress(double) override
    {
        if (newFileBeside())
            dieAt(Step::Writing);
        return true;
    }
    bool isCancelled() override { return false; }
    void finish(bool) override {}

private:
    bool newFileBeside() const
    {
        const QFileInfo target(m_target);
        return !target.dir()
                    .entryList({QStringLiteral(".") + target.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                    .isEmpty();
    }
    void dieAt(Step step) const
    {
        if (step == m_step)
            ::raise(SIGKILL);
    }

    FilePairListener& m_session;
    Step m_step;
    QString m_target;
    bool m_renaming = false;
};

// The application's side of crash recovery: a document of its own per session, reopened from its
// file or rebuilt by the session itself.
class SessionRestorer : public CrashRecoveryHandler
{
public:
    explicit SessionRestorer(AppEngine& engine) : m_engine(engine) {}
    bool reopenFile(const CrashedSession& crashed) override
    {
        FileSession* s = m_engine.createFileSession(true, nullptr, nullptr);
        if (!s || !s->openFile(crashed.path, nullptr))
            return false;
        sessions.push_back(s);
        return true;
    }
    bool rebuildSession(const CrashedSession& crashed) override
    {
        FileSession* s = m_engine.createFileSession(true, nullptr, nullptr);
        if (!s || !s->restoreSession(crashed.sessionId, nullptr))
            return false;
        sessions.push_back(s);
        return true;
    }
    std::vector<FileSession*> sessions;

private:
    AppEngine& m_engine;
};

std::vector<float> soundOf(FileSession& s)
{
    FileManager& fm = *s.fileManager();
    std::vector<float> v(static_cast<size_t>(fm.frameCount()));
    if (!v.empty())
        fm.readFrames(v.data(), 0, fm.frameCount(), true, false);
    return v;
}

// One run of the program over the folder's database: its instance record and slot as the
// application takes them, and an engine.
class ProgramRun
{
public:
    ProgramRun(const QString& folder, const QString& key)
    {
        EngineFakes::installCountingHubs();
        ok = db.openOrCreateFileMarkerDB(QDir(folder).filePath(QStringLiteral("hxMetaData.db")).toStdWString());
        slot = std::make_unique<ProcessTable>(ProcessTable::provisionalId(), true, key);
        instance = db.openNewAppInstance();
        slot->setInstanceId(instance);
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, &db);
        app = std::make_unique<EngineFakes::FakeMainApp>(engine.get());
        engine->setMainApp(app.get());
        engine->deviceOptions().setRecordingTempFolder(QDir(folder).filePath(QStringLiteral("temp/")).toStdWString());
        engine->openAppInstance(instance);
    }
    ~ProgramRun()
    {
        engine.reset();
        app.reset();
    }
    // The start's crash restore.
    std::vector<FileSession*> restore()
    {
        SessionRestorer handler(*engine);
        CrashRecovery(db, *slot).run(handler);
        return handler.sessions;
    }

    bool ok = false;
    MarkerDB db;
    std::unique_ptr<ProcessTable> slot;
    std::int64_t instance = 0;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<EngineFakes::FakeMainApp> app;
};

// Writes the sound of a restored run where the test reads it.
void writeSounds(const std::vector<FileSession*>& sessions, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    for (FileSession* s : sessions) {
        const std::vector<float> v = soundOf(*s);
        const qint64 count = static_cast<qint64>(v.size());
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
        out.write(reinterpret_cast<const char*>(v.data()), static_cast<qint64>(v.size() * sizeof(float)));
    }
}

std::vector<std::vector<float>> readSounds(const QString& path)
{
    std::vector<std::vector<float>> sounds;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return sounds;
    qint64 count = 0;
    while (in.read(reinterpret_cast<char*>(&count), sizeof count) == sizeof count && count >= 0) {
        std::vector<float> v(static_cast<size_t>(count));
        in.read(reinterpret_cast<char*>(v.data()), count * static_cast<qint64>(sizeof(float)));
        sounds.push_back(std::move(v));
    }
    return sounds;
}

std::vector<float> readMono(const QString& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<float> v(static_cast<size_t>(info.frames));
    sf_readf_float(f, v.data(), info.frames);
    sf_close(f);
    return v;
}

// Runs this binary's child test in a process of its own; "ready" on its output means it has
// reached the point where it waits to be killed.
struct Child
{
    QProcess process;
    bool start(const QString& mode, const QString& folder, const QString& key, Step step)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QD_SCR_MODE"), mode);
        env.insert(QStringLiteral("QD_SCR_DIR"), folder);
        env.insert(QStringLiteral("QD_SCR_KEY"), key);
        env.insert(QStringLiteral("QD_SCR_STEP"), QString::number(static_cast<int>(step)));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_also_run_disabled_tests"),
                       QStringLiteral("--gtest_filter=DISABLED_SaveCrashChild.RunUntilKilled")});
        return process.waitForStarted(10000);
    }
    // True when the child said it is ready (it is then killed); false when it died first.
    bool readyThenKill()
    {
        QByteArray out;
        while (!out.contains("ready") && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        out += process.readAllStandardOutput();
        const bool ready = out.contains("ready");
        if (process.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(20000);
        return ready;
    }
};

} // namespace SaveCrashRestoreTestDetail

using namespace SaveCrashRestoreTestDetail;

// Run as a child process: "save" opens the source, cuts a range (or deletes everything) and
// saves over the source, dying at the step asked for; "restore" is a start that restores and
// writes what came back. Both then wait to be killed.
TEST(DISABLED_SaveCrashChild, RunUntilKilled)
{
    const QString mode = qEnvironmentVariable("QD_SCR_MODE");
    const QString folder = qEnvironmentVariable("QD_SCR_DIR");
    const QString key = qEnvironmentVariable("QD_SCR_KEY");
    const Step step = static_cast<Step>(qEnvironmentVariableIntValue("QD_SCR_STEP"));
    ASSERT_FALSE(folder.isEmpty());
    ProgramRun run(folder, key);
    ASSERT_TRUE(run.ok);
    const QString source = QDir(folder).filePath(QStringLiteral("take.wav"));
    if (mode == QStringLiteral("save")) {
        FileSession* s = run.engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(s->openFile(source.toStdWString(), nullptr));
        s->setSelection(step == Step::EmptiedNoSave ? FrameRange(0, kRestoreFrames) : FrameRange(kCutStart, kCutEnd));
        FileManagerCommands::SessionEditor(s->editingSession()).deleteSelection();
        if (step != Step::EmptiedNoSave) {
            FileManager& fm = *s->fileManager();
            FilePairListener* session = fm.fileListener();
            ASSERT_NE(session, nullptr);
            KillAtStep killer(*session, step, source);
            fm.setFileListener(&killer);
            const bool saved = s->saveAs(source.toStdWString(), &killer, true);
            fm.setFileListener(session);
            ASSERT_TRUE(saved);
        }
    } else {
        writeSounds(run.restore(), QDir(folder).filePath(QStringLiteral("restored-by-child.f32")));
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(SaveCrashRestore, ASessionKilledAtAnyStepOfASaveComesBackWithItsEditsAtEveryLaterStart)
{
    struct Case {
        const char* name;
        Step step;
    };
    const Case cases[] = {
        {"the save's new file entered", Step::NewFileEntered},
        {"while the new file is written", Step::Writing},
        {"the sound moved to the new file", Step::SoundMoved},
        {"before the rename", Step::BeforeRename},
        {"after the rename", Step::AfterRename},
        {"after the save", Step::AfterSave},
        {"an emptied document, not saved", Step::EmptiedNoSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString key = QStringLiteral("qd-test-savecrash-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString source = dir.filePath(QStringLiteral("take.wav"));
        ASSERT_TRUE(EngineFakes::writeSineWav(source, kRestoreRate, kRestoreFrames, 220.0, 12000.0));
        const std::vector<float> original = readMono(source);
        ASSERT_EQ(original.size(), static_cast<size_t>(kRestoreFrames));
        std::vector<float> edited;
        if (c.step != Step::EmptiedNoSave) {
            edited.assign(original.begin(), original.begin() + kCutStart);
            edited.insert(edited.end(), original.begin() + kCutEnd, original.end());
        }

        Child saver;
        ASSERT_TRUE(saver.start(QStringLiteral("save"), dir.path(), key, c.step));
        const bool reachedEnd = saver.readyThenKill();
        EXPECT_EQ(reachedEnd, c.step == Step::AfterSave || c.step == Step::EmptiedNoSave)
            << "the saving child died at its step";

        // The next start restores and is killed in its turn.
        Child firstStart;
        ASSERT_TRUE(firstStart.start(QStringLiteral("restore"), dir.path(), key, c.step));
        ASSERT_TRUE(firstStart.readyThenKill());
        const std::vector<std::vector<float>> first = readSounds(dir.filePath(QStringLiteral("restored-by-child.f32")));
        ASSERT_EQ(first.size(), 1u) << "one document comes back at the next start";
        EXPECT_EQ(first[0], edited);

        // The start after it finds the document again, from the killed start's records.
        ProgramRun secondStart(dir.path(), key);
        ASSERT_TRUE(secondStart.ok);
        const std::vector<FileSession*> second = secondStart.restore();
        ASSERT_EQ(second.size(), 1u) << "one document comes back at the start after";
        EXPECT_EQ(soundOf(*second[0]), edited);
        if (c.step == Step::NewFileEntered || c.step == Step::Writing) {
            EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".take.wav.*")}, QDir::Files | QDir::Hidden).isEmpty())
                << "the unfinished new file of the save is removed";
        }
    }
}
