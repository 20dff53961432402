// When a spectrum pane redraws: a new spectrum counts as new only where it differs at the pane's
// pixels (its curves, pitch mark, read-out and harmonic labels).
#include "FreqViewFixtures.h"

#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/FontTable.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/FrequencyView.h"
#include "views/FrequencyViewHarmonicLabels.h"
#include "views/fakes/FakeViewSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace SpectrumPaneRedrawTestDetail {

// Frequency runs vertically in this test, so the 400 pixels of height carry 2000 Hz, 5 Hz to a
// pixel, and the 300 pixels of width carry the level.
constexpr int kWidth = 300;
constexpr int kHeight = 400;
constexpr int kBins = 2000;

// Builds a spectrum pane on fake sessions with a synthetic harmonic spectrum. The display options
// and the font table are shared with other tests, so they are saved first and put back at the end.
class SpectrumPaneRedrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
        saved = options.analyzerDisplayType();
        savedFont = fontTableEntry(6);
        // A reference to the shared options, so the assignments below take effect for the pane at
        // once; the copy in saved keeps the earlier values.
        auto& display = options.analyzerDisplayType();
        display.harmonicsLabel = true;
        display.displaySpectrum = true;
        display.unfilteredSpectrum = false;
        display.displaySmoothedCurve = false;
        display.normalizeSpectrum = false;
        display.displayPitch = 1;
        session.converters[0] = freqViewTest::linearScale(2000.0, kHeight);
        session.converters[1] = freqViewTest::linearScale(2000.0, kHeight);
        session.input.displayMode = AnalyzerDisplayModes::spectrum();
        session.input.colorMapTop = 0.0;
        session.input.colorMapRange = 100.0;
        pane = std::make_unique<FrequencyViewSpectrum>(&document, &session, false, nullptr, 0);
        pane->resized(kWidth, kHeight);
        pane->setIntensityAxis(0.0, 100.0);
        pane->drawingContext.frequencyVertical = true;
        // One bin per hertz up to 2000 Hz at -60 dB, every harmonic of 100 Hz at -20 dB.
        FreqViewModelSpectrum& model = session.spectrum;
        model.binCount = kBins;
        // Twice the bin count puts half the sample rate at 2000 Hz, which makes each of the 2000
        // bins one hertz wide.
        model.sampleRate = 2.0 * kBins;
        // The bin map is built from the sample rate and the second converter, so both must be set
        // before this call.
        model.binMap.init(kHeight, kBins, int(model.sampleRate), session.converters[1], 0, 0);
        SpectrumResult* r = model.frontBuffer();
        r->spectrum.assign(size_t(kBins), -60.0f);
        for (int k = 100; k < kBins; k += 100)
            r->spectrum[size_t(k)] = -20.0f;
        r->minimum = -60.0f;
        r->maximum = -20.0f;
        r->pitch = 100.0;
        r->peak = 0.1f;
        r->mapped = false;
    }

    void TearDown() override
    {
        // The pane goes first, so it no longer exists while the font and options it was working
        // with are changed back.
        pane.reset();
        fontTableEntry(6) = savedFont;
        // Comes after the font entry is restored, and only touches the labels if they already
        // exist.
        if (HarmonicLabels::exists())
            HarmonicLabels::instance().prepare(true);
        Options::BrisantoGraphOptions::current().analyzerDisplayType() = saved;
    }

    // Asks the model for its front buffer on every call, so changes made through the reference
    // land in the spectrum the model holds.
    SpectrumResult& front() { return *session.spectrum.frontBuffer(); }

    ViewFakes::Session document;
    freqViewTest::FakeSession session;
    // Holds pointers to document and session, which are declared earlier and so outlive it.
    std::unique_ptr<FrequencyViewSpectrum> pane;
    Options::AnalyzerDisplayType saved;
    FontTable::FontEntry savedFont;
};

TEST_F(SpectrumPaneRedrawTest, ASpectrumIsNewOnlyWhereItDiffersAtThePanesPixels)
{
    SpectrumPixels shown;
    ASSERT_TRUE(pane->reduceToPixels(front(), true, shown));
    // Curves and labels must be present in the reference, otherwise two empty results could pass
    // as alike.
    ASSERT_FALSE(shown.curves.empty());
    ASSERT_GT(shown.labelCount, 0);
    // Copied so that every case can start from the same spectrum and changes do not add up.
    const SpectrumResult original = front();
    struct Case
    {
        const char* what;
        std::function<void(SpectrumResult&)> change;
        // Whether the changed spectrum must reduce to the same pixels, read-out and labels as the
        // reference.
        bool drawsAlike;
    };
    // 100 dB over 300 pixels: a third of a decibel a pixel.
    const Case cases[] = {
        {"the same spectrum", [](SpectrumResult&) {}, true},
        {"every level a hundredth of a decibel up", [](SpectrumResult& r) {
             // At 3 pixels a decibel, 0.01 dB is 0.03 of a pixel and vanishes in the reduction,
             // although every value differs. The next case raises one bin between the harmonics at
             // 1200 and 1300 Hz by 1 dB, which is 3 pixels and must show.
             for (float& v : r.spectrum)
                 v += 0.01f;
         }, true},
        {"a level between harmonics a pixel up", [](SpectrumResult& r) { r.spectrum[1250] += 1.0f; }, false},
        {"a harmonic out of the labels' reach", [](SpectrumResult& r) { r.spectrum[300] = -101.0f; }, false},
        // The read-out writes whole hertz and cents, the level in thousandths of a decibel.
        {"the pitch a fiftieth of a hertz higher", [](SpectrumResult& r) { r.pitch = 100.02; }, true},
        {"the pitch 0.6 Hz higher", [](SpectrumResult& r) { r.pitch = 100.6; }, false},
        {"the peak a millionth higher", [](SpectrumResult& r) { r.peak = 0.1000001f; }, true},
        {"the peak twice as high", [](SpectrumResult& r) { r.peak = 0.2f; }, false},
        {"a silent spectrum", [](SpectrumResult& r) { r.minimum = r.maximum; }, false},
    };
    SpectrumPixels candidate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front() = original;
        c.change(front());
        // The copy was taken after the first reduction, so the flag is cleared to give each
        // candidate the state that SetUp gave the reference.
        front().mapped = false;
        ASSERT_TRUE(pane->reduceToPixels(front(), true, candidate));
        EXPECT_EQ(candidate.sameAs(shown), c.drawsAlike);
        // Compared in both directions, since the answer must not depend on which of the two is
        // already on screen.
        EXPECT_EQ(shown.sameAs(candidate), c.drawsAlike);
    }
    // What the curves are drawn with counts as well: the same spectrum on another intensity range.
    front() = original;
    front().mapped = false;
    // With 80 dB over the 300 pixels a decibel takes 3.75 pixels instead of 3, so equal levels
    // land elsewhere. The session belongs to the fixture and is built anew for each test, so the
    // range needs no restoring.
    session.input.colorMapRange = 80.0;
    ASSERT_TRUE(pane->reduceToPixels(front(), true, candidate));
    EXPECT_FALSE(candidate.sameAs(shown));
}

} // namespace SpectrumPaneRedrawTestDetail
