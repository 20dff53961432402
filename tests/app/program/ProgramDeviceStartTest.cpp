// The program's start while the audio server does not answer (a server held up, as one is after
// its clients were killed): the main window and the document come up first, and the devices fill
// in once the server answers; then the program plays as it always does.
#include "ProgramTest.h"
#include "engine/audio-io/devices/JackDummyServer.h"
#include "../core/ProgramHome.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/EngineStateId.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "app/core/MainWindow.h"
#include "render/MultiOpenGLMdiParentWindow.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <csignal>
#include <sys/types.h>

namespace ProgramDeviceStartDetail {

// Counts the device changes the engine announces, as the toolbar hears them.
class DeviceChanges : public DeviceChangeListener
{
public:
    void onDeviceChange(bool devicesChanged, bool) override
    {
        if (devicesChanged)
            ++count;
    }
    int count = 0;
};

// Counts the input levels the engine reports (on the recorder's thread).
class LevelCount : public InputLevelListener
{
public:
    void onInputLevel(float, float, int64_t) override { ++count; }
    std::atomic<int> count{0};
};

} // namespace ProgramDeviceStartDetail

class ProgramDeviceStart : public ProgramTest
{
};

TEST_F(ProgramDeviceStart, AServerThatDoesNotAnswerHoldsNeitherTheWindowNorTheDocumentAndTheDevicesFillInLater)
{
    using namespace ProgramDeviceStartDetail;
    const QString name = QStringLiteral("voice.wav");
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), 5.0, ProgramHome::JackRate, 220.0, 5.5));
        const pid_t server = JackTestEnvironment::serverProcessId();
        ASSERT_GT(server, 0);
        // Held up before the program starts: every question to it waits until it goes on.
        ASSERT_EQ(::kill(server, SIGSTOP), 0);
        runInsideProgram({testFile(name)}, {{QStringLiteral("server"), QString::number(server)}});
        // The run inside lets it go on; this is for a run that failed before.
        ::kill(server, SIGCONT);
        return;
    }
    const pid_t server = pid_t(value(QStringLiteral("server")).toLongLong());
    // Up, with the document open and drawn, while the server has answered nothing.
    EXPECT_TRUE(window().isVisible());
    FileSession* session = activeSession();
    ASSERT_NE(session, nullptr) << "the document waited for the devices";
    EXPECT_GT(session->fileManager()->frameCount(), 0);
    EXPECT_TRUE(engine().isDeviceScanRunning());
    EXPECT_TRUE(engine().isDeviceSetUpPending());
    EXPECT_TRUE(engine().deviceOptions().outputDevices().empty());

    DeviceChanges changes;
    ASSERT_EQ(::kill(server, SIGCONT), 0);
    EXPECT_TRUE(waitFor([&] { return !engine().isDeviceSetUpPending(); }, 60000)) << "the devices never filled in";
    EXPECT_GE(changes.count, 1) << "the toolbar was not told of the devices";
    const DeviceOptionsManager& devices = engine().deviceOptions();
    ASSERT_NE(devices.outputDevice(), nullptr);
    EXPECT_FALSE(devices.inputDevices().empty());
    EXPECT_EQ(devices.rememberedOutputName(), devices.outputDevice()->name) << "the chosen output was not found again";

    pressKey(Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return engine().currentStateId() == EngineStateId::PlaybackFile && session->cursor() > 4800; },
                        10000))
        << "playback did not start";
    pressKey(Qt::Key_Space);
}

// The devices are set up once the window has drawn its first picture with the document, not
// before it; then the input's level meter runs as it always did.
TEST_F(ProgramDeviceStart, TheDevicesAreSetUpAfterTheFirstPictureAndTheLevelMeterRunsThen)
{
    using namespace ProgramDeviceStartDetail;
    const QString name = QStringLiteral("voice.wav");
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), 5.0, ProgramHome::JackRate, 220.0, 5.5));
        runInsideProgram({testFile(name)});
        return;
    }
    MultiOpenGLMdiParentWindow* drawing = window().glWindow();
    ASSERT_NE(drawing, nullptr);
    if (!window().firstPictureSeen()) {
        EXPECT_TRUE(engine().isDeviceSetUpPending()) << "the devices were set up before the first picture";
    }
    LevelCount levels;
    engine().addLevelListener(&levels);
    EXPECT_TRUE(waitFor([&] { return !engine().isDeviceSetUpPending(); }, 30000)) << "the devices never filled in";
    EXPECT_TRUE(window().firstPictureSeen());
    EXPECT_GT(window().framesBeforeDeviceSetUp(), 0) << "the set-up did not wait for a picture";
    ASSERT_NE(activeSession(), nullptr);
    // The level meter's stream starts after the set-up and reports the input's levels.
    EXPECT_TRUE(waitFor([&] { return levels.count.load() >= 3; }, 10000)) << "the level meter reported nothing";
    engine().removeLevelListener(&levels);
}

// Nobody sees the level meter of a hidden window: its input stream closes (no levels come), and
// opens again as soon as the window is shown, the meter going on as before.
TEST_F(ProgramDeviceStart, TheLevelMetersInputClosesWhileTheWindowIsHiddenAndOpensWhenItIsShown)
{
    using namespace ProgramDeviceStartDetail;
    const QString name = QStringLiteral("voice.wav");
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), 5.0, ProgramHome::JackRate, 220.0, 5.5));
        runInsideProgram({testFile(name)});
        return;
    }
    LevelCount levels;
    engine().addLevelListener(&levels);
    ASSERT_TRUE(waitFor([&] { return !engine().isDeviceSetUpPending(); }, 30000)) << "the devices never filled in";
    ASSERT_TRUE(waitFor([&] { return levels.count.load() >= 3; }, 10000)) << "the level meter reported nothing";
    window().hide();
    // Still for half a second: the stream has closed.
    int last = -1;
    QElapsedTimer still;
    EXPECT_TRUE(waitFor(
        [&] {
            if (levels.count.load() != last) {
                last = levels.count.load();
                still.start();
            }
            return still.elapsed() >= 500;
        },
        10000))
        << "levels kept coming while the window was hidden";
    settle(300);
    EXPECT_EQ(levels.count.load(), last) << "the level meter's input opened again while hidden";
    EXPECT_EQ(engine().currentStateId(), EngineStateId::Waiting);
    window().show();
    EXPECT_TRUE(waitFor([&] { return levels.count.load() >= last + 3; }, 10000)) << "the meter did not go on when shown";
    engine().removeLevelListener(&levels);
}
