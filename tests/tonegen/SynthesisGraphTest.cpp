// The renderers of the synthesis graph, the step walker, the scratch pool, the spacing policies
// and the coherent noise they read.
#include "tonegen/CoherentNoise.h"
#include "tonegen/SoundGeneratorPolicies.h"

#include "options/FundamentalSequence.h"
#include "options/ModifierParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace SynthesisGraphTesting {

using namespace SoundGeneratorPolicies;

// Renders one block of n samples and returns it. The node keeps its phase or position between
// calls, so two calls in a row give consecutive blocks. The sentinel sits at index n, and resize
// drops it before the caller sees the data.
std::vector<double> rendered(SoundRenderer& node, uint32_t n)
{
    std::vector<double> block(n + 1, -777.0); // a sentinel after the block
    node.render(block.data(), n);
    EXPECT_EQ(block[n], -777.0) << "wrote past the block";
    block.resize(n);
    return block;
}

// A source without state: every sample is the same value, whatever was rendered before. The tests
// use it as cents, as an increment and as a plain factor, so the meaning comes from the node that
// reads it.
class ConstantCents : public SoundRenderer
{
public:
    ConstantCents(RenderBufferPool& pool, double value) : SoundRenderer(pool), value(value) {}
    void render(double* block, uint32_t n) override { std::fill(block, block + n, value); }
    double value;
};

TEST(SynthesisGraph, SineWavesFromTheirIncrements)
{
    RenderBufferPool pool;
    // Radians per sample: 441 / 44100 is 0.01 cycles, so one cycle takes 100 samples.
    const double increment = 2.0 * M_PI * 441.0 / 44100.0;
    // 0 cents scale the increment by 2^0 = 1, and the last node halves the finished sine, hence
    // the factor 0.5 in the expected values.
    GenerateSineWave cents(pool, increment, true, std::make_unique<ConstantCents>(pool, 0.0), nullptr,
                           std::make_unique<MultiplyConstant>(pool, 0.5));
    const std::vector<double> first = rendered(cents, 300);
    const std::vector<double> second = rendered(cents, 300);
    for (uint32_t i = 0; i < 300; ++i) {
        EXPECT_NEAR(first[i], 0.5 * std::sin(increment * i), 1e-9) << i;
        EXPECT_NEAR(second[i], 0.5 * std::sin(increment * (300 + i)), 1e-9) << i;
    }
    // Increments of 0 without cents: the phase stands still.
    GenerateSineWave frozen(pool, increment, false, std::make_unique<ConstantCents>(pool, 0.0), nullptr, nullptr);
    // The phase is in radians and is read before any increment is added, so all 64 samples must be
    // sin(1.0).
    frozen.phase = 1.0;
    for (double v : rendered(frozen, 64))
        EXPECT_DOUBLE_EQ(v, std::sin(1.0));
    // 1200 cents: an octave up.
    GenerateSineWave octave(pool, increment, true, std::make_unique<ConstantCents>(pool, 1200.0), nullptr, nullptr);
    const std::vector<double> up = rendered(octave, 100);
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_NEAR(up[i], std::sin(2.0 * increment * i), 1e-9);
}

TEST(SynthesisGraph, SimpleSineWavesIncludeTheToneTheKitRefuses)
{
    RenderBufferPool pool;
    // The rate here is in cycles per sample, not in radians as for GenerateSineWave. 1000 samples
    // are about 0.11 of a cycle, so the second block matches only if the phase carries over.
    GenerateSimpleSineWave sine(pool, 5.0 / 44100.0, 50.0);
    const std::vector<double> a = rendered(sine, 1000);
    const std::vector<double> b = rendered(sine, 1000);
    for (uint32_t i = 0; i < 1000; ++i) {
        EXPECT_NEAR(a[i], 50.0 * std::sin(2.0 * M_PI * 5.0 * i / 44100.0), 1e-9);
        EXPECT_NEAR(b[i], 50.0 * std::sin(2.0 * M_PI * 5.0 * (1000 + i) / 44100.0), 1e-9);
    }
    // 0 Hz and amplitude 0 (the modulation page allows both) render their constant and silence.
    GenerateSimpleSineWave still(pool, 0.0, 30.0);
    for (double v : rendered(still, 50))
        EXPECT_NEAR(v, 0.0, 1e-12);
    // Phase 0 is the peak of this wave, not its zero crossing: at 0 Hz it holds the full amplitude
    // of 30. The phase set at construction is the one that gives 0.
    still.phase = 0.0;
    for (double v : rendered(still, 50))
        EXPECT_DOUBLE_EQ(v, 30.0);
    GenerateSimpleSineWave silent(pool, 5.0 / 44100.0, 0.0);
    for (double v : rendered(silent, 50))
        EXPECT_EQ(v, 0.0);
}

TEST(SynthesisGraph, GradientsHoldTheirEndsAndReturnAsDescribed)
{
    RenderBufferPool pool;
    // The step is 10 / 5 = 2, so the end value falls on index 5, one past the five samples, and is
    // held from there. Splitting the run into 3 and 4 samples checks that the position survives
    // between blocks.
    ModifierLinearGradient line(pool, 0.0, 10.0, 5);
    EXPECT_EQ(rendered(line, 3), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(rendered(line, 4), (std::vector<double>{6, 8, 10, 10}));
    line.reset();
    EXPECT_EQ(rendered(line, 1), (std::vector<double>{0}));

    ModifierLinearGradientReturn back(pool, 0.0, 6.0, 7); // rises 3 samples, falls 4
    // The peak of 6 is at index 3 and the start value is back at index 6, the last of the seven
    // samples; after that it is held.
    EXPECT_EQ(rendered(back, 9), (std::vector<double>{0, 2, 4, 6, 4, 2, 0, 0, 0}));
    // One sample leaves no room to rise, so the start value is held and the peak is never reached.
    ModifierLinearGradientReturn none(pool, 1.0, 6.0, 1);
    EXPECT_EQ(rendered(none, 3), (std::vector<double>{1, 1, 1}));

    ModifierBellCurve2 bell(pool, 1.0, 3.0, 4, false);
    const std::vector<double> rise = rendered(bell, 6);
    EXPECT_DOUBLE_EQ(rise[0], 1.0);
    // As with the linear gradient, the end value belongs to index 4, the length; index 3 is still
    // on the curve below it.
    EXPECT_LT(rise[3], 3.0);
    EXPECT_GT(rise[3], rise[2]);
    EXPECT_EQ(rise[4], 3.0);
    // Five samples put the peak at index 2 and the return at index 4. That last curve point is
    // computed and needs a tolerance, while index 6 is the held start value and must be exact.
    ModifierBellCurve2 round(pool, 1.0, 3.0, 5, true);
    const std::vector<double> trip = rendered(round, 7);
    EXPECT_DOUBLE_EQ(trip[0], 1.0);
    EXPECT_DOUBLE_EQ(trip[2], 3.0);
    EXPECT_NEAR(trip[4], 1.0, 1e-12);
    EXPECT_EQ(trip[6], 1.0);
    // With a length of one only finite output is required, because a division by a zero span would
    // give NaN or infinity.
    ModifierBellCurve2 single(pool, 1.0, 3.0, 1, true);
    for (double v : rendered(single, 3))
        EXPECT_TRUE(std::isfinite(v));
}

TEST(SynthesisGraph, StepCursorWalksHoldsAndTransitions)
{
    FundamentalSequence sequence;
    sequence.buildEven(12, 0.0, 10.0, false, 1, 50.0); // two positions over 12 samples
    StepCursor cursor(&sequence);
    cursor.restart();
    std::vector<double> walk;
    // 16 steps over a 12-sample sequence: the last calls run past the end and must stay on the
    // final position.
    for (int i = 0; i < 16; ++i)
        walk.push_back(cursor.next());
    EXPECT_EQ(walk.front(), 0.0);
    EXPECT_EQ(walk.back(), 10.0);
    EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end()));
    const auto holds = std::count(walk.begin(), walk.end(), 0.0);
    EXPECT_EQ(holds, sequence.firstHold + 1); // the curve's first value is the position itself

    FundamentalSequence one;
    one.buildEven(100, 4.0, 4.0, false, 1, 20.0);
    StepCursor single(&one);
    single.restart();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(single.next(), 4.0);
    FundamentalSequence empty;
    StepCursor nothing(&empty);
    nothing.restart();
    // A sequence that was never built has no position to hold, so the cursor answers 0.
    EXPECT_EQ(nothing.next(), 0.0);
}

TEST(SynthesisGraph, SumsProductsAndCentsCombine)
{
    RenderBufferPool pool;
    RendererPtr slot;
    appendToSum(pool, slot, std::make_unique<ConstantCents>(pool, 100.0));
    EXPECT_EQ(rendered(*slot, 2), (std::vector<double>{100.0, 100.0})); // a sum of one is its node
    appendToSum(pool, slot, std::make_unique<ConstantCents>(pool, 500.0));
    appendToSum(pool, slot, std::make_unique<ConstantCents>(pool, 600.0));
    // From the second node on, the slot holds a SumCents in place of the single node: 100 + 500 +
    // 600 = 1200 cents.
    EXPECT_NE(dynamic_cast<SumCents*>(slot.get()), nullptr);
    EXPECT_EQ(rendered(*slot, 2), (std::vector<double>{1200.0, 1200.0}));

    // The sum moves into the new node, so slot must not be rendered after this. 1200 cents double
    // each value in place.
    AddCentsToValue octave(pool, std::move(slot));
    std::vector<double> values = {3.0, 5.0};
    octave.combine(values.data(), 2);
    EXPECT_NEAR(values[0], 6.0, 1e-12);
    EXPECT_NEAR(values[1], 10.0, 1e-12);

    RendererPtr product;
    // Both factors apply to the same value: 4 x 2 x 0.25 = 2.
    appendProduct(pool, product, std::make_unique<AddCentsToValue>(pool, std::make_unique<ConstantCents>(pool, 1200.0)));
    appendProduct(pool, product, std::make_unique<MultiplyVector>(pool, std::make_unique<ConstantCents>(pool, 0.25)));
    values = {4.0};
    product->combine(values.data(), 1);
    EXPECT_NEAR(values[0], 2.0, 1e-12);
    // Nested temporaries took one block per level; the pool reuses them afterwards.
    EXPECT_EQ(pool.blockCount(), 2u);
    // The value changes again here, but only the block count matters: a block not given back would
    // make the pool grow.
    product->combine(values.data(), 1);
    EXPECT_EQ(pool.blockCount(), 2u);
}

TEST(SynthesisGraph, ClickTracksPlaceBeatsBySamplePosition)
{
    RenderBufferPool pool;
    // pi / 4 and pi / 8 per sample, so the 8-sample accented click and the 16-sample plain click
    // each last exactly one cycle.
    const double accent = 2.0 * M_PI * 1000.0 / 8000.0;
    const double plain = 2.0 * M_PI * 500.0 / 8000.0;
    GenerateClickTrack whole(pool, accent, plain, 100.0, 8, 16, 3);
    std::vector<double> once(1000);
    whole.render(once.data(), 1000);
    GenerateClickTrack pieces(pool, accent, plain, 100.0, 8, 16, 3);
    std::vector<double> parts(1000);
    // 70 does not divide the 100-sample beat, so block borders fall inside beats; the one at 210
    // cuts the click that starts at 200. The last block has only 20 samples.
    for (uint32_t at = 0; at < 1000; at += 70)
        pieces.render(parts.data() + at, std::min<uint32_t>(70, 1000 - at));
    for (std::size_t i = 0; i < 1000; ++i)
        EXPECT_NEAR(parts[i], once[i], 1e-12) << i;
    // Beat 0 and 3 are accented (8 samples), the others plain (16); silence between the clicks.
    EXPECT_NEAR(once[1], std::sin(accent), 1e-12);
    EXPECT_EQ(once[8], 0.0);
    // The second sample of a click is checked because the first is sin(0) = 0 for either sound.
    EXPECT_NEAR(once[101], std::sin(plain), 1e-12);
    EXPECT_NEAR(once[115], std::sin(15 * plain), 1e-12);
    EXPECT_NEAR(once[301], std::sin(accent), 1e-12);
    // After a reset the track starts on its accented first beat again.
    pieces.reset();
    std::vector<double> again(20);
    pieces.render(again.data(), 20);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(again[i], once[i], 1e-12);
    GenerateClickTrack noMeasure(pool, accent, plain, 100.0, 8, 16, 0); // 0 beats per measure
    std::vector<double> safe(300);
    noMeasure.render(safe.data(), 300);
    // Sample 101 lies in beat 1, which would be plain in a longer measure. With 0 beats per
    // measure each beat counts as a first one, and no remainder by zero may be taken.
    EXPECT_NEAR(safe[101], std::sin(accent), 1e-12);
}

TEST(SynthesisGraph, SpacingPoliciesDeriveEveryPartial)
{
    DoubleVector frequency = {0.01, 0.02, 0.03, 0.04};
    SpacingPolicyDelta delta(frequency, 0.5);
    delta.prepare();
    // Advances only the first two entries, in place; the rest keep the fundamental until
    // setPartial reaches them.
    delta.advance(2);
    EXPECT_NEAR(frequency[0], 0.015, 1e-15); // partial 2: f0 x 1.5
    // Partial 3 is f0 x (1 + 2 x 0.5) = f0 x 2, computed without stepping through partial 2.
    delta.setPartial(2, 2, 3);               // partial 3 straight into the look-ahead
    EXPECT_NEAR(frequency[3], 0.04 * 2.0, 1e-15);
    delta.advance(2);
    EXPECT_NEAR(frequency[0], 0.02, 1e-15);

    DoubleVector octaves = {1.0};
    SpacingPolicyLacunarity lacunarity(octaves, 2.0);
    lacunarity.prepare();
    lacunarity.advance(1);
    lacunarity.advance(1);
    EXPECT_EQ(octaves[0], 4.0);
    // The partial number is absolute: 2^4 = 16 times the fundamental, although the entry already
    // stood at 4.
    lacunarity.setPartial(0, 1, 5);
    EXPECT_NEAR(octaves[0], 16.0, 1e-12);

    // A partial exactly on the limit is not below it.
    EXPECT_EQ(SpacingPolicyDelta(frequency, 1.0).countBelow(100.0, 400.0), 3);
    EXPECT_EQ(SpacingPolicyDelta(frequency, 1.0).countBelow(100.0, 400.5), 4);
    // Partials at 100, 200, 400 and 800 Hz: three lie below 700.
    EXPECT_EQ(SpacingPolicyLacunarity(frequency, 2.0).countBelow(100.0, 700.0), 3);
    EXPECT_EQ(SpacingPolicyLacunarity(frequency, 2.0).countBelow(100.0, 50.0), 0);
    EXPECT_NEAR(SpacingPolicyDelta(frequency, 2.0).partialFrequency(100.0, 3), 500.0, 1e-12);
    // An unknown spacing keeps every partial on the fundamental.
    auto base = makeSpacingPolicy(9, 1.0, 2.0, frequency);
    // Identical partials would never reach the limit, so the count must stop at one by itself.
    EXPECT_EQ(base->countBelow(100.0, 1e9), 1);
}

TEST(CoherentNoise, IsSmoothBoundedAndRepeatsItsSeed)
{
    Options::NoiseParam parameters;
    parameters.frequency = 5.0;
    parameters.amplitude = 12.0;
    parameters.numOvertones = 3;
    const CoherentNoise a(parameters, 44100.0, 42);
    const CoherentNoise b(parameters, 44100.0, 42);
    const CoherentNoise c(parameters, 44100.0, 43);
    EXPECT_EQ(a.octaveCount(), 3);
    double peak = 0.0;
    double largestStep = 0.0;
    bool differs = false;
    // Ten seconds, or 50 periods at 5 Hz, sampled at every seventh position.
    for (int64_t i = 0; i < 441000; i += 7) {
        const double v = a.value(i);
        EXPECT_EQ(v, b.value(i));
        // One differing sample is enough, since two seeds may agree at single positions.
        differs = differs || v != c.value(i);
        peak = std::max(peak, std::fabs(v));
        largestStep = std::max(largestStep, std::fabs(a.value(i + 1) - v));
    }
    EXPECT_TRUE(differs);
    EXPECT_LE(peak, 12.0);
    // The lower bound keeps a silent or nearly flat noise from passing the limit above.
    EXPECT_GT(peak, 4.0);
    EXPECT_LT(largestStep, 0.1); // smooth at 5 Hz

    parameters.frequency = 0.0;
    const CoherentNoise still(parameters, 44100.0, 42);
    EXPECT_EQ(still.octaveCount(), 1);
    for (int64_t i = 0; i < 1000; i += 97)
        EXPECT_EQ(still.value(i), 0.0);
    // Octaves that would lie above half the rate, or a lacunarity that never gets there, stop.
    parameters.frequency = 15000.0;
    parameters.numOvertones = 20;
    EXPECT_EQ(CoherentNoise(parameters, 44100.0, 1).octaveCount(), 1);
    parameters.frequency = 5.0;
    parameters.lacunarity = 1.0;
    // With a lacunarity of 1 all octaves stay at 5 Hz, so only the requested number ends the
    // series.
    EXPECT_EQ(CoherentNoise(parameters, 44100.0, 1).octaveCount(), 20);
}

} // namespace SynthesisGraphTesting
