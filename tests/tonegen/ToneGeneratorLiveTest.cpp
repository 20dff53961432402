// The "Generate Sound" window's action button on a real engine that records from and plays to
// the JACK dummy server: Generate appends the tone as one undoable step, Start / Stop runs the
// generator live while recording.
#include "../Engine/devices/JackDummyServer.h"
#include "../Engine/engine/fakes/EngineRig.h"
#include "fakes/WindowPrompter.h"

#include "Engine/commands/CommandHistory.h"
#include "Engine/commands/SessionEditor.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/generator/GeneratedSoundFactory.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"
#include "options/BrisantoGraphOptions.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/ToneGeneratorSound.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace ToneGeneratorLiveTesting {

class ToneGeneratorLive : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::string problem = rig.start(dir.path());
        ASSERT_TRUE(problem.empty()) << problem;
        setGeneratedSoundFactory(&toneGeneratorSoundFactory());
        engine = rig.engine.get();
        Options::ToneGeneratorOptions& profile = engine->toneGeneratorOptions();
        profile.duration = 1.0;
        profile.fundamentalFrom = 220.0;
    }
    void TearDown() override
    {
        if (engine)
            engine->stopAll(true);
        delete window;
        setGeneratedSoundFactory(nullptr);
    }
    void open(bool live)
    {
        engine->options().startPlaybackOnGenerate = live;
        window = new ToneGeneratorDialogBase(nullptr);
    }
    void waitGuard() { QTest_wait(350); }
    static void QTest_wait(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir dir;
    EngineFakes::EngineRig rig;
    AppEngine* engine = nullptr;
    WindowPrompter prompter;
    ToneGeneratorDialogBase* window = nullptr;
};

TEST_F(ToneGeneratorLive, GenerateAppendsTheDurationOnceAsOneUndoableStep)
{
    open(false);
    ASSERT_EQ(window->m_generateButton->text(), QStringLiteral("Generate"));
    window->m_generateButton->click();
    window->m_generateButton->click(); // within 300 ms: ignored
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    const int rate = session->samplingRate();
    EXPECT_EQ(rate, engine->deviceOptions().waveGeneratorSamplingRate());
    EXPECT_EQ(session->fileManager()->frameCount(), rate);
    EXPECT_EQ(session->editingSession().history().size(), 1);

    engine->stopAll(true);
    FileManagerCommands::SessionEditor(session->editingSession()).undo();
    EXPECT_EQ(session->fileManager()->frameCount(), 0);
}

TEST_F(ToneGeneratorLive, StartRecordsAndPlaysLiveAndAStopElsewhereTurnsTheButtonBack)
{
    open(true);
    ASSERT_EQ(window->m_generateButton->text(), QStringLiteral("Start"));
    window->m_generateButton->click();
    ASSERT_EQ(window->m_generateButton->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(window->isLivePlaying());
    QTest_wait(300);
    engine->stopAll(true); // stopped from the main window
    EXPECT_EQ(window->m_generateButton->text(), QStringLiteral("Start"));
    EXPECT_FALSE(window->isLivePlaying());
}

} // namespace ToneGeneratorLiveTesting
