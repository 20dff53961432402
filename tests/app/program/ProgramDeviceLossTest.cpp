// The JACK server goes away while the real program plays a file (on the server's device or on the
// system default "ALSA: jack", which plays through the server), records, records with the test
// signal playing, or takes the "Generate Sound" window's tone live: within a second nothing plays or records, one message names the device, what was
// recorded stays in the document, Space cannot claim to play, and closing the window ends the
// process normally within five seconds.
#include "ProgramTest.h"

#include "engine/audio-io/devices/JackDummyServer.h"
#include "../core/AppTestSupport.h"
#include "../core/ProgramHome.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/audio-io/midi/FSMidiOutDevice.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/HitTestGrid.h"
#include "app/core/MainWindow.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <csignal>
#include <ostream>

#include <sys/types.h>

namespace ProgramDeviceLossDetail {

const QString kJackDevice = QStringLiteral("JACK Audio Connection Kit: system");
constexpr double kSeconds = 20.0;

enum class Take
{
    Play,
    Record,
    RecordWithTestSignal,
    // Start in the "Generate Sound" window with live playback ticked.
    ToneGeneratorLive,
};

struct LossCase
{
    const char* name;
    Take take;
    // The output device; null for the server's own.
    const char* output;
};

const LossCase kCases[] = {
    {"PlayingOnTheServer", Take::Play, nullptr},
    {"PlayingOnTheSystemDefault", Take::Play, "ALSA: jack"},
    {"Recording", Take::Record, nullptr},
    {"RecordingWhileTheTestSignalPlays", Take::RecordWithTestSignal, nullptr},
    {"TakingTheToneGeneratorLive", Take::ToneGeneratorLive, nullptr},
};

void PrintTo(const LossCase& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace ProgramDeviceLossDetail

using ProgramDeviceLossDetail::LossCase;

class ProgramDeviceLoss : public ProgramTest, public ::testing::WithParamInterface<LossCase>
{
protected:
    ProgramDeviceLoss()
    {
        if (GetParam().output)
            chosenOutput = QString::fromUtf8(GetParam().output);
    }

    bool recording() const
    {
        return engine().currentStateId() == EngineStateId::Recording;
    }

    // Starts what the case does and waits until it is well under way; the document it fills or plays.
    FileSession* startTake();

    ToneGeneratorDialogBase* generator = nullptr;
};

FileSession* ProgramDeviceLoss::startTake()
{
    using namespace ProgramDeviceLossDetail;
    const Take take = GetParam().take;
    if (take == Take::Play) {
        EXPECT_TRUE(waitFor([this] {
            FileSession* s = activeSession();
            return s && s->fileManager()->frameCount() == int(kSeconds * ProgramHome::JackRate);
        }));
        FileSession* session = activeSession();
        pressKey(Qt::Key_Space);
        EXPECT_TRUE(waitFor([&] { return engine().currentStateId() == EngineStateId::PlaybackFile && session->cursor() > 4800; }, 10000))
            << "playback did not start";
        return session;
    }
    EXPECT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    FileSession* session = activeSession();
    if (!session)
        return nullptr;
    engine().options().playSignalWhileRecording = take == Take::RecordWithTestSignal;
    // The test signal plays at the server's rate, the only one it runs.
    engine().deviceOptions().setWaveGeneratorSamplingRate(ProgramHome::JackRate);
    if (take == Take::ToneGeneratorLive) {
        EXPECT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Open Sound Generator")));
        generator = ToneGeneratorDialogBase::openWindow();
        if (!generator)
            return nullptr;
        if (!generator->m_enableLivePlayback->isChecked())
            QTest::mouseClick(generator->m_enableLivePlayback, Qt::LeftButton);
        settle(400); // past the button's guard time
        QTest::mouseClick(generator->m_generateButton, Qt::LeftButton);
        EXPECT_EQ(generator->m_generateButton->text().toStdString(), "Stop");
        EXPECT_TRUE(EngineInternals::implementationOf(engine())->isToneGeneratorSounding()) << "the tone does not sound";
    } else {
        pressKey(Qt::Key_Space, Qt::ControlModifier);
    }
    EXPECT_TRUE(waitFor([&] { return recording() && session->fileManager()->frameCount() >= ProgramHome::JackRate / 2; }, 15000))
        << "the take does not grow";
    if (take == Take::RecordWithTestSignal) {
        EXPECT_TRUE(EngineInternals::implementationOf(engine())->isTestSignalActive()) << "the test signal does not play";
    }
    return session;
}

TEST_P(ProgramDeviceLoss, TheServerGoneStopsWithOneMessageKeepsTheTakeAndTheProgramEndsSoon)
{
    using namespace ProgramDeviceLossDetail;
    const QString name = QStringLiteral("long.wav");
    const QString closing = QStringLiteral("closing");
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), kSeconds, ProgramHome::JackRate, 220.0));
        const pid_t server = JackTestEnvironment::serverProcessId();
        ASSERT_GT(server, 0);
        const QStringList arguments = GetParam().take == Take::Play ? QStringList{testFile(name)} : QStringList{};
        QProcess& program = startInsideProgram(arguments, {{QStringLiteral("server"), QString::number(server)}});
        ASSERT_TRUE(program.waitForStarted(30000));
        // The run inside notes when it has seen what it should and lets the window close.
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(testFile(closing)) && program.state() == QProcess::Running && waited.elapsed() < 120000)
            program.waitForFinished(20);
        QElapsedTimer sinceClose;
        sinceClose.start();
        const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(5000);
        const qint64 endedAfter = sinceClose.elapsed();
        // The server was ended inside: what it left behind goes with it.
        JackTestEnvironment::killServer();
        EXPECT_TRUE(QFile::exists(testFile(closing))) << "the run inside never came to closing the window";
        EXPECT_TRUE(ended) << "the program was still running 5 s after its window was told to close";
        EXPECT_LT(endedAfter, 5000);
        // Ended by itself with code 0: a crash ends with a signal's line in the log and a new start.
        EXPECT_TRUE(insideRunPassed(program, 10000));
        EXPECT_FALSE(programLog().contains(QStringLiteral("Unexpected signal"))) << programLog().toStdString();
        return;
    }
    const QString device = GetParam().output ? QString::fromUtf8(GetParam().output) : kJackDevice;
    FileSession* session = startTake();
    ASSERT_NE(session, nullptr);
    ASSERT_FALSE(HasFailure());
    const int framesBefore = session->fileManager()->frameCount();

    ASSERT_EQ(::kill(pid_t(value(QStringLiteral("server")).toLongLong()), SIGTERM), 0);
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    const auto namingTheDevice = [&] {
        int messages = 0;
        for (const auto& box : prompts->shown)
            if (box.text.contains(QStringLiteral("\"%1\"").arg(device)))
                ++messages;
        return messages;
    };
    EXPECT_TRUE(waitFor([&] { return engine().isWaiting() && namingTheDevice() > 0; }, 1000))
        << "a second after the loss: " << (engine().isWaiting() ? "stopped" : "still running") << ", "
        << namingTheDevice() << " message(s) naming the device";
    const qint64 stoppedAfter = sinceLoss.elapsed();
    settle(500);
    EXPECT_EQ(namingTheDevice(), 1) << "stopped after " << stoppedAfter << " ms";
    EXPECT_EQ(prompts->shown.size(), 1u);
    // What was taken up to the loss stays in the document.
    EXPECT_GE(session->fileManager()->frameCount(), framesBefore);
    if (generator) {
        // The window is ready for another take and claims nothing sounds.
        EXPECT_EQ(generator->m_generateButton->text().toStdString(), "Start");
        EXPECT_TRUE(generator->m_generateButton->isEnabled());
        EXPECT_FALSE(generator->isLivePlaying());
        EXPECT_FALSE(EngineInternals::implementationOf(engine())->isToneGeneratorSounding());
    }

    // Space tries again and, without the device, is stopped again at once.
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(waitFor([this] { return engine().isWaiting(); }, 3000)) << "Space claims to play without a device";

    QFile note(testFile(closing));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
}

INSTANTIATE_TEST_SUITE_P(Takes, ProgramDeviceLoss, ::testing::ValuesIn(ProgramDeviceLossDetail::kCases),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// After the JACK server has gone, each way of starting sound tries the device once and says so
// on the screen once: which device could not be opened and that the program needs a restart.
// Nothing is left claiming to run, and a failed Record leaves no empty document behind.
namespace ProgramDeviceGoneDetail {

enum class Attempt
{
    Record,
    Play,
    PianoKey,
    ToneGenerator,
};

struct GoneCase
{
    const char* name;
    Attempt attempt;
};

const GoneCase kGoneCases[] = {
    {"Record", Attempt::Record},
    {"Play", Attempt::Play},
    {"PianoKey", Attempt::PianoKey},
    {"ToneGenerator", Attempt::ToneGenerator},
};

void PrintTo(const GoneCase& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace ProgramDeviceGoneDetail

using ProgramDeviceGoneDetail::GoneCase;

class ProgramDeviceGone : public ProgramTest, public ::testing::WithParamInterface<GoneCase>
{
};

TEST_P(ProgramDeviceGone, EachStartSaysOnceWhichDeviceFailedAndLeavesNothingBehind)
{
    using namespace ProgramDeviceGoneDetail;
    const QString name = QStringLiteral("take.wav");
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), 4.0, ProgramHome::JackRate, 220.0));
        const pid_t server = JackTestEnvironment::serverProcessId();
        ASSERT_GT(server, 0);
        QProcess& program = startInsideProgram({testFile(name)}, {{QStringLiteral("server"), QString::number(server)}});
        ASSERT_TRUE(program.waitForStarted(30000));
        const ::testing::AssertionResult passed = insideRunPassed(program, 120000);
        // The server was ended inside: what it left behind goes with it.
        JackTestEnvironment::killServer();
        EXPECT_TRUE(passed);
        return;
    }
    const Attempt attempt = GetParam().attempt;
    ASSERT_TRUE(waitFor([this] {
        FileSession* s = activeSession();
        return s && s->fileManager()->frameCount() == 4 * ProgramHome::JackRate;
    }));
    FileSession* file = activeSession();
    const size_t documents = engine().sessionList().size();
    ASSERT_EQ(::kill(pid_t(value(QStringLiteral("server")).toLongLong()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([] { return PortAudioSystem::jackServerGone(); }, 10000));
    settle(300);
    ASSERT_TRUE(prompts->shown.empty()) << prompts->shown.front().text.toStdString();

    ToneGeneratorDialogBase* generator = nullptr;
    switch (attempt) {
    case Attempt::Record:
        pressKey(Qt::Key_Space, Qt::ControlModifier);
        break;
    case Attempt::Play:
        pressKey(Qt::Key_Space);
        break;
    case Attempt::PianoKey: {
        // The keys sound through the synthesiser, which plays nothing, and so opens no device,
        // before its sound font has been loaded.
        ASSERT_TRUE(waitFor(
            [this] {
                auto* synthesizer =
                    dynamic_cast<FSMidiOutDevice*>(EngineInternals::implementationOf(engine())->midiOutputDevice());
                return synthesizer && synthesizer->soundFontLoaded();
            },
            15000))
            << "the sound font was not loaded";
        BrisantoGraphView* view = activeDocument();
        ASSERT_NE(view, nullptr);
        const GridRect rect = view->layoutTree().item(PaneIds::Keyboard0).rect;
        ASSERT_TRUE(view->pane(PaneIds::Keyboard0) && rect.width() > 4 && rect.height() > 4) << describePanes();
        // On a white key, right of the black ones, half way up.
        const double ratio = static_cast<QWindow*>(window().glWindow())->devicePixelRatio();
        clickAt(QPoint(int(std::lround((rect.left + rect.width() * 0.85) / ratio)),
                       int(std::lround((rect.top + rect.bottom) / 2.0 / ratio))));
        break;
    }
    case Attempt::ToneGenerator:
        ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Open Sound Generator")));
        generator = ToneGeneratorDialogBase::openWindow();
        ASSERT_NE(generator, nullptr);
        if (!generator->m_enableLivePlayback->isChecked())
            QTest::mouseClick(generator->m_enableLivePlayback, Qt::LeftButton);
        settle(400); // past the button's guard time
        QTest::mouseClick(generator->m_generateButton, Qt::LeftButton);
        break;
    }
    ASSERT_TRUE(waitFor([this] { return !prompts->shown.empty(); }, 5000)) << "no message";
    settle(1000);
    std::string texts;
    for (const auto& box : prompts->shown)
        texts += box.text.toStdString() + "\n---\n";
    ASSERT_EQ(prompts->shown.size(), 1u) << texts;
    const QString& text = prompts->shown.front().text;
    EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(ProgramDeviceLossDetail::kJackDevice))) << texts;
    EXPECT_TRUE(text.contains(QStringLiteral("restarted"))) << texts;
    EXPECT_TRUE(engine().isWaiting());
    if (!generator) {
        EXPECT_EQ(engine().sessionList().size(), documents) << "a document was left behind";
        EXPECT_EQ(activeSession(), file);
    }
    if (generator) {
        EXPECT_EQ(generator->m_generateButton->text().toStdString(), "Start");
        EXPECT_FALSE(generator->isLivePlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(Attempts, ProgramDeviceGone, ::testing::ValuesIn(ProgramDeviceGoneDetail::kGoneCases),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });
