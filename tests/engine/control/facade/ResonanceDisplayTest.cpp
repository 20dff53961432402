// The resonance display of the windows on a real engine: with the resonance curve shown, the
// window's formant estimator is prepared for the window's sampling rate from the formant filters
// of the engine's tone-generator settings, its curve peaks at those filters, and one resonance
// ruler stands for each enabled filter; with the curve hidden nothing is prepared and no
// resonance ruler is left. The recording is a vowel-like sound whose formants the filters name.
#include "fakes/EngineFixture.h"

#include "engine/signal/formant/FormantEstimator.h"
#include "engine/control/session/FileSession.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ResonanceNode.h"
#include "options/RulerData.h"
#include "options/SliderData.h"
#include "options/ToneGeneratorOptions.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ResonanceDisplayTestDetail {

constexpr double kF1 = 700.0;
constexpr double kF2 = 1200.0;

// One second of a 125 Hz voice: its harmonics weighted by two resonance peaks at F1 and F2.
bool writeVowel(const QString& path, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    auto envelope = [](double f) {
        const double p1 = (f - kF1) / 90.0;
        const double p2 = (f - kF2) / 110.0;
        return 1.0 / (1.0 + p1 * p1) + 0.7 / (1.0 + p2 * p2) + 0.02;
    };
    const int frames = rate;
    std::vector<double> mix(static_cast<size_t>(frames), 0.0);
    for (int k = 1; 125.0 * k < rate / 2.0; ++k) {
        const double f = 125.0 * k;
        const double amplitude = envelope(f);
        for (int i = 0; i < frames; ++i)
            mix[static_cast<size_t>(i)] += amplitude * std::sin(2.0 * M_PI * f * i / rate);
    }
    double peak = 0.0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(20000.0 * mix[static_cast<size_t>(i)] / peak);
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

Options::FilterParam filter(double frequency, double bandwidth, bool enabled)
{
    Options::FilterParam f;
    f.frequency = frequency;
    f.bandwidth = bandwidth;
    f.enabled = enabled;
    return f;
}

// Frequencies of the local maxima of the curve within 20 dB of its top.
std::vector<double> curvePeaks(const FormantEstimator& estimator)
{
    const FloatVector& db = estimator.modelResponseDb();
    std::vector<double> peaks;
    for (size_t i = 1; i + 1 < db.size(); ++i)
        if (db[i] > -20.0f && db[i] >= db[i - 1] && db[i] > db[i + 1])
            peaks.push_back(double(i) * estimator.binWidth);
    return peaks;
}

class ResonanceDisplay : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The formant node the options keep: what the settings' node starts from.
        ResonanceNode node;
        node.filters() = {filter(kF1, 90.0, true), filter(kF2, 110.0, true), filter(2600.0, 150.0, false)};
        engine->options().setDefaultFormantNode(node);
        engine->options().analyzerDisplayType().setResonanceCurve(false);
        engine->initialize();
    }

    FileSession* openVowel(const char* name, int rate)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!writeVowel(path, rate))
            return nullptr;
        FileSession* session = engine->createFileSession(true, nullptr, nullptr);
        if (!session->openFile(path.toStdWString(), nullptr))
            return nullptr;
        return session;
    }

    static std::vector<int> rulerNumbers(const RulerData& rulers)
    {
        std::vector<int> numbers;
        for (const Ruler& r : rulers.numberedRulers)
            numbers.push_back(r.number);
        return numbers;
    }
};

} // namespace ResonanceDisplayTestDetail

using namespace ResonanceDisplayTestDetail;

TEST_F(ResonanceDisplay, ShowingTheCurvePreparesTheWindowsEstimatorWithPeaksAtTheFormants)
{
    FileSession* session = openVowel("vowel.wav", 22050);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->samplingRate(), 22050u);
    FormantEstimator& estimator = *session->formantEstimator();

    // Hidden: nothing is prepared or computed, and no resonance ruler exists.
    engine->activateFileSession(session, false);
    EXPECT_EQ(estimator.binCount, 0);
    EXPECT_TRUE(estimator.modelResponseDb().empty());
    EXPECT_TRUE(engine->rulerData(session).numberedRulers.empty());

    engine->setAnalyzerDisplayType(true);
    ASSERT_TRUE(engine->options().analyzerDisplayType().resonanceCurve);
    // The default transform for the window's rate: 2^ceil(log2(22050 / 12)) = 2048 points.
    EXPECT_EQ(estimator.binCount, 1024);
    EXPECT_NEAR(estimator.binWidth, 22050.0 / 2048.0, 1e-9);
    ASSERT_EQ(estimator.modelResponseDb().size(), 1024u);

    const std::vector<double> peaks = curvePeaks(estimator);
    ASSERT_EQ(peaks.size(), 2u) << "one peak per enabled formant filter";
    EXPECT_NEAR(peaks[0], kF1, 2.0 * estimator.binWidth);
    EXPECT_NEAR(peaks[1], kF2, 2.0 * estimator.binWidth);

    // One resonance ruler per enabled filter, at its frequency and at the curve's level there.
    const RulerData& rulers = engine->rulerData(session);
    ASSERT_EQ(rulerNumbers(rulers), (std::vector<int>{0, 1}));
    const FloatVector& db = estimator.modelResponseDb();
    for (const Ruler& r : rulers.numberedRulers) {
        const double frequency = r.number == 0 ? kF1 : kF2;
        EXPECT_FLOAT_EQ(r.value, float(frequency));
        const size_t bin = size_t(std::lround(frequency / estimator.binWidth));
        EXPECT_FLOAT_EQ(r.intensity, db[bin]);
        // At a formant the curve stands above its flanks 100 Hz away.
        const size_t flank = size_t(std::lround(100.0 / estimator.binWidth));
        EXPECT_GT(r.intensity, db[bin - flank]);
        EXPECT_GT(r.intensity, db[bin + flank]);
    }

    // Hidden again: the resonance rulers go.
    engine->setAnalyzerDisplayType(false);
    EXPECT_TRUE(engine->rulerData(session).numberedRulers.empty());
}

TEST_F(ResonanceDisplay, SharedRulersPrepareEveryWindowOtherwiseOnlyTheCurrentOne)
{
    const struct
    {
        bool shared;
        bool otherPrepared;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shared ? "shared" : "each window its own");
        engine->options().syncRulersAcrossWindows = c.shared;
        engine->options().analyzerDisplayType().setResonanceCurve(false);
        FileSession* other = openVowel(c.shared ? "other1.wav" : "other2.wav", 16000);
        FileSession* current = openVowel(c.shared ? "current1.wav" : "current2.wav", 22050);
        ASSERT_TRUE(other && current);
        ASSERT_EQ(engine->currentFileSession(), current);

        engine->setAnalyzerDisplayType(true);
        EXPECT_EQ(current->formantEstimator()->binCount, 1024);
        // 16 kHz: 2^ceil(log2(16000 / 12)) = 2048 points, each window at its own rate.
        EXPECT_EQ(other->formantEstimator()->binCount, c.otherPrepared ? 1024 : 0);
        if (c.otherPrepared) {
            EXPECT_NEAR(other->formantEstimator()->binWidth, 16000.0 / 2048.0, 1e-9);
            EXPECT_EQ(curvePeaks(*other->formantEstimator()).size(), 2u);
        }
        engine->closeFileSession(current);
        engine->closeFileSession(other);
    }
}

TEST_F(ResonanceDisplay, ADraggedResonanceRulerStaysTheSameRulerWhileItsFilterMoves)
{
    FileSession* session = openVowel("vowel.wav", 22050);
    ASSERT_NE(session, nullptr);
    engine->setAnalyzerDisplayType(true);
    RulerData& rulers = engine->rulerData(session);
    ASSERT_EQ(rulers.numberedRulers.size(), 2u);
    Ruler* dragged = &rulers.numberedRulers.front();

    // A scale's drag moves the filter and resynchronises at every step; the ruler it holds
    // must stay the ruler of that filter.
    std::vector<Options::FilterParam>& filters = engine->toneGeneratorOptions().currentFilters().filters;
    for (double f : {750.0, 800.0, 850.0}) {
        filters[0].frequency = f;
        engine->notifyToneGeneratorChanged(nullptr, true);
        ASSERT_EQ(&rulers.numberedRulers.front(), dragged);
        EXPECT_FLOAT_EQ(dragged->value, float(f));
    }
    EXPECT_NEAR(curvePeaks(*session->formantEstimator()).front(), 850.0, 2.0 * session->formantEstimator()->binWidth);

    // Switching a filter off changes which filters have rulers: the rulers are made anew.
    filters[0].enabled = false;
    engine->notifyToneGeneratorChanged(nullptr, true);
    EXPECT_EQ(rulerNumbers(rulers), (std::vector<int>{1}));
}
