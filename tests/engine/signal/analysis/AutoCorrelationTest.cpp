// The FFT autocorrelation against the direct sum, in both precisions.

#include "AnalysisTestSignals.h"

#include "engine/signal/analysis/AutoCorrelation.h"

#include <gtest/gtest.h>

#include <memory>

namespace autoCorrelationTest {

using namespace analysisTestSignals;

// Reference result: lag j sums x[i] * x[i + j] over the pairs that lie inside the input, without
// wrapping round or normalising. {1, 2, 3} gives {14, 8, 3}. The products are formed in double, so
// the reference adds hardly any rounding of its own.
std::vector<double> directAutocorrelation(const std::vector<float>& x)
{
    const size_t m = x.size();
    std::vector<double> r(m, 0.0);
    for (size_t j = 0; j < m; ++j)
        for (size_t i = 0; i + j < m; ++i)
            r[j] += static_cast<double>(x[i]) * x[i + j];
    return r;
}

// Kinds 0 and 2 give the single-precision FFT class and kind 1 the other one; a kind outside 0 to
// 2 gives null, so callers have to check before use.
TEST(AutoCorrelation, FactoryMakesTheKindsOfTheTable)
{
    for (int kind : {0, 2}) {
        std::unique_ptr<AutoCorrelation> a(createAutoCorrelation(kind));
        ASSERT_TRUE(dynamic_cast<AutoCorrelationFFT_s*>(a.get())) << kind;
    }
    std::unique_ptr<AutoCorrelation> d(createAutoCorrelation(1));
    ASSERT_TRUE(dynamic_cast<AutoCorrelationIpp*>(d.get()));
    EXPECT_EQ(createAutoCorrelation(3), nullptr);
    EXPECT_EQ(createAutoCorrelation(-1), nullptr);
}

// Ones, silence, an impulse, a sinusoid and noise, each against the direct sum, for both kinds.
TEST(AutoCorrelation, MatchesTheDirectSumForBothPrecisions)
{
    const int order = 9; // 256 lags
    const int m = 256;
    std::vector<std::vector<float>> inputs;
    // Ones give 256 - j at lag j. A correlation that wrapped round would give 256 at every lag, so
    // this input exposes missing zero padding.
    inputs.emplace_back(m, 1.0f);
    inputs.emplace_back(m, 0.0f);
    std::vector<float> impulse(m, 0.0f);
    // The impulse leaves 1 at lag 0 and 0 at every other lag.
    impulse[0] = 1.0f;
    inputs.push_back(impulse);
    inputs.push_back(cosine(44100.0 / 20.0, 44100.0, m, 0.7)); // period 20 samples
    inputs.push_back(whiteNoise(m, 0.3, 5u));

    for (int kind : {0, 1}) {
        std::unique_ptr<AutoCorrelation> engine(createAutoCorrelation(kind));
        ASSERT_EQ(engine->init(order), m);
        ASSERT_EQ(engine->lagCount(), m);
        for (size_t c = 0; c < inputs.size(); ++c) {
            const auto expected = directAutocorrelation(inputs[c]);
            std::vector<double> got(m);
            double energy = 0.0;
            if (kind == 0) {
                // One extra element holds a marker value that must survive, which shows that
                // compute writes no more than m lags.
                std::vector<float> out(m + 1, -7.0f);
                energy = engine->compute(inputs[c].data(), out.data());
                EXPECT_EQ(out[m], -7.0f) << "wrote past the lags";
                for (int j = 0; j < m; ++j)
                    got[j] = out[j];
            } else {
                // Kind 1 is driven through the double overload, so the float input is widened
                // first; this loses nothing.
                std::vector<double> in(inputs[c].begin(), inputs[c].end());
                energy = engine->compute(in.data(), got.data());
            }
            // Allows about 0.05 in single and 2.6e-7 in double precision, against a largest
            // expected value of 256 for the ones.
            const double tolerance = kind == 0 ? 2e-4 * m : 1e-9 * m;
            // The return value of compute is the energy, the same sum as lag 0.
            EXPECT_NEAR(energy, expected[0], tolerance) << "kind " << kind << " input " << c;
            for (int j = 0; j < m; ++j)
                ASSERT_NEAR(got[j], expected[j], tolerance) << "kind " << kind << " input " << c << " lag " << j;
        }
    }
}

// The way back from the power spectrum folds it to half the length: every order from the
// smallest (two points, one lag) up, in both precisions, against the direct sum of noise.
TEST(AutoCorrelation, EveryOrderMatchesTheDirectSum)
{
    for (int order = 1; order <= 13; ++order) {
        for (int kind : {0, 1}) {
            std::unique_ptr<AutoCorrelation> engine(createAutoCorrelation(kind));
            const int m = engine->init(order);
            // An order stands for 2^order transform points and half as many lags: order 1 gives 1
            // lag, order 13 gives 4096.
            ASSERT_EQ(m, 1 << (order - 1));
            // Seeding with the order gives both kinds the same noise.
            const auto x = whiteNoise(m, 0.5, static_cast<std::uint32_t>(order));
            const auto expected = directAutocorrelation(x);
            std::vector<double> got(static_cast<size_t>(m));
            if (kind == 0) {
                std::vector<float> out(static_cast<size_t>(m));
                engine->compute(x.data(), out.data());
                std::copy(out.begin(), out.end(), got.begin());
            } else {
                std::vector<double> in(x.begin(), x.end());
                engine->compute(in.data(), got.data());
            }
            // The error grows with the energy at lag 0, so the tolerance follows it; the added 1
            // keeps it from vanishing when a short input has little energy.
            const double tolerance = (kind == 0 ? 1e-5 : 1e-12) * (1.0 + expected[0]);
            for (int j = 0; j < m; ++j)
                ASSERT_NEAR(got[static_cast<size_t>(j)], expected[static_cast<size_t>(j)], tolerance)
                    << "order " << order << " kind " << kind << " lag " << j;
        }
    }
}

TEST(AutoCorrelation, SinusoidHasMaximaAtMultiplesOfItsPeriod)
{
    std::unique_ptr<AutoCorrelation> engine(createAutoCorrelation(0));
    // Order 11 gives 1024 lags.
    const int m = engine->init(11);
    const int period = 50;
    const auto x = cosine(44100.0 / period, 44100.0, m, 1.0);
    std::vector<float> r(m);
    engine->compute(x.data(), r.data());
    // Fewer samples overlap as the lag grows, so the peaks shrink and lean towards shorter lags.
    // Up to m / 2 at least half the samples still overlap and the lean stays well below one lag:
    // near lag 500 the value is about 262, against about 260 at lag 499.
    for (int j = period; j < m / 2; j += period) {
        EXPECT_GT(r[j], r[j - 1]) << j;
        EXPECT_GT(r[j], r[j + 1]) << j;
    }
}

// The precision an implementation does not support answers 0 and leaves the output alone.
TEST(AutoCorrelation, UnsupportedPrecisionWritesNothing)
{
    std::unique_ptr<AutoCorrelation> single(createAutoCorrelation(0));
    // Order 4 gives 8 lags, the length of the buffers below.
    single->init(4);
    std::vector<double> in(8, 1.0);
    // Prefilled with 3 so that a write, even of zeros, would show.
    std::vector<double> out(8, 3.0);
    EXPECT_EQ(single->compute(in.data(), out.data()), 0.0);
    EXPECT_EQ(out, std::vector<double>(8, 3.0));

    // The same check the other way round: the double-precision kind is handed float buffers.
    std::unique_ptr<AutoCorrelation> dbl(createAutoCorrelation(1));
    dbl->init(4);
    std::vector<float> inF(8, 1.0f);
    std::vector<float> outF(8, 3.0f);
    EXPECT_EQ(dbl->compute(inF.data(), outF.data()), 0.0f);
    EXPECT_EQ(outF, std::vector<float>(8, 3.0f));
}

} // namespace autoCorrelationTest
