// Formant models against closed forms computed here in double precision, writing filters with
// their levels, and the least-squares fit on spectra made from known formants.

#include "engine/signal/formant/FormantFunctions.h"
#include "options/ResonanceNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace formantModelsTest {

using FormantFunctions::makeFormantModel;

constexpr float kRate = 44100.0f;
constexpr double kPi = std::numbers::pi;

// At f = 0 both roots become sqrt(F*F + q), so the quotient is 1; at f = F the second root shrinks
// to W / 2, which sets the height of the peak. There is no amplitude argument.
double fantReference(double F, double W, double f)
{
    const double q = W * W / 4.0;
    return (F * F + q) / (std::sqrt((F + f) * (F + f) + q) * std::sqrt((f - F) * (f - F) + q));
}

// A resonance with pole radius r and pole angle 2*pi*F/fs. Only the difference from 1 is scaled by
// A, so A = 0 gives a flat 1 and A = 1 gives the plain resonance.
double cosineReference(double F, double W, double A, double fs, double f)
{
    const double r = std::exp(-kPi * W / fs);
    const double c = std::cos(2.0 * kPi * f / fs - 2.0 * kPi * F / fs);
    return (1.0 / (1.0 - 2.0 * r * c + r * r) - 1.0) * A + 1.0;
}

// Numerator and denominator agree at f = 0, so the value is 1 there. A is an exponent on the
// magnitude, which scales the level in decibels: with A = 2 a peak of 10 dB becomes one of 20 dB.
double complexReference(double F, double W, double A, double fs, double f)
{
    const double w = 2.0 * kPi * f / fs;
    const double w0 = 2.0 * kPi * F / fs;
    const double beta = kPi * W / fs;
    const std::complex<double> h = std::complex<double>(w0 * w0, -w * beta) /
                                   std::complex<double>(w0 * w0 - w * w, -w * beta);
    return std::pow(std::abs(h), A);
}

// A is the height at f = F and W the distance at which it has halved: at f = F + W, x is 1 and the
// result A / 2. W is therefore half of the full width at half height.
double lorentzReference(double F, double W, double A, double f)
{
    const double x = (f - F) / W;
    return A / (x * x + 1.0);
}

// EXPECT_EQ is used because the ASSERT macros return without a value and can't stand in a function
// that returns double. An empty result becomes NaN, which compares equal to nothing, so the
// caller's check fails too.
double modelAt(const FormantFunctions::FormantArrayBase& model, float f)
{
    FloatVector in{f};
    FloatVector out;
    model.evaluate(in, out);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? std::nan("") : out[0];
}

TEST(FormantModels, FantValueIsOneAtZeroAndMatchesTheReferenceAtItsPeak)
{
    auto model = makeFormantModel(0, kRate);
    ASSERT_TRUE(model);
    // The amplitude 7 appears in none of the expected values: this kind has to ignore it.
    model->setFormants({{500.0, 100.0, 7.0}});
    EXPECT_NEAR(modelAt(*model, 0.0f), 1.0, 1e-6);
    // 252500 / (sqrt(1002500) * 50)
    EXPECT_NEAR(modelAt(*model, 500.0f), 252500.0 / (std::sqrt(1002500.0) * 50.0), 1e-4);
    EXPECT_NEAR(modelAt(*model, 500.0f), 5.0437, 1e-4);
}

// Every model against its closed form, for two formants folded together.
TEST(FormantModels, EachKindFoldsItsFormantsAsItsClosedFormSays)
{
    const std::vector<Formant> formants{{600.0, 90.0, 1.5}, {1800.0, 160.0, 0.6}};
    struct Case
    {
        int kind;
        double (*reference)(const Formant&, double f);
        // Chooses how the formants combine and with it the starting value: 1 for a product, 0 for
        // a sum, since a product begun at 0 would stay 0.
        bool product;
        double tolerance; // relative; the cosine factor is computed in floats near its pole
    };
    const Case cases[] = {
        {0, [](const Formant& p, double f) { return fantReference(p.frequency, p.width, f); }, true, 1e-4},
        {1, [](const Formant& p, double f) { return complexReference(p.frequency, p.width, p.amplitude, kRate, f); },
         true, 1e-4},
        {2, [](const Formant& p, double f) { return cosineReference(p.frequency, p.width, p.amplitude, kRate, f); },
         true, 1e-3},
        {3, [](const Formant& p, double f) { return lorentzReference(p.frequency, p.width, p.amplitude, f); }, false, 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto model = makeFormantModel(c.kind, kRate);
        ASSERT_TRUE(model);
        model->setFormants(formants);
        EXPECT_EQ(model->size(), 2u);
        for (double f : {0.0, 120.0, 600.0, 1111.0, 1800.0, 5000.0, 20000.0}) {
            double expected = c.product ? 1.0 : 0.0;
            for (const Formant& p : formants)
                expected = c.product ? expected * c.reference(p, f) : expected + c.reference(p, f);
            // The tolerance is relative for values above 1 and absolute below: an expected 5 under
            // 1e-4 allows 5e-4, while a Lorentzian tail of 0.001 still allows 1e-4.
            EXPECT_NEAR(modelAt(*model, static_cast<float>(f)), expected, c.tolerance * std::max(1.0, std::abs(expected)))
                << "at " << f << " Hz";
        }
    }
}

// With no formants nothing is folded, so the start value itself comes out: 1 for the three
// products, 0 for the sum of kind 3. The comparison is exact, without a tolerance.
TEST(FormantModels, EmptyModelsAreTheirNeutralValueAndUnknownKindsMakeNone)
{
    for (int kind = 0; kind <= 3; ++kind) {
        auto model = makeFormantModel(kind, kRate);
        ASSERT_TRUE(model);
        model->setFormants({});
        for (float f : {0.0f, 440.0f, 15000.0f})
            EXPECT_EQ(modelAt(*model, f), kind == 3 ? 0.0 : 1.0) << "kind " << kind;
    }
    EXPECT_FALSE(makeFormantModel(4, kRate));
    EXPECT_FALSE(makeFormantModel(-1, kRate));
}

TEST(FormantModels, CosineAmplitudeScalesTheResonanceExcess)
{
    auto model = makeFormantModel(2, kRate);
    for (double f : {0.0, 700.0, 1000.0, 3000.0}) {
        // One model is reused throughout, so setFormants has to replace the earlier set. If it
        // appended, the amplitude 1 formant of the previous frequency would still multiply the
        // result here.
        model->setFormants({{1000.0, 120.0, 0.0}});
        EXPECT_NEAR(modelAt(*model, static_cast<float>(f)), 1.0, 1e-6);
        model->setFormants({{1000.0, 120.0, 1.0}});
        const double r = std::exp(-kPi * 120.0 / kRate);
        const double c = std::cos(2.0 * kPi * (f - 1000.0) / kRate);
        // The tolerance grows with the value itself. At the 1000 Hz peak r is about 0.9915, the
        // resonance about 13800 and the allowed error about 28.
        EXPECT_NEAR(modelAt(*model, static_cast<float>(f)), 1.0 / (1.0 - 2.0 * r * c + r * r),
                    2e-3 / (1.0 - 2.0 * r * c + r * r) + 1e-5);
    }
}

TEST(FormantModels, BinsAreEvaluatedAtMultiplesOfTheBinWidth)
{
    auto model = makeFormantModel(3, kRate);
    model->setFormants({{1000.0, 80.0, 2.0}});
    FFTPointsBase points;
    points.setSize(kRate, 4096);
    FloatVector out;
    model->evaluateBins(points, out);
    ASSERT_EQ(out.size(), 2048u);
    // Bins are 44100 / 4096, about 10.77 Hz wide. Bin 93 lies at about 1001.3 Hz, next to the
    // peak, and 2047 is the last of the 2048, so a shift by one bin would show.
    for (int i : {0, 1, 93, 2047})
        EXPECT_NEAR(out[i], lorentzReference(1000.0, 80.0, 2.0, i * points.binWidth), 1e-5);
}

TEST(FormantModels, WrittenFiltersAreEnabledAndCarryTheWholeModelsLevel)
{
    const std::vector<Formant> formants{{500.0, 60.0, 1.0}, {1500.0, 100.0, 1.0}, {2500.0, 140.0, 1.0}};
    auto model = makeFormantModel(0, kRate);
    model->setFormants(formants);
    FilterSet node;
    // The node starts with more filters than formants, a stale frequency and a lip diameter, so
    // the checks below can tell whether writing shrinks the list, overwrites its entries and
    // clears the diameter.
    node.filters.resize(5);
    node.filters[0].frequency = 99.0;
    node.lipDiameter = 3.5;
    model->writeFilterParams(formants, node);
    ASSERT_EQ(node.filters.size(), 3u);
    EXPECT_EQ(node.lipDiameter, 0.0);
    for (std::size_t i = 0; i < formants.size(); ++i) {
        const Options::FilterParam& filter = node.filters[i];
        EXPECT_TRUE(filter.enabled);
        EXPECT_EQ(filter.frequency, formants[i].frequency);
        EXPECT_EQ(filter.bandwidth, formants[i].width);
        EXPECT_EQ(filter.gain, formants[i].amplitude);
        double all = 1.0;
        for (const Formant& p : formants)
            all *= fantReference(p.frequency, p.width, formants[i].frequency);
        EXPECT_NEAR(filter.intensity, 20.0 * std::log10(all), 1e-3);
        // The other formants contribute: the level differs from the formant's own peak alone.
        EXPECT_GT(std::abs(filter.intensity - 20.0 * std::log10(fantReference(formants[i].frequency,
                                                                               formants[i].width,
                                                                               formants[i].frequency))),
                  0.1);
    }
}

// Targets made from a Lorentzian sum over 2048 bins of 44.1 kHz.
struct FitInput
{
    FloatVector frequencies;
    FloatVector targets;
};

FitInput lorentzTargets(const std::vector<Formant>& truth)
{
    FitInput in;
    const double binWidth = 44100.0 / 4096.0;
    for (int i = 0; i < 2048; ++i) {
        const double f = i == 0 ? 1e-6 : i * binWidth;
        double sum = 0.0;
        for (const Formant& p : truth)
            sum += lorentzReference(p.frequency, p.width, p.amplitude, f);
        in.frequencies.push_back(static_cast<float>(f));
        in.targets.push_back(static_cast<float>(sum));
    }
    return in;
}

TEST(FormantFit, RecoversWidthsAndAmplitudesOfAKnownLorentzianSum)
{
    const std::vector<Formant> truth{{500.0, 60.0, 1.0}, {1500.0, 110.0, 0.5}, {2500.0, 160.0, 0.25}};
    const FitInput in = lorentzTargets(truth);
    std::vector<Formant> fitted;
    // Centres start at the truth and are expected back unchanged; only width and amplitude begin
    // wrong, at 100 and 12 for every formant.
    for (const Formant& p : truth)
        fitted.push_back({p.frequency, 100.0, 12.0});
    testing::internal::CaptureStdout();
    FormantFunctions::fitFormants(fitted, in.frequencies, in.targets);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(fitted.size(), truth.size());
    for (std::size_t j = 0; j < truth.size(); ++j) {
        EXPECT_EQ(fitted[j].frequency, truth[j].frequency);
        EXPECT_NEAR(fitted[j].width, truth[j].width, 0.05 * truth[j].width) << j;
        EXPECT_NEAR(fitted[j].amplitude, truth[j].amplitude, 0.05 * truth[j].amplitude) << j;
    }
    // Heading and first row are matched as one string, which fixes the row format too: frequency
    // with two decimals, width and amplitude with four.
    EXPECT_NE(printed.find("\nFormant parameters BEFORE optimization:\n 0: F= 500.00 Hz, W=100.0000, A=12.0000\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Ceres optimization summary:\n"), std::string::npos);
    EXPECT_NE(printed.find("\nFormant parameters AFTER optimization:\n"), std::string::npos);
}

// Targets that want widths and amplitudes beyond the bounds, and starts outside them.
TEST(FormantFit, FittedValuesStayWithinTheirBounds)
{
    struct Case
    {
        Formant truth;
        Formant start;
    };
    const Case cases[] = {
        {{1000.0, 2000.0, 1.0}, {1000.0, 100.0, 12.0}}, // too wide
        {{1000.0, 2.0, 1.0}, {1000.0, 100.0, 12.0}},    // too narrow
        {{1000.0, 200.0, 400.0}, {1000.0, 100.0, 12.0}}, // too loud
        {{1000.0, 200.0, 1.0}, {1000.0, 0.0, -3.0}},    // start below the bounds
        {{1000.0, 200.0, 1.0}, {1000.0, 9000.0, 90.0}}, // start above them
    };
    for (const Case& c : cases) {
        const FitInput in = lorentzTargets({c.truth});
        std::vector<Formant> fitted{c.start};
        testing::internal::CaptureStdout();
        FormantFunctions::fitFormants(fitted, in.frequencies, in.targets);
        // The report is dropped, but the capture has to be ended: GoogleTest allows one at a time,
        // and the next round starts another.
        testing::internal::GetCapturedStdout();
        EXPECT_GE(fitted[0].width, FormantFunctions::kMinFitWidth);
        EXPECT_LE(fitted[0].width, FormantFunctions::kMaxFitWidth);
        EXPECT_GE(fitted[0].amplitude, FormantFunctions::kMinFitAmplitude);
        EXPECT_LE(fitted[0].amplitude, FormantFunctions::kMaxFitAmplitude);
    }
}

// An empty list has to return before the first heading is printed; the empty output shows that.
TEST(FormantFit, NoFormantsMeansNoProblemForTheSolver)
{
    const FitInput in = lorentzTargets({{1000.0, 100.0, 1.0}});
    std::vector<Formant> none;
    testing::internal::CaptureStdout();
    FormantFunctions::fitFormants(none, in.frequencies, in.targets);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(none.empty());
}

} // namespace formantModelsTest
