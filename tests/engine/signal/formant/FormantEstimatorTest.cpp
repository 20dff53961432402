// The formant estimator: bin layout, response and gains, the two-block glide, filter levels, the
// candidate search and the estimation of formants from synthetic spectra.

#include "engine/signal/dsp/SpectralFilter.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "options/ResonanceNode.h"
#include "options/ToneGeneratorOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace formantEstimatorTest {

using FilterList = FormantEstimator::FilterList;

// Sets only what the tests vary; the other members, such as the intensity, keep their defaults.
Options::FilterParam filter(double frequency, double bandwidth, double gain, bool enabled = true)
{
    Options::FilterParam p;
    p.frequency = frequency;
    p.bandwidth = bandwidth;
    p.gain = gain;
    p.enabled = enabled;
    return p;
}

TEST(FormantEstimator, PrepareChoosesTheTransformSizeFromTheRate)
{
    struct Case
    {
        double rate;
        int fftSize;
        int bins;
        double binWidth;
    };
    // A size of 0 leaves the choice to prepare. The bins are half the transform: 44100 Hz gives
    // 4096 points, 2048 bins and about 10.77 Hz per bin, while an explicit 1024 at 48000 Hz gives
    // 512 bins of 46.875 Hz.
    const Case cases[] = {
        {44100.0, 0, 2048, 44100.0 / 4096.0},
        {96000.0, 0, 4096, 96000.0 / 8192.0},
        {48000.0, 0, 2048, 48000.0 / 4096.0},
        {48000.0, 1024, 512, 48000.0 / 1024.0},
    };
    for (const Case& c : cases) {
        FormantEstimator e;
        EXPECT_DOUBLE_EQ(e.prepare(c.rate, c.fftSize), c.binWidth);
        EXPECT_EQ(e.binCount, c.bins);
        EXPECT_DOUBLE_EQ(e.binsPerHz, 1.0 / c.binWidth);
    }
    FormantEstimator e;
    e.prepare(44100.0);
    EXPECT_NEAR(e.binWidth, 10.77, 0.01);
}

TEST(FormantEstimator, ModelTypeChangeMakesTheResponseStale)
{
    FormantEstimator e;
    e.prepare(44100.0);
    // Clears the stale state first, so that a later dirty flag can only come from the calls that
    // follow.
    e.updateResponse();
    EXPECT_FALSE(e.isDirty());
    e.setModelType(0); // the type it has
    EXPECT_FALSE(e.isDirty());
    Options::ToneGeneratorOptions options;
    options.formantModelType = 3;
    e.setModelType(options);
    EXPECT_TRUE(e.isDirty());
    EXPECT_EQ(e.formantModelType(), 3);
}

TEST(FormantEstimator, StoredModelTypesReadAsBiQuadWhenMissingZeroOrNegative)
{
    using Options::ToneGeneratorOptions;
    // The first argument says whether a value was stored at all; when it is false, the 3 is
    // ignored and the result is 1.
    EXPECT_EQ(ToneGeneratorOptions::formantModelTypeFromStored(false, 3), 1);
    EXPECT_EQ(ToneGeneratorOptions::formantModelTypeFromStored(true, 0), 1);
    EXPECT_EQ(ToneGeneratorOptions::formantModelTypeFromStored(true, -3), 1);
    EXPECT_EQ(ToneGeneratorOptions::formantModelTypeFromStored(true, 7), 7);
}

TEST(FormantEstimator, ResponseGainsAndLevelsFollowTheModel)
{
    FormantEstimator e;
    e.prepare(44100.0, 4096);
    e.setInitialFormants({filter(500.0, 80.0, 1.0), filter(900.0, 50.0, 1.0, false), filter(1500.0, 120.0, 1.0)});
    // The disabled filter at 900 Hz yields no formant, so the expected response below has two
    // factors, not three.
    ASSERT_EQ(e.formantList().size(), 2u);
    e.updateResponse();
    const FloatVector& response = e.modelResponse();
    const FloatVector& db = e.modelResponseDb();
    const FloatVector& gains = e.gains();
    ASSERT_EQ(response.size(), 2048u);
    ASSERT_EQ(gains.size(), 4096u);
    ASSERT_EQ(db.size(), 2048u);
    // The reference curve is 1 at 0 Hz, where numerator and denominator are equal, and peaks near
    // F / W: a formant of 500 Hz and 80 Hz reaches about 6.3.
    auto fant = [](double F, double W, double f) {
        const double q = W * W / 4;
        return (F * F + q) / (std::sqrt((F + f) * (F + f) + q) * std::sqrt((f - F) * (f - F) + q));
    };
    double peak = 0.0;
    for (int i = 0; i < 2048; ++i) {
        const double f = i * e.binWidth;
        // The formants of this model multiply, so each one also shapes the level at the other's
        // peak.
        const double expected = fant(500.0, 80.0, f) * fant(1500.0, 120.0, f);
        peak = std::max(peak, expected);
        // The tolerance is relative where the response exceeds 1 and absolute below that, so the
        // tall peaks are not held to a finer error than float allows.
        EXPECT_NEAR(response[i], expected, 1e-4 * std::max(1.0, expected)) << i;
        // The gain of bin i stands twice in a row, at 2i and 2i + 1, which is why 2048 bins give
        // 4096 gains.
        EXPECT_EQ(gains[2 * i], response[i]);
        EXPECT_EQ(gains[2 * i + 1], response[i]);
    }
    EXPECT_EQ(*std::max_element(db.begin(), db.end()), 0.0f);
    const int bin = static_cast<int>(std::lround(1500.0 * e.binsPerHz));
    // The dB curve is relative to the loudest bin, so the reference peak has to be taken over the
    // whole spectrum, not at this formant. 1500 Hz falls on bin 139.
    EXPECT_NEAR(db[bin], 20.0 * std::log10(response[bin] / peak), 1e-3);
}

TEST(FormantEstimator, GainsAreRecomputedOnlyWhenStale)
{
    FormantEstimator e;
    e.setModelType(3);
    e.setInitialFormants({filter(1000.0, 100.0, 2.0)});
    // A copy, because the later calls may replace the estimator's own gains.
    const FloatVector first = e.gainsFor(44100.0, 4096);
    ASSERT_EQ(first.size(), 4096u);
    EXPECT_FALSE(e.isDirty());
    // Another layout without new formants keeps the gains that were computed.
    EXPECT_EQ(e.gainsFor(22050.0, 1024).size(), 4096u);
    // Setting equal formants still marks the gains as stale, so the next request uses the layout
    // passed with it and returns 1024 values.
    e.setInitialFormants({filter(1000.0, 100.0, 2.0)});
    EXPECT_EQ(e.gainsFor(22050.0, 1024).size(), 1024u);
}

TEST(FormantEstimator, MatchingComparesFrequencyAndWidthOfEnabledFiltersOnly)
{
    FormantEstimator e;
    // The disabled filter sits in the middle on purpose: the second formant then has to be
    // compared with the third filter, so matching by plain index would fail.
    const FilterList base{filter(500.0, 80.0, 1.0), filter(700.0, 40.0, 1.0, false), filter(1500.0, 120.0, 1.0)};
    e.setInitialFormants(base);
    struct Case
    {
        const char* name;
        FilterList filters;
        bool matches;
    };
    // Each variant changes one property of the base list, so a wrong result points to a single
    // rule.
    FilterList gain = base;
    gain[0].gain = 5.0;
    FilterList width = base;
    width[2].bandwidth = 121.0;
    FilterList frequency = base;
    // Even a hundredth of a hertz counts as a difference.
    frequency[0].frequency = 500.01;
    FilterList disabledChanged = base;
    disabledChanged[1].frequency = 3000.0;
    // Enabling or disabling a filter changes the number of enabled ones to three or one, against
    // two formants held.
    FilterList oneMore = base;
    oneMore[1].enabled = true;
    FilterList oneLess = base;
    oneLess[2].enabled = false;
    const Case cases[] = {
        {"same", base, true},          {"gain only", gain, true},   {"width", width, false},
        {"frequency", frequency, false}, {"disabled filter", disabledChanged, true},
        {"one more", oneMore, false},   {"one less", oneLess, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.matchesFilters(c.filters), c.matches) << c.name;
}

TEST(FormantEstimator, FrequencyChangesGlideOverTwoBlocks)
{
    FormantEstimator e;
    e.setModelType(3);
    e.setInitialFormants({filter(500.0, 80.0, 1.0), filter(1500.0, 120.0, 1.0)});
    // The first step after construction recomputes the gains once although nothing glides.
    ASSERT_NE(e.advanceGlide(44100.0, 4096), nullptr);
    EXPECT_EQ(e.advanceGlide(44100.0, 4096), nullptr);

    // Only the second frequency differs, so the first formant shows what happens to width and
    // amplitude without a glide.
    EXPECT_TRUE(e.setFormantsGliding({filter(500.0, 90.0, 2.0), filter(1700.0, 120.0, 1.0)}));
    // Width and amplitude at once, the frequency not yet.
    EXPECT_EQ(e.formantList()[0].width, 90.0);
    EXPECT_EQ(e.formantList()[0].amplitude, 2.0);
    EXPECT_EQ(e.formantList()[1].frequency, 1500.0);

    const FloatVector* gains = e.advanceGlide(44100.0, 4096);
    ASSERT_NE(gains, nullptr);
    EXPECT_EQ(gains->size(), 4096u);
    // One block covers half the distance: 1500 + (1700 - 1500) / 2 = 1600. The second block lands
    // on the target.
    EXPECT_DOUBLE_EQ(e.formantList()[1].frequency, 1600.0);
    EXPECT_EQ(e.formantList()[0].frequency, 500.0);
    // The gains are those of the halfway formant: its peak bin sits near 1600 Hz.
    const int bin1600 = static_cast<int>(std::lround(1600.0 / e.binWidth));
    // Bin 149 lies about 4 Hz above the centre, so the moving formant gives roughly 0.999 there.
    // The first formant's tail adds about 0.013, and the sum stays within the tolerance. Stale
    // gains for 1500 Hz would be far lower.
    EXPECT_NEAR((*gains)[2 * bin1600], 1.0f, 0.03f);

    ASSERT_NE(e.advanceGlide(44100.0, 4096), nullptr);
    EXPECT_DOUBLE_EQ(e.formantList()[1].frequency, 1700.0);
    // A null result tells the caller that the gains have not changed and need not be taken over
    // again.
    EXPECT_EQ(e.advanceGlide(44100.0, 4096), nullptr);
    EXPECT_DOUBLE_EQ(e.formantList()[1].frequency, 1700.0);

    // The formants already stand at these values, so there is nothing left to glide to.
    EXPECT_FALSE(e.setFormantsGliding({filter(500.0, 90.0, 2.0), filter(1700.0, 120.0, 1.0)}));
}

TEST(FormantEstimator, DisablingAFilterWhileGlidingKeepsTheSurplusFormant)
{
    FormantEstimator e;
    e.setInitialFormants({filter(300.0, 50.0, 1.0), filter(800.0, 60.0, 1.0), filter(1200.0, 70.0, 1.0),
                          filter(2600.0, 80.0, 1.0)});
    // Enabled filters are paired with formants by position, not by nearness. Without 800 Hz the
    // list is 300, 1200, 2600, so the second formant glides from 800 to 1200, the third from 1200
    // to 2600, and the fourth has no partner.
    const FilterList changed{filter(300.0, 50.0, 1.0), filter(800.0, 60.0, 1.0, false), filter(1200.0, 70.0, 1.0),
                             filter(2600.0, 80.0, 1.0)};
    EXPECT_TRUE(e.setFormantsGliding(changed));
    // Two steps complete the glide; after one, the second formant would still be at 1000 Hz.
    e.advanceGlide(44100.0, 0);
    e.advanceGlide(44100.0, 0);
    const std::vector<Formant>& f = e.formantList();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_DOUBLE_EQ(f[0].frequency, 300.0);
    EXPECT_DOUBLE_EQ(f[1].frequency, 1200.0);
    EXPECT_EQ(f[1].width, 70.0);
    EXPECT_DOUBLE_EQ(f[2].frequency, 2600.0);
    EXPECT_EQ(f[2].width, 80.0);
    EXPECT_DOUBLE_EQ(f[3].frequency, 2600.0); // the old fourth formant stays
    EXPECT_EQ(f[3].width, 80.0);
}

TEST(FormantEstimator, FilterLevelsAreReadAtTheNearestBinWithinTheSpectrum)
{
    FormantEstimator e;
    e.setModelType(0);
    e.prepare(8192.0, 4096); // 2 Hz bins, so that half a bin is exact
    e.setInitialFormants({filter(700.0, 100.0, 1.0), filter(2200.0, 150.0, 1.0)});
    // The last four probe the index rule: -50 Hz is held at bin 0 and 30000 Hz at the last bin,
    // 10.8 Hz is 5.4 bins and goes to 5, and 11 Hz is exactly 5.5 bins and rounds up to 6.
    FilterList filters{filter(700.0, 100.0, 1.0), filter(2200.0, 150.0, 1.0, false), filter(-50.0, 50.0, 1.0),
                       filter(30000.0, 50.0, 1.0), filter(10.8, 50.0, 1.0), filter(11.0, 50.0, 1.0)};
    e.updateFilterIntensities(filters);
    const FloatVector& db = e.modelResponseDb();
    EXPECT_EQ(filters[0].intensity, db[std::lround(700.0 * e.binsPerHz)]);
    EXPECT_EQ(filters[1].intensity, db[std::lround(2200.0 * e.binsPerHz)]); // disabled filters too
    EXPECT_EQ(filters[2].intensity, db[0]);
    EXPECT_EQ(filters[3].intensity, db[2047]);
    EXPECT_EQ(filters[4].intensity, db[5]);
    EXPECT_EQ(filters[5].intensity, db[6]);
    // The loudest bin of the dB curve is 0, and it lies at or close to one of the two formants.
    EXPECT_NEAR(std::max(filters[0].intensity, filters[1].intensity), 0.0, 0.5);
}

TEST(FormantEstimator, LevelsOfAnUnknownModelKindLeaveFiltersAsTheyAre)
{
    FormantEstimator e;
    e.setModelType(9);
    e.prepare(44100.0);
    e.setInitialFormants({filter(700.0, 100.0, 1.0)});
    FilterList filters{filter(700.0, 100.0, 1.0)};
    // A level set beforehand, so that any write by the call would be noticed.
    filters[0].intensity = -12.0;
    e.updateFilterIntensities(filters);
    EXPECT_EQ(filters[0].intensity, -12.0);
    // Its gains pass the sound unchanged.
    const FloatVector& gains = e.gainsFor(44100.0, 0);
    // A size of 0 again means the size chosen from the rate, here 4096 values for 2048 bins.
    ASSERT_EQ(gains.size(), 4096u);
    EXPECT_TRUE(std::all_of(gains.begin(), gains.end(), [](float g) { return g == 1.0f; }));
}

TEST(FormantEstimator, WrittenFiltersCarryTheFormantsAndTheirLevels)
{
    FormantEstimator e;
    e.setModelType(0);
    e.prepare(44100.0);
    e.setInitialFormants({filter(600.0, 90.0, 1.0), filter(1100.0, 100.0, 1.0, false), filter(2400.0, 120.0, 1.0)});
    FilterSet node;
    // Starts at a nonzero value so that the reset to 0 by writeFilters can be seen.
    node.lipDiameter = 2.0;
    e.writeFilters(node);
    // The filters are built from the formants, so the disabled one at 1100 Hz is gone and 2400 Hz
    // moves up to index 1.
    ASSERT_EQ(node.filters.size(), 2u);
    EXPECT_EQ(node.filters[1].frequency, 2400.0);
    EXPECT_TRUE(node.filters[1].enabled);
    // These levels are not relative to the loudest bin, where 0 would be the ceiling: 600 / 90 is
    // already about 16.5 dB.
    EXPECT_GT(node.filters[0].intensity, 10.0); // a Fant peak of 600 Hz and 90 Hz stands well above 0 dB
    EXPECT_EQ(node.lipDiameter, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Candidate search

TEST(FormantPeakPicker, DerivativesFollowTheRuleForEachLength)
{
    // Cubic p(x) = x^3 - 2x^2 + 3x + 1 at x = i h: the one-sided ends are exact for cubics, the
    // central interior exact up to h^2 p''' / 6 = h^2.
    const double h = 0.5;
    auto p = [](double x) { return x * x * x - 2 * x * x + 3 * x + 1; };
    auto dp = [](double x) { return 3 * x * x - 4 * x + 3; };
    for (int n : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(n);
        // The -99 exposes any element the function does not write.
        std::vector<float> v(n), d(n, -99.0f);
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<float>(p(i * h));
        FormantPeakPicker::differentiate(v.data(), n, h, d.data());
        // A single value has no slope, and the result for it is 0.
        if (n == 1) {
            EXPECT_EQ(d[0], 0.0f);
            continue;
        }
        // Below five values the ends are plain two-point differences; from five on they use more
        // points and match the cubic's true slope.
        if (n < 5) {
            EXPECT_FLOAT_EQ(d[0], static_cast<float>((v[1] - v[0]) / h));
            EXPECT_FLOAT_EQ(d[n - 1], static_cast<float>((v[n - 1] - v[n - 2]) / h));
        } else {
            EXPECT_NEAR(d[0], dp(0.0), 1e-4);
            EXPECT_NEAR(d[n - 1], dp((n - 1) * h), 1e-4);
        }
        // The central difference is off by exactly h * h for this cubic. At i = 1 it gives (p(1) -
        // p(0)) / 1 = 2, while the true slope at 0.5 is 1.75, and 1.75 + 0.25 = 2.
        for (int i = 1; i < n - 1; ++i)
            EXPECT_NEAR(d[i], dp(i * h) + h * h, 1e-4) << i;
    }
}

TEST(FormantPeakPicker, CurvatureMinimumIgnoresTheRunsOuterValuesUnlessTheyAreTheCrossing)
{
    //                     0     1     2     3     4     5     6     7     8
    const float c[] = {0.5f, -9.0f, -1.0f, -2.0f, -1.0f, -8.0f, 0.0f, -3.0f, -4.0f};
    struct Case
    {
        int i;
        int expected;
    };
    // Starting at 3, the candidates are the values at 2, 3 and 4, so -2 at index 3 wins although
    // -9 and -8 at the run's ends are lower.
    const Case cases[] = {
        {3, 3},  // the run 1..5: its ends (-9 at 1, -8 at 5) are not taken
        {2, 3},  //
        {1, 1},  // the crossing is the run's first value itself
        {5, 5},  // ... or its last
        {0, -1}, // not negative
        {6, -1}, // zero is not negative
        {7, 7},  // a run reaching the array's end: its last value is never reached from 7
        {8, 8},  //
        {-1, -1}, {9, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FormantPeakPicker::curvatureMinimumAround(c, 9, k.i), k.expected) << "around " << k.i;
    const float single[] = {-1.0f};
    // An array of one value yields no minimum even though that value is negative.
    EXPECT_EQ(FormantPeakPicker::curvatureMinimumAround(single, 1, 0), -1);
}

TEST(FormantPeakPicker, AllMinimaReportClosedRunsOnly)
{
    const float c[] = {-1.0f, -3.0f, 0.0f, 2.0f, -5.0f, -5.0f, -1.0f, 1.0f, -7.0f, -2.0f};
    // The run at 0 and 1 is closed by the zero at 2 and gives 1. The run from 4 to 6 has two equal
    // minima and gives the first. The run starting at 8 reaches the end of the array without a
    // crossing and is left out.
    EXPECT_EQ(FormantPeakPicker::allCurvatureMinima(c, 10), (std::vector<int32_t>{1, 4}));
}

// A spectrum in dB of Lorentzian formants over 2048 bins of 44.1 kHz (linear amplitudes).
std::vector<float> lorentzSpectrumDb(const std::vector<Formant>& formants, double binWidth, double floor = 1e-3)
{
    std::vector<float> db(2048);
    for (int i = 0; i < 2048; ++i) {
        // The floor keeps the logarithm finite and the spectrum at or above -60 dB far from any
        // formant.
        double sum = floor;
        for (const Formant& p : formants) {
            // One width away from the centre x is 1 and the amplitude has halved, so the width is
            // measured from the centre to one side.
            const double x = (i * binWidth - p.frequency) / p.width;
            sum += p.amplitude / (x * x + 1.0);
        }
        db[i] = static_cast<float>(20.0 * std::log10(sum));
    }
    return db;
}

// Bundles an estimator prepared for 2048 bins, the length the synthetic spectra have, with the
// text its last run printed. The tests read that text to tell whether the solver ran.
struct Estimation
{
    FormantEstimator estimator;
    std::string printed;

    Estimation() { estimator.prepare(44100.0); }
    void run(const std::vector<float>& db, bool shoulders, int maxCount)
    {
        // The capture encloses just the estimate call and has to be ended before another one
        // starts, so each run replaces the printed text.
        testing::internal::CaptureStdout();
        estimator.estimate(db.data(), static_cast<int>(db.size()), shoulders, maxCount);
        printed = testing::internal::GetCapturedStdout();
    }
};

TEST(FormantEstimation, ThreeFormantsAreFoundWithinABinAndFittedInBounds)
{
    Estimation s;
    const double bw = s.estimator.binWidth;
    // Centres between bins, so "within a bin" is a real tolerance.
    const std::vector<Formant> truth{{603.3, 70.0, 1.0}, {1487.1, 110.0, 0.45}, {2519.6, 150.0, 0.2}};
    s.run(lorentzSpectrumDb(truth, bw), false, 16);
    const std::vector<Formant>& found = s.estimator.formantList();
    ASSERT_EQ(found.size(), 3u) << s.printed;
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        // Frequencies come from the peak's bin, so the best possible result can still be half a
        // bin off; the tolerance is one whole bin.
        EXPECT_LE(std::abs(found[j].frequency - truth[j].frequency), bw);
        // A found frequency is a bin frequency, not interpolated.
        EXPECT_NEAR(std::fmod(found[j].frequency / bw, 1.0), 0.0, 1e-9);
        EXPECT_GE(found[j].width, 10.0);
        EXPECT_LE(found[j].width, 500.0);
        // The width is fitted and not read off a bin, hence a tolerance in proportion to the true
        // value.
        EXPECT_NEAR(found[j].width, truth[j].width, 0.25 * truth[j].width);
        EXPECT_GE(found[j].amplitude, 1e-5);
        EXPECT_LE(found[j].amplitude, 50.0);
    }
    // The strongest formant's amplitude is near 1 after the targets' normalisation.
    EXPECT_NEAR(found[0].amplitude, 1.0, 0.2);
    EXPECT_NE(s.printed.find("Ceres optimization summary:"), std::string::npos);
}

TEST(FormantEstimation, OnlyTheLowestPeaksUpToTheMaximumAreKept)
{
    Estimation s;
    std::vector<Formant> truth;
    // The centres run from 400 to 17500 Hz, below half the rate, with equal widths and amplitudes,
    // so position alone decides which are kept. The sixteenth and last one expected lies at 13900
    // Hz.
    for (int k = 0; k < 20; ++k)
        truth.push_back({400.0 + 900.0 * k, 60.0, 1.0});
    s.run(lorentzSpectrumDb(truth, s.estimator.binWidth), false, 16);
    const std::vector<Formant>& found = s.estimator.formantList();
    ASSERT_EQ(found.size(), 16u);
    for (std::size_t j = 0; j < 16; ++j)
        EXPECT_LE(std::abs(found[j].frequency - truth[j].frequency), s.estimator.binWidth) << j;
}

TEST(FormantEstimation, ShouldersCountOnlyWhenAskedFor)
{
    Estimation s;
    const double bw = s.estimator.binWidth;
    // A weak, wide formant on the flank of a strong one bends the envelope without a peak.
    const std::vector<Formant> truth{{1000.0, 60.0, 1.0}, {1150.0, 150.0, 0.3}};
    const std::vector<float> db = lorentzSpectrumDb(truth, bw);
    // The picker is run on its own first to learn the exact shoulder bin, which the estimator's
    // result is compared with further down.
    FormantPeakPicker picker(s.estimator);
    picker.findCandidates(db.data(), static_cast<int>(db.size()));
    ASSERT_EQ(picker.peaks.size(), 1u);
    ASSERT_EQ(picker.shoulders.size(), 1u);
    const double shoulder = picker.shoulders[0] * bw;
    EXPECT_GT(shoulder, 1100.0);
    EXPECT_LT(shoulder, 1250.0);

    s.run(db, false, 16);
    // The shoulder was found above, yet it stays out of the list while the flag is off.
    ASSERT_EQ(s.estimator.formantList().size(), 1u);
    // The flank formant pulls the envelope's peak a little upwards.
    const double peak = s.estimator.formantList()[0].frequency;
    EXPECT_LE(std::abs(peak - 1000.0), 2 * bw);
    s.run(db, true, 16);
    const std::vector<Formant>& found = s.estimator.formantList();
    ASSERT_EQ(found.size(), 2u);
    // Adding the shoulder leaves the peak's frequency as it was, since the fit does not move the
    // candidates' frequencies; the list runs from low to high.
    EXPECT_DOUBLE_EQ(found[0].frequency, peak);
    EXPECT_DOUBLE_EQ(found[1].frequency, shoulder);
    // With the maximum reached by the peaks, no shoulder is added.
    s.run(db, true, 1);
    EXPECT_EQ(s.estimator.formantList().size(), 1u);
}

TEST(FormantEstimation, NoCandidatesLeaveTheListEmptyWithoutRunningTheSolver)
{
    Estimation s;
    // Starts with a formant in the list, so an empty list afterwards shows that the estimate
    // cleared it.
    s.estimator.setInitialFormants({filter(500.0, 80.0, 1.0)});
    // A flat spectrum has neither peaks nor bends, so even with shoulders allowed there is nothing
    // to fit.
    s.run(std::vector<float>(2048, -20.0f), true, 16);
    EXPECT_TRUE(s.estimator.formantList().empty());
    EXPECT_EQ(s.printed, "");
}

TEST(FormantEstimation, ASpectrumOfAnotherLengthChangesNothing)
{
    Estimation s;
    s.estimator.setInitialFormants({filter(500.0, 80.0, 1.0)});
    const std::vector<Formant> truth{{603.3, 70.0, 1.0}};
    std::vector<float> db = lorentzSpectrumDb(truth, s.estimator.binWidth);
    // One value short of the 2048 bins is enough for the estimate to be refused before it touches
    // the list or the solver.
    db.pop_back();
    s.run(db, false, 16);
    ASSERT_EQ(s.estimator.formantList().size(), 1u);
    EXPECT_EQ(s.estimator.formantList()[0].frequency, 500.0);
    EXPECT_EQ(s.printed, "");
}


// RMS of the steady middle of a sine filtered through the spectral filter.
double filteredLevel(SpectralFilter& filter, double frequency)
{
    // Lengths are counted in transform blocks: the sine lasts 16 and the level is taken from block
    // 4 up to 12, which keeps the onset and the end of the signal out of the measurement.
    const int n = 16 * filter.fftLength;
    std::vector<float> in(n), out(n, 0.0f);
    for (int i = 0; i < n; ++i)
        in[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / filter.samplingRate));
    filter.filterBuffer(in.data(), out.data(), n, true);
    double sum = 0.0;
    const int from = 4 * filter.fftLength;
    const int to = 12 * filter.fftLength;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(out[i]) * out[i];
    return std::sqrt(sum / (to - from));
}

TEST(FormantEstimator, TheSpectralFilterTakesTheGainsAndShapesTheSound)
{
    SpectralFilter spectral(44100, 4096);
    FormantEstimator e;
    e.setModelType(3);
    e.setInitialFormants({filter(1000.0, 100.0, 1.0)});
    e.applyToFilter(spectral);
    ASSERT_EQ(spectral.mask.size(), 4096u);
    // The mask has to equal the gains element by element, including the doubled layout of two
    // values per bin.
    EXPECT_TRUE(std::equal(spectral.mask.begin(), spectral.mask.end(), e.gains().begin()));
    const double atFormant = filteredLevel(spectral, 1000.0);
    const double away = filteredLevel(spectral, 3000.0);
    // A unit sine has an RMS of sqrt(0.5), so this level means a gain of about 1 at the formant's
    // centre.
    EXPECT_NEAR(atFormant, std::sqrt(0.5), 0.05);
    // The Lorentzian 2000 Hz (20 widths) away: 1 / 401.
    EXPECT_NEAR(away / atFormant, 1.0 / 401.0, 0.5 / 401.0);

    // A glide moves the filter's gains with the formant.
    e.setFormantsGliding({filter(3000.0, 100.0, 1.0)});
    // Both steps are needed: the first brings the formant to 2000 Hz, where a sine at 3000 Hz
    // would still lie 10 widths away and pass at about 1 / 101.
    e.advanceGlide(spectral);
    e.advanceGlide(spectral);
    EXPECT_NEAR(filteredLevel(spectral, 3000.0), std::sqrt(0.5), 0.05);
}

} // namespace formantEstimatorTest
