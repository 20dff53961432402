// A live take of the "Generate Sound" window in the real program on the JACK dummy server: the
// document's views analyse the take while it grows (and show its current note on the keyboard),
// and the take keeps every frame from Start to Stop, saved as the tone at its pitch and level.
#include "ProgramTest.h"

#include "../core/AppTestSupport.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ToneGeneratorTakeDetail {

constexpr double kFrequency = 220.0;
constexpr double kLevelDb = -6.0;
constexpr double kSeconds = 5.0;

struct SavedTake
{
    int rate = 0;
    std::vector<float> left;
};

SavedTake readTake(const QString& path)
{
    SavedTake take;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return take;
    std::vector<float> frames(size_t(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    take.rate = info.samplerate;
    for (size_t i = 0; i < frames.size(); i += size_t(info.channels))
        take.left.push_back(frames[i]);
    return take;
}

// Frequency from the upward zero crossings (interpolated between samples) and the sine's
// amplitude from its RMS, over the take without its fades.
struct Measured
{
    double frequency = 0.0;
    double amplitude = 0.0;
};

Measured measure(const std::vector<float>& samples, int rate)
{
    Measured m;
    const size_t margin = size_t(rate / 5);
    if (samples.size() < 3 * margin)
        return m;
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    double squares = 0.0;
    for (size_t i = margin + 1; i + margin < samples.size(); ++i) {
        squares += double(samples[i]) * samples[i];
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            const double at = double(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (firstCrossing < 0.0)
                firstCrossing = at;
            else
                ++crossings;
            lastCrossing = at;
        }
    }
    if (crossings > 0)
        m.frequency = crossings * rate / (lastCrossing - firstCrossing);
    m.amplitude = std::sqrt(2.0 * squares / double(samples.size() - 2 * margin - 1));
    return m;
}

} // namespace ToneGeneratorTakeDetail

class ToneGeneratorTake : public ProgramTest
{
protected:
};

TEST_F(ToneGeneratorTake, ALiveTakeKeepsEveryFrameFromStartToStopAtThePitchAndLevelAsked)
{
    using namespace ToneGeneratorTakeDetail;
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    FileSession* session = activeSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Open Sound Generator")));
    ToneGeneratorDialogBase* generator = ToneGeneratorDialogBase::openWindow();
    ASSERT_NE(generator, nullptr);

    // A plain sine, so that its pitch and level are those asked for.
    Options::ToneGeneratorOptions& profile = engine().toneGeneratorOptions();
    profile.fundamentalType = Options::ToneGeneratorOptions::ConstantPitch;
    profile.fundamentalFrom = kFrequency;
    profile.overtoneNumberType = Options::ToneGeneratorOptions::SpecifiedCount;
    profile.numHarmonics = 1;
    profile.breathiness = 0.0;
    profile.applyFormantFilter = false;
    profile.fromMagnitude = kLevelDb;
    generator->loadData();
    if (!generator->m_enableLivePlayback->isChecked())
        QTest::mouseClick(generator->m_enableLivePlayback, Qt::LeftButton);
    ASSERT_EQ(generator->m_generateButton->text(), QStringLiteral("Start"));
    settle(400); // past the button's guard time

    // Held for five seconds by the clock, from the click on Start to the click on Stop.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(generator->m_generateButton, Qt::LeftButton);
    const double startReturned = double(clock.nsecsElapsed()) * 1e-9;
    ASSERT_TRUE(recording()) << "Start did not record";
    ASSERT_EQ(generator->m_generateButton->text(), QStringLiteral("Stop"));
    settle(int(kSeconds * 1000));
    const double stopClicked = double(clock.nsecsElapsed()) * 1e-9;
    QTest::mouseClick(generator->m_generateButton, Qt::LeftButton);
    const double stopReturned = double(clock.nsecsElapsed()) * 1e-9;
    ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000));
    EXPECT_EQ(generator->m_generateButton->text(), QStringLiteral("Start"));

    const int rate = session->fileManager()->sampleRate();
    ASSERT_GT(rate, 0);
    const int frames = session->fileManager()->frameCount();
    const double takeSeconds = double(frames) / rate;
    // As long as Start to Stop lasted, to one period of the tone: the output's first blocks come
    // a few periods after Start, and the take still has those frames.
    const double period = 1.0 / kFrequency;
    EXPECT_GE(takeSeconds, stopClicked - startReturned - period) << "the take kept " << frames << " frames";
    EXPECT_LE(takeSeconds, stopReturned + period) << "the take kept " << frames << " frames";

    prompts->saveAsPath = testFile(QStringLiteral("live.wav"));
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Save as")));
    ASSERT_TRUE(waitFor([this]() { return QFile::exists(testFile(QStringLiteral("live.wav"))); }, 10000));
    settle(500);
    const SavedTake saved = readTake(testFile(QStringLiteral("live.wav")));
    ASSERT_EQ(saved.rate, rate);
    EXPECT_NEAR(double(saved.left.size()) / saved.rate, takeSeconds, 1.0 / kFrequency);
    const Measured tone = measure(saved.left, saved.rate);
    EXPECT_NEAR(tone.frequency, kFrequency, 0.05);
    const double asked = std::pow(10.0, kLevelDb / 20.0) * engine().deviceOptions().playbackVolume();
    EXPECT_NEAR(20.0 * std::log10(std::max(tone.amplitude, 1e-9) / asked), 0.0, 0.2) << "amplitude " << tone.amplitude;
}
