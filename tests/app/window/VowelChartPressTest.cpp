// A press on a vowel of the main window's vowel chart, through the real window, its chart host
// and the engine, sounding on the test's own JACK dummy server: the vowel's formants reach the
// tone generator and the tone is heard while the button is held, and not after the release.
#include "../core/AppTestSupport.h"
#include "engine/audio-io/devices/JackDummyServer.h"
#include "engine/audio-io/devices/JackOutputTap.h"

#include "app/window/WindowDocks.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "options/ToneGeneratorOptions.h"
#include "options/VowelChartData.h"
#include "tonegen/ToneGeneratorSound.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>

namespace VowelChartPressTesting {

const QString kJackDevice = QStringLiteral("JACK Audio Connection Kit: system");

class VowelChartPress : public AppTest::WindowFixture
{
protected:
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

    void SetUp() override
    {
        // The server first: the engine's audio layer finds it when it starts.
        QString message;
        ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
        WindowFixture::SetUp();
        ASSERT_TRUE(objects.loadDefaultSettings());
        objects.ipaChartProfiles.selectSchema(L"de - male");
        engine->ipaChartData() = *objects.ipaChartProfiles.currentSchema;
        setGeneratedSoundFactory(&toneGeneratorSoundFactory());

        DeviceOptionsManager& devices = engine->deviceOptions();
        devices.enumerateDevices(true);
        for (std::size_t i = 0; i < devices.outputDevices().size(); ++i)
            if (devices.outputDevices()[i]->name == kJackDevice)
                devices.selectOutputDevice(static_cast<int>(i));
        ASSERT_TRUE(devices.outputDevice() && devices.outputDevice()->name == kJackDevice)
            << "the JACK output is not listed";

        Options::BrisantoGraphOptions& options = engine->options();
        options.vowelChartPlayVowels = true;
        options.vowelChartHarmonicVowels = false;
        options.vowelChartShowResonanceMatrix = false;
        // The generator's settings as a first start has them: the factory profile, whose resonance
        // node holds the formant filters the chart sets.
        const auto factory = objects.toneGeneratorProfiles.profiles.find(L"Default Settings");
        ASSERT_NE(factory, objects.toneGeneratorProfiles.profiles.end());
        engine->toneGeneratorOptions() = factory->second;
        ASSERT_TRUE(engine->toneGeneratorOptions().applyFormantFilter);
    }
    void TearDown() override
    {
        if (engine)
            engine->stopAll(true);
        WindowFixture::TearDown();
        setGeneratedSoundFactory(nullptr);
    }

    static void wait(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // What the tap hears over the next ms milliseconds.
    static std::vector<float> listen(JackOutputTap& tap, int ms)
    {
        const std::size_t from = tap.frameCount();
        wait(ms);
        return tap.frames(from, tap.frameCount());
    }

    ProgramObjects objects;
};

TEST_F(VowelChartPress, AHeldPressOnAVowelSoundsItsFormantsUntilTheRelease)
{
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The chart probes only over an open recording.
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 0, 0));

    window->OnViewVowelchart(); // View > Vowel Chart
    IPAChartViewFrame* frame = window->docks()->vowelChartPanel();
    ASSERT_TRUE(frame->isVisible());
    IPAChartView* chart = frame->view();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart->viewport()));

    const std::vector<Vowel>& vowels = engine->ipaChartData().vowels;
    ASSERT_FALSE(vowels.empty());
    const Vowel& vowel = vowels.front();
    const QPoint at = chart->mapFromScene(chart->positionForValues(vowel.f1, vowel.f2));
    ASSERT_TRUE(chart->viewport()->rect().contains(at)) << "the vowel lies on the visible chart";
    // A whole pixel of the pointer is worth this much of each formant.
    const QPointF scene = chart->mapToScene(at);
    const double f1Pixel = std::fabs(chart->f1AtX(scene.x() + 1.0) - chart->f1AtX(scene.x()));
    const double f2Pixel = std::fabs(chart->f2AtY(scene.y() + 1.0) - chart->f2AtY(scene.y()));

    JackOutputTap tap;
    ASSERT_EQ(tap.open(), "");
    QTest::mousePress(chart->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The settings and the copy the sounding player works from.
    for (const Options::ToneGeneratorOptions* profile :
         {&engine->toneGeneratorOptions(), &EngineInternals::implementationOf(*engine)->toneGeneratorWorkingCopy()}) {
        const std::vector<Options::FilterParam>& filters = profile->currentFilters().filters;
        ASSERT_GE(filters.size(), 2u);
        EXPECT_NEAR(filters[0].frequency, vowel.f1, f1Pixel);
        EXPECT_NEAR(filters[1].frequency, vowel.f2, f2Pixel);
    }
    ASSERT_GE(tap.connectToPlayback(), 1) << "the vowel tone opened no output";
    wait(200); // past the fade-in
    const std::vector<float> held = listen(tap, 400);
    ASSERT_GE(held.size(), static_cast<std::size_t>(tap.sampleRate() / 4));
    EXPECT_GT(rootMeanSquare(held), 0.01);

    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    wait(300); // the fade-out
    const std::vector<float> released = listen(tap, 400);
    ASSERT_FALSE(released.empty());
    EXPECT_LT(rootMeanSquare(released), 1e-4);
}

} // namespace VowelChartPressTesting
