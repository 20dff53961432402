// The state machine on the JACK dummy server, ticked at 60 Hz as the main window's presented
// frames would: record, stop, play to the end, the play toggle's 80 ms guard and loop
// recording. The fault cases (the device goes away, the disk refuses the sound, the process is
// killed) run in child processes of their own.
#include "fakes/EngineRig.h"

#include "../../audio-io/devices/DeviceTestSupport.h"
#include "../../audio-io/devices/JackDummyServer.h"
#include "fakes/EngineFixture.h"

#include "common/StageWatchdog.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/ReadAheadPlaybackSource.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace EngineRecordingTestDetail {

using EngineFakes::EngineRig;
using EngineFakes::tickFor;
using EngineFakes::tickUntil;

constexpr int kRate = 48000;

class StatusRecorder : public RecordingStatusListener
{
public:
    void onRecordingStatusChanged(bool recording) override { events.push_back(recording); }
    std::vector<bool> events;
};

sf_count_t framesOnDisk(const std::wstring& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QString::fromStdWString(path).toUtf8().constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

class EngineRecording : public DeviceTestSupport::JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const std::string failure = rig.start(dir.path());
        ASSERT_TRUE(failure.empty()) << failure;
    }

    QTemporaryDir dir;
    EngineRig rig;
};

TEST_F(EngineRecording, RecordsStopsAndPlaysBackToTheEnd)
{
    AppEngine& engine = *rig.engine;
    engine.startRecording();
    ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording) << "recording did not start";
    FileSession* session = engine.currentFileSession();
    ASSERT_NE(session, nullptr);
    FileManager* files = session->fileManager();
    // A second of sound, however fast the server's clock runs on a busy machine.
    ASSERT_TRUE(tickUntil(engine, [&] { return files->frameCount() >= kRate; }, 15000));
    engine.stopAll(true);
    EXPECT_EQ(engine.currentStateId(), EngineStateId::Waiting);

    const int frames = files->frameCount();
    EXPECT_LT(frames, kRate + kRate / 2);
    EXPECT_EQ(framesOnDisk(files->recordEntry().path), frames) << "every recorded frame is in the file";
    EXPECT_FALSE(session->isClean());
    EXPECT_EQ(rig.app->redraw, (std::vector<bool>{true, false}));

    // The whole take, once: the cursor the recording left behind lags more the busier the
    // machine is, and with loop playback (on by default) a play that reaches the end never ends.
    engine.setLoopSelection(false);
    session->setCursor(0);
    tickFor(engine, 120); // past the play toggle's guard
    engine.togglePlayback(false);
    ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "playback did not start";
    // Generous: on a loaded machine the dummy driver's clock runs far behind (a second of sound
    // has taken more than 15 s while every core was busy with other tests).
    int furthest = 0;
    ASSERT_TRUE(tickUntil(
        engine,
        [&] {
            furthest = std::max(furthest, session->cursor());
            return engine.isWaiting();
        },
        45000))
        << "playback did not end";
    ASSERT_FALSE(rig.app->endCodes.empty());
    EXPECT_EQ(rig.app->endCodes.back(), 0);
    EXPECT_GE(furthest, frames - kRate / 10) << "the cursor went to the end of the sound";
    EXPECT_EQ(session->cursor(), 0) << "the fade-out at the end puts the cursor back at the start";

    engine.togglePlayback(false);
    EXPECT_TRUE(engine.isWaiting()) << "a toggle within 80 ms after the end is ignored";
    tickFor(engine, 120);
    engine.togglePlayback(false);
    EXPECT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "a later toggle plays again";
    engine.togglePlayback(false);
    EXPECT_TRUE(engine.isWaiting());
}

// A loaded machine: the read-ahead's reader falls behind the audio callback for good, each chunk
// arriving after the callback has passed it. Playback of a second of sound, without fades (as in
// sessions without a frame duration, or with the fade set to 0 ms), still ends at the end.
TEST_F(EngineRecording, PlaybackEndsWhileTheReadAheadFallsBehindTheCallback)
{
    AppEngine& engine = *rig.engine;
    engine.options().fadeInOutTimeMs2 = 0;
    engine.startRecording();
    ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording) << "recording did not start";
    FileSession* session = engine.currentFileSession();
    FileManager* files = session->fileManager();
    ASSERT_TRUE(tickUntil(engine, [&] { return files->frameCount() >= kRate; }, 15000));
    engine.stopAll(true);
    const int frames = files->frameCount();
    session->setCursor(0);
    tickFor(engine, 120);

    struct ChunkDelay
    {
        explicit ChunkDelay(int ms) { ReadAheadPlaybackSource::setChunkDelayForTests(ms); }
        ~ChunkDelay() { ReadAheadPlaybackSource::setChunkDelayForTests(0); }
    } heldBack(150); // a chunk of 4096 frames lasts 85 ms
    engine.togglePlayback(false);
    ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "playback did not start";
    ASSERT_TRUE(tickUntil(engine, [&] { return engine.isWaiting(); }, 45000)) << "playback did not end";
    ASSERT_FALSE(rig.app->endCodes.empty());
    EXPECT_EQ(rig.app->endCodes.back(), 0);
    EXPECT_GE(session->cursor(), frames - kRate / 10) << "the cursor ends at the end of the sound";
}

// The load check of scripts/playback-load-check.sh (run there beside busy processes, not in the
// suite): a 2 s file played again and again through the engine, each play's time printed. Loop
// playback (on by default) is off, or a play would never end; every other play has no fade, so
// that its end comes from the read-ahead's end of data rather than from the fade-out's position.
TEST_F(EngineRecording, DISABLED_LoadCheckEveryPlayOfATwoSecondFileEnds)
{
    AppEngine& engine = *rig.engine;
    engine.setLoopSelection(false);
    const QString path = dir.filePath(QStringLiteral("two.wav"));
    ASSERT_TRUE(EngineFakes::writeSineWav(path, kRate, 2 * kRate, 220.0, 6000.0));
    FileSession* session = engine.createFileSession(true, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
    const int plays = std::max(1, qEnvironmentVariableIntValue("QD_LOAD_CHECK_PLAYS"));
    constexpr int kFadesMs[] = {50, 0};
    int late = 0;
    std::vector<double> times;
    for (int i = 0; i < plays; ++i) {
        const int fadeMs = kFadesMs[i % 2];
        engine.options().fadeInOutTimeMs2 = fadeMs;
        session->setCursor(0);
        tickFor(engine, 120); // past the play toggle's guard
        QElapsedTimer clock;
        clock.start();
        engine.togglePlayback(false);
        ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "play " << i + 1 << " did not start";
        const bool ended = tickUntil(engine, [&] { return engine.isWaiting(); }, 30000);
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        std::printf("play %3d (fade %2d ms): %.3f s%s\n", i + 1, fadeMs, seconds, ended ? "" : " (did not end)");
        if (!ended)
            engine.stopAll(true);
        // The end of a fade-out puts the cursor back at the start, so a play cut short shows in its time.
        EXPECT_GE(seconds, 1.9) << "play " << i + 1 << " ended before the end of the sound";
        times.push_back(seconds);
        if (!ended || seconds > 3.0)
            ++late;
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2.0;
    std::printf("%d plays of 2.000 s: median %.3f s, shortest %.3f s, longest %.3f s, %d more than 1 s late\n", plays,
                median, times.front(), times.back(), late);
    EXPECT_EQ(late, 0);
}

TEST_F(EngineRecording, RecordingStatusListenersHearStartAndStop)
{
    AppEngine& engine = *rig.engine;
    StatusRecorder status;
    engine.startRecording();
    tickFor(engine, 200);
    engine.toggleRecording(true);
    engine.stopAll(true);
    // The toggle moves to the tone generator's input and records from it: every start is
    // followed by its stop, and the last word is a stop.
    ASSERT_GE(status.events.size(), 2u);
    for (size_t i = 0; i < status.events.size(); ++i)
        EXPECT_EQ(status.events[i], i % 2 == 0) << i;
    EXPECT_FALSE(status.events.back());
}

TEST_F(EngineRecording, ClearRecordingTimeRestartsFromAnEmptyFile)
{
    AppEngine& engine = *rig.engine;
    engine.options().clearRecordingTimeS = 1;
    engine.startRecording();
    ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording);
    FileSession* session = engine.currentFileSession();
    int largest = 0;
    bool restarted = false;
    tickUntil(
        engine,
        [&] {
            const int frames = session->fileManager()->frameCount();
            if (frames < largest)
                restarted = true;
            largest = std::max(largest, frames);
            return restarted;
        },
        15000);
    EXPECT_TRUE(restarted) << "the recording did not start again from an empty file";
    EXPECT_LE(largest, kRate + kRate / 5) << "the limit is one second of sound";
    EXPECT_EQ(engine.currentStateId(), EngineStateId::Recording) << "recording goes on after the restart";
    engine.stopAll(true);
    EXPECT_EQ(engine.fileSessionCount(), 1) << "the restart reuses the same session";
}

// ---- Faults, each in a child process

// The program starts with its device set-up held back until its window is up; what the user asks
// for meanwhile waits for the set-up and works.
class EngineHeldBackDevices : public DeviceTestSupport::JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const std::string failure = rig.start(dir.path(), true);
        ASSERT_TRUE(failure.empty()) << failure;
        ASSERT_TRUE(rig.engine->isDeviceSetUpPending());
    }

    QTemporaryDir dir;
    EngineRig rig;
};

TEST_F(EngineHeldBackDevices, RecordAskedForBeforeTheSetUpRecords)
{
    AppEngine& engine = *rig.engine;
    engine.startRecording();
    ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording) << "recording did not start";
    EXPECT_FALSE(engine.isDeviceSetUpPending());
    FileManager* files = engine.currentFileSession()->fileManager();
    ASSERT_TRUE(tickUntil(engine, [&] { return files->frameCount() >= kRate / 2; }, 15000)) << "nothing was recorded";
    engine.stopAll(true);
    EXPECT_EQ(framesOnDisk(files->recordEntry().path), files->frameCount());
}

TEST_F(EngineHeldBackDevices, TheDeviceOptionsCompleteTheSetUpOnceItIsDueAndNotBefore)
{
    AppEngine& engine = *rig.engine;
    AppEngineImplementation& impl = *EngineInternals::implementationOf(engine);
    // Read while the window is built: the set-up stays held back.
    (void)engine.deviceOptions();
    EXPECT_TRUE(impl.isDeviceSetUpPending());
    EXPECT_EQ(impl.recorder(), nullptr);
    impl.setDeviceSetUpDue();
    // A settings page or menu asking for the devices once the window is up gets them set up.
    ASSERT_NE(engine.deviceOptions().inputDevice(), nullptr);
    EXPECT_FALSE(impl.isDeviceSetUpPending());
    EXPECT_NE(impl.recorder(), nullptr);
    EXPECT_NE(impl.filePlayer(), nullptr);
}

TEST_F(EngineHeldBackDevices, AScanThatFinishesBeforeTheFirstPictureWaitsForIt)
{
    AppEngine& engine = *rig.engine;
    AppEngineImplementation& impl = *EngineInternals::implementationOf(engine);
    impl.beginDeviceSetUp();
    // Its answers arrive (their call is posted to this thread) while the window has not drawn yet.
    ASSERT_TRUE(tickUntil(engine, [&] { return !impl.isDeviceScanRunning(); }, 30000)) << "the scan never finished";
    QCoreApplication::processEvents();
    EXPECT_TRUE(impl.isDeviceSetUpPending()) << "the set-up ran before the first picture";
    EXPECT_EQ(impl.recorder(), nullptr);
    (void)engine.deviceOptions();
    EXPECT_TRUE(impl.isDeviceSetUpPending()) << "reading the settings completed the set-up before it was due";
    // The first picture: the set-up completes with the scan's answers, and playing and recording
    // have their devices.
    impl.setDeviceSetUpDue();
    EXPECT_FALSE(impl.isDeviceSetUpPending());
    EXPECT_NE(impl.recorder(), nullptr);
    EXPECT_NE(impl.filePlayer(), nullptr);
    ASSERT_NE(engine.deviceOptions().inputDevice(), nullptr);
    engine.startRecording();
    ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording) << "recording did not start";
    FileManager* files = engine.currentFileSession()->fileManager();
    EXPECT_TRUE(tickUntil(engine, [&] { return files->frameCount() >= kRate / 2; }, 15000)) << "nothing was recorded";
    engine.stopAll(true);
}

TEST_F(EngineHeldBackDevices, AScanStillRunningWhenTheSetUpIsDueCompletesItWhenItFinishes)
{
    AppEngine& engine = *rig.engine;
    AppEngineImplementation& impl = *EngineInternals::implementationOf(engine);
    impl.beginDeviceSetUp();
    impl.setDeviceSetUpDue();
    EXPECT_TRUE(tickUntil(engine, [&] { return !impl.isDeviceSetUpPending(); }, 30000))
        << "the set-up did not complete when the scan finished";
    EXPECT_NE(impl.recorder(), nullptr);
}

TEST_F(EngineHeldBackDevices, TheSetUpLeavesTheFormatListsToBeProbedWhenFirstRead)
{
    AppEngine& engine = *rig.engine;
    AppEngineImplementation& impl = *EngineInternals::implementationOf(engine);
    impl.setDeviceSetUpDue();
    impl.completeDeviceSetUp();
    ASSERT_NE(impl.recorder(), nullptr);
    DeviceOptionsManager& options = engine.deviceOptions();
    EXPECT_TRUE(options.inputFormatProbePending()) << "the set-up probed every format";
    // Read, the lists hold what the input takes, the working rate the set-up chose among them.
    EXPECT_FALSE(options.supportedSamplingRates().empty());
    EXPECT_FALSE(options.inputFormatProbePending());
    EXPECT_FALSE(options.supportedChannelFormats().empty());
    EXPECT_TRUE(options.isSampleRateSupported(options.inputSamplingRate())) << options.inputSamplingRate();
}

QString sharedFolder()
{
    // The parent makes the folder and hands it to its children through the environment.
    QString folder = qEnvironmentVariable("QD_ENGINE_FAULT_DIR");
    if (folder.isEmpty()) {
        QTemporaryDir made;
        made.setAutoRemove(false);
        folder = made.path();
        qputenv("QD_ENGINE_FAULT_DIR", folder.toUtf8());
    }
    QDir().mkpath(folder);
    return folder;
}

// Removes a scenario's folder, and the shared folder once no scenario of this run is left in it.
void removeScenarioFolder(const QString& name)
{
    const QString folder = sharedFolder();
    QDir(QDir(folder).filePath(name)).removeRecursively();
    QDir().rmdir(folder);
}

[[noreturn]] void finishChild(const std::string& failure)
{
    {
        StageWatchdog::Stage stopping("stopping the JACK server", 30);
        JackTestEnvironment::killServer();
    }
    if (!failure.empty())
        std::fprintf(stderr, "%s\n", failure.c_str());
    std::fflush(nullptr);
    std::_Exit(failure.empty() ? 0 : 1);
}

// What a fault scenario works with; made and torn down by runInChild, each in a stage of its own.
struct ChildRig
{
    DeviceTestSupport::WarningCounter warnings;
    EngineRig rig;
};

// The device goes away while the engine plays, records, or records with the test signal playing
// on the same server.
struct DeviceLossCase
{
    const char* what;
    bool record;
    bool testSignal;
    const char* device;
};

// The case a child runs, chosen by the parent (death-test children run the test's statement).
const DeviceLossCase* lossCase = nullptr;

// Ticks until the condition holds while the server's clock runs: false once its sound (the
// session's frame count or the play cursor) stood still for stallMs, or after a minute in all.
// A loaded machine slows the dummy server's clock down; the amount is counted in its frames.
bool tickWhileTheServerDelivers(AppEngine& engine, const std::function<int()>& frames, int wanted, int stallMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    int seen = frames();
    return tickUntil(
        engine,
        [&] {
            const int now = frames();
            if (now != seen) {
                seen = now;
                still.restart();
            }
            return now >= wanted || still.elapsed() > stallMs || total.elapsed() > 60000;
        },
        70000)
        && frames() >= wanted;
}

std::string deviceLossScenario(ChildRig& child)
{
    const DeviceLossCase& c = *lossCase;
    EngineRig& rig = child.rig;
    DeviceTestSupport::WarningCounter& warnings = child.warnings;
    const QString device = QString::fromUtf8(c.device);
    {
        StageWatchdog::Stage starting("starting the engine on a JACK server of its own", 60);
        std::string failure = rig.start(QDir(sharedFolder()).filePath(QStringLiteral("loss")), false, device);
        if (!failure.empty())
            return failure;
    }
    AppEngine& engine = *rig.engine;
    // The test signal plays at the server's rate, the only one it runs.
    engine.deviceOptions().setWaveGeneratorSamplingRate(kRate);
    engine.options().playSignalWhileRecording = c.testSignal;
    engine.options().fadeInOutTimeMs2 = 0;
    FileSession* session = nullptr;
    if (c.record) {
        {
            StageWatchdog::Stage starting("starting the recording", 30);
            engine.startRecording();
        }
        if (engine.currentStateId() != EngineStateId::Recording)
            return "recording did not start";
        session = engine.currentFileSession();
        if (!tickWhileTheServerDelivers(engine, [&] { return session->fileManager()->frameCount(); }, kRate / 2, 10000))
            return "the server stopped delivering before half a second was recorded";
        if (c.testSignal && !EngineInternals::implementationOf(engine)->isTestSignalActive())
            return "the test signal does not play";
    } else {
        {
            StageWatchdog::Stage starting("starting the recording to play", 30);
            engine.startRecording();
        }
        session = engine.currentFileSession();
        if (!session)
            return "recording did not start";
        if (!tickWhileTheServerDelivers(engine, [&] { return session->fileManager()->frameCount(); }, 3 * kRate, 10000))
            return "the server stopped delivering before three seconds were recorded to play";
        {
            StageWatchdog::Stage stopping("stopping the recording", 30);
            engine.stopAll(true);
        }
        session->setCursor(0);
        {
            StageWatchdog::Stage starting("starting playback", 30);
            engine.togglePlayback(false);
        }
        if (engine.currentStateId() != EngineStateId::PlaybackFile)
            return "playback did not start";
        if (!tickWhileTheServerDelivers(engine, [&] { return session->cursor(); }, kRate / 5, 10000))
            return "playback did not get going: the cursor stood still";
    }
    FileManager* files = session->fileManager();
    const int framesBefore = files->frameCount();
    warnings.texts.clear();
    {
        StageWatchdog::Stage stopping("stopping the JACK server under the engine", 30);
        JackTestEnvironment::killServer();
    }
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    {
        StageWatchdog::Stage stop("the engine's stop after the loss", 30);
        if (!tickUntil(engine, [&] { return engine.isWaiting(); }, 1000))
            return "the engine did not stop within a second of the loss";
    }
    const qint64 stoppedAfter = sinceLoss.elapsed();
    // Nothing more follows: the loss is told once.
    {
        StageWatchdog::Stage after("ticking on after the loss", 30);
        tickFor(engine, 500);
    }
    if (warnings.texts.size() != 1)
        return "the user was told " + std::to_string(warnings.texts.size()) + " times: "
            + warnings.texts.join(QStringLiteral(" | ")).toStdString();
    if (!warnings.texts.first().contains(QStringLiteral("\"%1\"").arg(device)))
        return "the message does not name the device: " + warnings.texts.first().toStdString();
    if (c.record) {
        const int frames = files->frameCount();
        if (frames < framesBefore)
            return "frames recorded before the loss are missing: " + std::to_string(frames) + " of "
                + std::to_string(framesBefore);
        const sf_count_t onDisk = framesOnDisk(files->recordEntry().path);
        if (onDisk != frames)
            return "frames in the file " + std::to_string(onDisk) + ", recorded " + std::to_string(frames);
    } else {
        if (rig.app->endCodes.empty() || rig.app->endCodes.back() != PlayerStopDeviceLost)
            return "playback did not end as a lost device";
        if (session->cursor() >= files->frameCount() - kRate / 2)
            return "playback reached the end although its device went away";
    }
    // Usable after the loss: playing again neither hangs nor claims to play for long.
    session->setCursor(0);
    {
        StageWatchdog::Stage again("playing again without the device", 30);
        tickFor(engine, 120);
        engine.togglePlayback(false);
        if (!tickUntil(engine, [&] { return engine.isWaiting(); }, 3000))
            return "playing again without the device did not end";
    }
    // The end of the program: the engine's shutdown ends soon.
    QElapsedTimer closing;
    closing.start();
    {
        StageWatchdog::Stage shutdown("the engine's shutdown", 30);
        engine.startShutdown();
        engine.shutdown();
    }
    if (closing.elapsed() > 5000)
        return "the engine's shutdown took " + std::to_string(closing.elapsed()) + " ms";
    std::fprintf(stderr, "%s: stopped %lld ms after the loss\n", c.what, static_cast<long long>(stoppedAfter));
    return {};
}

std::string fullDiskScenario(ChildRig& child)
{
    EngineRig& rig = child.rig;
    {
        StageWatchdog::Stage starting("starting the engine on a JACK server of its own", 60);
        std::string failure = rig.start(QDir(sharedFolder()).filePath(QStringLiteral("full")));
        if (!failure.empty())
            return failure;
    }
    AppEngine& engine = *rig.engine;
    // About 1.5 s of 16-bit mono sound fits below the limit.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 150000;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return "the file-size limit could not be set";
    {
        StageWatchdog::Stage starting("starting the recording", 30);
        engine.startRecording();
    }
    if (engine.currentStateId() != EngineStateId::Recording)
        return "recording did not start";
    FileSession* session = engine.currentFileSession();
    // The limit is reached after about 1.5 s of the server's clock; a recording that goes on
    // (or a server that stopped delivering) ends the wait after 10 s without a new frame.
    constexpr int kStopped = std::numeric_limits<int>::max();
    if (!tickWhileTheServerDelivers(
            engine, [&] { return engine.isWaiting() ? kStopped : session->fileManager()->frameCount(); }, kStopped, 10000))
        return "the recording did not stop when the disk refused the sound; its frame count stood at "
            + std::to_string(session->fileManager()->frameCount());
    if (child.warnings.texts.size() != 1)
        return "the user was told " + std::to_string(child.warnings.texts.size()) + " times";
    FileManager* files = session->fileManager();
    const QString folder = QFileInfo(QString::fromStdWString(files->recordEntry().path)).absolutePath();
    if (!child.warnings.texts.first().contains(QStringLiteral("in the folder \"%1\"").arg(folder)))
        return "the message does not name the take's folder " + folder.toStdString() + ": "
            + child.warnings.texts.first().toStdString();
    const int frames = files->frameCount();
    if (frames < kRate / 2)
        return "too little was kept: " + std::to_string(frames);
    const sf_count_t onDisk = framesOnDisk(files->recordEntry().path);
    if (onDisk != frames)
        return "frames in the file " + std::to_string(onDisk) + ", recorded " + std::to_string(frames);
    return {};
}

// Records, notes the recording's path and frame count, and is killed without any clean-up.
void killedWhileRecording()
{
    StageWatchdog::Stage whole("a recording killed", 150);
    EngineRig rig;
    const QString folder = QDir(sharedFolder()).filePath(QStringLiteral("killed"));
    {
        StageWatchdog::Stage starting("starting the engine on a JACK server of its own", 60);
        std::string failure = rig.start(folder);
        if (!failure.empty())
            finishChild(failure);
    }
    AppEngine& engine = *rig.engine;
    {
        StageWatchdog::Stage starting("starting the recording", 30);
        engine.startRecording();
    }
    if (engine.currentStateId() != EngineStateId::Recording)
        finishChild("recording did not start");
    FileSession* session = engine.currentFileSession();
    if (!tickWhileTheServerDelivers(engine, [&] { return session->fileManager()->frameCount(); }, kRate / 2, 10000))
        finishChild("the server stopped delivering before half a second was recorded");
    QFile note(QDir(folder).filePath(QStringLiteral("recording.txt")));
    if (!note.open(QIODevice::WriteOnly))
        finishChild("no note");
    note.write(QString::fromStdWString(session->fileManager()->recordEntry().path).toUtf8() + "\n" +
               QByteArray::number(session->fileManager()->frameCount()));
    note.close();
    // The server ends cleanly first: a JACK server killed with its client would keep its slot in
    // JACK's table of servers for good.
    {
        StageWatchdog::Stage stopping("stopping the JACK server", 30);
        JackTestEnvironment::killServer();
    }
    raise(SIGKILL);
    finishChild("still alive");
}

// Every wait of the child is bounded and named (a hang says which wait it was); the lock on JACK
// servers is the parent's, so the child does not queue behind other test processes.
void runInChild(std::string (*scenario)(ChildRig&), const char* what)
{
    std::string failure;
    {
        StageWatchdog::Stage whole(what, 150);
        auto child = std::make_unique<ChildRig>();
        failure = scenario(*child);
        StageWatchdog::Stage teardown("the engine's teardown", 30);
        child.reset();
    }
    finishChild(failure);
}

// Holds the lock on JACK servers for the children of a test (see holdForChildren).
void holdJackForChildren()
{
    QString message;
    ASSERT_TRUE(JackTestEnvironment::holdForChildren(&message)) << message.toStdString();
}

TEST(EngineRecordingFaults, ALostDeviceStopsAtOnceWithOneMessageKeepsEveryFrameAndTheEngineEnds)
{
    static const DeviceLossCase cases[] = {
        {"playback", false, false, "JACK Audio Connection Kit: system"},
        {"recording", true, false, "JACK Audio Connection Kit: system"},
        {"recording with the test signal", true, true, "JACK Audio Connection Kit: system"},
    };
    sharedFolder();
    holdJackForChildren();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const DeviceLossCase& c : cases) {
        SCOPED_TRACE(c.what);
        lossCase = &c;
        EXPECT_EXIT(runInChild(&deviceLossScenario, c.what), ::testing::ExitedWithCode(0), "");
        removeScenarioFolder(QStringLiteral("loss"));
    }
}

TEST(EngineRecordingFaults, AFullDiskStopsTheRecordingWithAMessageAndKeepsWhatWasWritten)
{
    sharedFolder();
    holdJackForChildren();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runInChild(&fullDiskScenario, "a full disk"), ::testing::ExitedWithCode(0), "");
    removeScenarioFolder(QStringLiteral("full"));
}

TEST(EngineRecordingFaults, AKilledRecordingLeavesATemporaryFileThatOpens)
{
    const QString folder = QDir(sharedFolder()).filePath(QStringLiteral("killed"));
    holdJackForChildren();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(killedWhileRecording(), ::testing::KilledBySignal(SIGKILL), "");
    QFile note(QDir(folder).filePath(QStringLiteral("recording.txt")));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = note.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const int framesAtLastTick = lines[1].toInt();
    ASSERT_GT(framesAtLastTick, kRate / 4);
    const sf_count_t onDisk = framesOnDisk(QString::fromUtf8(lines[0]).toStdWString());
    EXPECT_GE(onDisk, framesAtLastTick) << "the file holds the sound up to the last tick";
    removeScenarioFolder(QStringLiteral("killed"));
}

} // namespace EngineRecordingTestDetail
