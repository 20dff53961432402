/*
 * Produces a tone's control and signal curves block by block, and turns a fundamental's frequency
 * curve into the curves of its partials. Renderers form a tree: render generally fills the
 * caller's block, combine works on what is already there, and appendToSum and appendProduct join
 * nodes into larger ones. Nodes that need a second operand lease scratch from the shared pool.
 * Phases, positions and step cursors live in the nodes, so consecutive calls continue the same
 * curve and blocks must be requested in order. Spacing policies work directly on a shared
 * frequency block: prepare captures the fundamental, after which advance or setPartial rewrites
 * the block for another partial.
 */
#include "tonegen/SoundGeneratorPolicies.h"

#include "kit/KitArith.h"
#include "kit/KitMath.h"
#include "kit/KitTone.h"
#include "options/FundamentalSequence.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/CoherentNoise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SoundGeneratorPolicies {

namespace PolicyDetail {

constexpr double kGraphTwoPi = 2.0 * std::numbers::pi;
// ln 2 / 1200: cents to the natural logarithm of their factor.
constexpr double kGraphNepersPerCent = 0.0005776226504666211;

// The kit's functions take signed lengths, so a block must not be longer than an int can hold.
int graphLength(uint32_t n)
{
    return static_cast<int>(n);
}

// block = 2^(block / 1200), in place.
void centsToFactors(double* block, uint32_t n)
{
    qdk::mulC_64f_I(kGraphNepersPerCent, block, graphLength(n));
    qdk::exp_64f(block, block, graphLength(n));
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(x +
// 0.5) would give -2.
double graphRoundHalfAway(double x)
{
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

} // namespace PolicyDetail

using namespace PolicyDetail;

// ---- RenderBufferPool

RenderBufferPool::Lease::Lease(RenderBufferPool& pool, uint32_t n) : pool(pool), block(pool.acquire(n)) {}

RenderBufferPool::Lease::~Lease()
{
    pool.release();
}

// The depth is the one-based number of the next free block, so nested leases get different blocks.
// A block is only resized while it is free, which keeps the pointers of outer leases valid. The
// contents are whatever the last user left, so a lease has to be written before it is read.
double* RenderBufferPool::acquire(uint32_t n)
{
    while (blocks.size() < depth)
        blocks.push_back(std::make_unique<DoubleVector>());
    DoubleVector& block = *blocks[depth - 1];
    if (block.size() < n)
        block.resize(n);
    ++depth;
    return block.data();
}

// Frees the most recently acquired block, whichever lease asks, so leases must end in the reverse
// order of their creation, as nested scopes do.
void RenderBufferPool::release()
{
    // Depth stays at 1 or more because acquire indexes blocks with depth - 1.
    if (depth > 1)
        --depth;
}

// ---- SoundRenderer

SoundRenderer::~SoundRenderer() = default;
void SoundRenderer::reset() {}
void SoundRenderer::render(double*, uint32_t) {}
// With these empty defaults, a node that overrides only render changes nothing when it is used as
// a factor, and one that overrides only combine writes nothing when it is rendered.
void SoundRenderer::combine(double*, uint32_t) {}

void GenerateConstant::render(double* block, uint32_t n)
{
    if (n)
        qdk::set_64f(value, block, graphLength(n));
}

void GenerateNoise::render(double* block, uint32_t n)
{
    // The noise is looked up by absolute sample index, so the way a tone is split into blocks does
    // not alter it. The sum is formed in 64 bits.
    for (uint32_t i = 0; i < n; ++i)
        block[i] = source.value(int64_t(position) + i);
    position += n;
}

GenerateSimpleSineWave::GenerateSimpleSineWave(RenderBufferPool& pool, double relativeFrequency, double amplitude)
    : SoundRenderer(pool), relativeFrequency(relativeFrequency), amplitude(amplitude)
{
}

void GenerateSimpleSineWave::render(double* block, uint32_t n)
{
    if (!n)
        return;
    // The kit's tone refuses an amplitude of 0 or a frequency outside [0, 0.5) and writes
    // nothing; those tones are written here: zeros, or the tone sampled directly.
    if (amplitude > 0.0 && relativeFrequency >= 0.0 && relativeFrequency < 0.5 && phase >= 0.0 && phase < kGraphTwoPi &&
        qdk::tone_64f(block, graphLength(n), amplitude, relativeFrequency, &phase) == qdk::StsNoErr)
        return;
    // At a relative frequency of 0.5 the increment is pi, so from phase 0 the samples alternate
    // between +amplitude and -amplitude.
    const double increment = kGraphTwoPi * relativeFrequency;
    if (amplitude == 0.0)
        qdk::zero_64f(block, graphLength(n));
    else
        for (uint32_t i = 0; i < n; ++i)
            block[i] = amplitude * std::cos(phase + increment * i);
    // The phase also advances when the amplitude is 0. fmod keeps the sign of its argument, so a
    // negative remainder is moved up into [0, 2 pi), the range the kit's tone is called with.
    phase = std::fmod(phase + increment * n, kGraphTwoPi);
    if (phase < 0.0)
        phase += kGraphTwoPi;
}

GenerateSineWave::GenerateSineWave(RenderBufferPool& pool, double baseIncrement, bool centsMode,
                                   RendererPtr frequencyModulator, RendererPtr amplitudeModifier,
                                   RendererPtr amplitudeFactor)
    : SoundRenderer(pool), baseIncrement(baseIncrement), centsMode(centsMode),
      frequencyModulator(std::move(frequencyModulator)), amplitudeModifier(std::move(amplitudeModifier)),
      amplitudeFactor(std::move(amplitudeFactor))
{
}

// Restarts the modulating nodes only; the sine's own phase runs on, so a restart causes no phase
// jump here.
void GenerateSineWave::reset()
{
    if (frequencyModulator)
        frequencyModulator->reset();
    if (amplitudeModifier)
        amplitudeModifier->reset();
    if (amplitudeFactor)
        amplitudeFactor->reset();
}

void GenerateSineWave::render(double* block, uint32_t n)
{
    if (!n)
        return;
    // The block first holds the modulator's output: cents around baseIncrement in cents mode,
    // otherwise the increments themselves in radians per sample. Without a modulator the zeros
    // mean an unmodulated baseIncrement in cents mode, and a standing phase in the other mode,
    // where baseIncrement is not used.
    if (frequencyModulator)
        frequencyModulator->render(block, n);
    else
        qdk::zero_64f(block, graphLength(n));
    if (centsMode) {
        // Zero cents leaves baseIncrement as it is, 1200 cents doubles it and -1200 halves it.
        centsToFactors(block, n);
        qdk::mulC_64f_I(baseIncrement, block, graphLength(n));
    }
    // Each sample's phase is the running sum of the increments before it.
    double sum = phase;
    for (uint32_t i = 0; i < n; ++i) {
        // The block is both input and output, so the increment is read before the phase replaces
        // it. From phase 0, increments 0.1 and 0.2 become phases 0 and 0.1, and 0.3 is carried to
        // the next call.
        const double increment = block[i];
        block[i] = sum;
        sum += increment;
    }
    // Wrapping between blocks keeps the sum small, so a long tone does not lose phase precision.
    phase = std::fmod(sum, kGraphTwoPi);
    qdk::sin_64f(block, block, graphLength(n));
    if (amplitudeModifier)
        amplitudeModifier->combine(block, n);
    if (amplitudeFactor)
        amplitudeFactor->combine(block, n);
}

GenerateClickTrack::GenerateClickTrack(RenderBufferPool& pool, double accentIncrement, double plainIncrement,
                                       double samplesPerBeat, int32_t accentLength, int32_t plainLength,
                                       int32_t beatsPerMeasure)
    : SoundRenderer(pool), accentIncrement(accentIncrement), plainIncrement(plainIncrement),
      samplesPerBeat(std::max(1.0, samplesPerBeat)), accentLength(std::max(0, accentLength)),
      plainLength(std::max(0, plainLength)), beatsPerMeasure(std::max(1, beatsPerMeasure))
{
}

void GenerateClickTrack::reset()
{
    beatCounter = 0;
    position = 0;
}

void GenerateClickTrack::render(double* block, uint32_t n)
{
    if (!n)
        return;
    RenderBufferPool::Lease lease(pool, n);
    double* scratch = lease.data();
    uint32_t i = 0;
    while (i < n) {
        // Each start is computed from the beat number instead of by adding up rounded intervals,
        // so rounding errors do not build up. With 22050.5 samples per beat the beats start at 0,
        // 22051 and 44101.
        const int64_t beatStart = static_cast<int64_t>(graphRoundHalfAway(beatCounter * samplesPerBeat));
        const int64_t at = position + i;
        if (at < beatStart) {
            const auto gap = static_cast<uint32_t>(std::min<int64_t>(beatStart - at, n - i));
            // The scratch holds phases, not samples: a phase of 0 becomes silence in the final
            // sine.
            qdk::zero_64f(scratch + i, graphLength(gap));
            i += gap;
            continue;
        }
        // With 4 beats per measure, beats 0, 4 and 8 are accented; with 1, each beat is.
        const bool accent = beatCounter % beatsPerMeasure == 0;
        const int64_t clickLength = accent ? accentLength : plainLength;
        const double increment = accent ? accentIncrement : plainIncrement;
        const int64_t offset = at - beatStart;
        // Moves to the next beat without consuming a sample. This also passes over clicks of
        // length 0, and it ends because beats are at least one sample apart. A click longer than
        // its beat plays out first and the next one is joined part-way: with beats of 100 and
        // clicks of 150 samples, beat 1 is entered at its offset 50.
        if (offset >= clickLength) {
            ++beatCounter;
            continue;
        }
        const auto count = static_cast<uint32_t>(std::min<int64_t>(clickLength - offset, n - i));
        // The phase follows from the offset within the click, so a click cut by a block boundary
        // continues exactly and each click starts at phase 0.
        qdk::vectorSlope_64f(scratch + i, graphLength(count), double(offset) * increment, increment);
        i += count;
    }
    position += n;
    qdk::sin_64f(scratch, block, graphLength(n));
}

ModifierLinearGradient::ModifierLinearGradient(RenderBufferPool& pool, double from, double to, uint32_t length)
    : SoundRenderer(pool), from(from), to(to), step(length ? (to - from) / length : 0.0), length(length)
{
}

void ModifierLinearGradient::render(double* block, uint32_t n)
{
    if (!n)
        return;
    // The ramp excludes its target, which the fill below supplies: from 0 to 10 over 5 samples
    // gives 0, 2, 4, 6, 8 and then 10 from there on. A length of 0 is on the target at once.
    const uint32_t ramp = position < length ? std::min(n, length - position) : 0;
    if (ramp)
        qdk::vectorSlope_64f(block, graphLength(ramp), from + double(position) * step, step);
    if (ramp < n)
        qdk::set_64f(to, block + ramp, graphLength(n - ramp));
    position += n;
}

ModifierLinearGradientReturn::ModifierLinearGradientReturn(RenderBufferPool& pool, double from, double to,
                                                           uint32_t length)
    : SoundRenderer(pool), from(from), length(length), half(length / 2)
{
    // The rise takes half the length, rounded down. A length of 1 has no rise, so step is 0 and
    // peak equals `from`.
    step = half ? (to - from) / half : 0.0;
    peak = from + step * half;
}

void ModifierLinearGradientReturn::render(double* block, uint32_t n)
{
    uint32_t i = 0;
    if (position < half && i < n) {
        const uint32_t count = std::min(n - i, half - position);
        qdk::vectorSlope_64f(block + i, graphLength(count), from + double(position) * step, step);
        i += count;
    }
    // The fall starts on the peak itself. From 0 to 4, a length of 5 gives 0, 2, 4, 2, 0, and a
    // length of 4 gives 0, 2, 4, 2 before the fill with `from`.
    if (position + i < length && i < n) {
        const uint32_t at = position + i;
        const uint32_t count = std::min(n - i, length - at);
        qdk::vectorSlope_64f(block + i, graphLength(count), peak - double(at - half) * step, -step);
        i += count;
    }
    if (i < n)
        qdk::set_64f(from, block + i, graphLength(n - i));
    position += n;
}

ModifierBellCurve2::ModifierBellCurve2(RenderBufferPool& pool, double from, double to, uint32_t length,
                                       bool returnToStart)
    : SoundRenderer(pool), from(from), to(to), halfRange((to - from) / 2.0), middle(from + (to - from) / 2.0),
      length(length), returnToStart(returnToStart)
{
    // A bell of one sample with return has no span: it stays on `from`.
    const double span = returnToStart ? double(length) - 1.0 : 2.0 * length - 1.0;
    // With return, the span covers a full cosine period: 5 samples from 0 to 10 give 0, 5, 10, 5,
    // 0. Without it, the last bell sample stops half a step short of the half period and `to`
    // follows: 3 samples give about 0, 3.45, 9.05, then 10.
    step = span > 0.0 ? kGraphTwoPi / span : 0.0;
}

void ModifierBellCurve2::render(double* block, uint32_t n)
{
    if (!n)
        return;
    const uint32_t bell = position < length ? std::min(n, length - position) : 0;
    if (bell) {
        qdk::vectorSlope_64f(block, graphLength(bell), double(position) * step, step);
        qdk::cos_64f(block, block, graphLength(bell));
        qdk::mulC_64f_I(-halfRange, block, graphLength(bell));
        qdk::addC_64f_I(middle, block, graphLength(bell));
    }
    if (bell < n)
        qdk::set_64f(returnToStart ? from : to, block + bell, graphLength(n - bell));
    position += n;
}

// ---- Steps

void StepCursor::enter(int32_t index)
{
    const int32_t n = sequence ? sequence->count : 0;
    stepIndex = index;
    holdCounter = 0;
    transitionCounter = 0;
    // Past the end, `current` keeps its value, so an empty sequence stays on the 0 set by restart.
    if (index >= n)
        return;
    current = sequence->positions[static_cast<std::size_t>(index)];
    if (index + 1 < n) {
        difference = sequence->positions[static_cast<std::size_t>(index + 1)] - current;
        holdLength = index == 0 ? sequence->firstHold : sequence->holdLength;
        // Limited to the curve's size because next indexes the curve with the transition counter.
        transitionLength = std::min<int32_t>(sequence->transitionLength, static_cast<int32_t>(sequence->curve.size()));
    } else {
        difference = 0.0;
        holdLength = 0;
        transitionLength = 0;
    }
}

void StepCursor::restart()
{
    current = 0.0;
    difference = 0.0;
    holdLength = 0;
    transitionLength = 0;
    enter(0);
}

// Gives one sample per call: the hold, then the transition, then the next position. Positions 0
// and 100 with a first hold of 2 and a one-sample transition of 0.5 give 0, 0, 50, 100, 100 and so
// on. Positions with neither hold nor transition are passed within one call.
double StepCursor::next()
{
    const int32_t n = sequence ? sequence->count : 0;
    while (stepIndex < n) {
        if (holdCounter < holdLength) {
            ++holdCounter;
            return current;
        }
        if (transitionCounter < transitionLength)
            return current + sequence->curve[static_cast<std::size_t>(transitionCounter++)] * difference;
        if (stepIndex + 1 >= n) {
            // The last position is held for ever.
            stepIndex = n;
            break;
        }
        enter(stepIndex + 1);
    }
    return current;
}

ModifierStep::ModifierStep(RenderBufferPool& pool, bool constant)
    : SoundRenderer(pool), constant(constant), sequence(std::make_unique<FundamentalSequence>()),
      cursor(sequence.get())
{
}

ModifierStep::~ModifierStep() = default;

void ModifierStep::render(double* block, uint32_t n)
{
    if (!n)
        return;
    // The cursor does not move in constant mode.
    if (constant) {
        qdk::zero_64f(block, graphLength(n));
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        block[i] = cursor.next();
}

ModifierDependentStep::ModifierDependentStep(RenderBufferPool& pool, const FundamentalSequence& sequence,
                                             double inputMiddle, double scale, double outputMiddle)
    : SoundRenderer(pool), cursor(&sequence), inputMiddle(inputMiddle), scale(scale), outputMiddle(outputMiddle)
{
}

// Follows the pitch steps with a cursor of its own, so the order in which the two nodes render
// does not matter. The sequence is only referred to and must outlive this node. With inputMiddle
// 100, scale 0.01 and outputMiddle 0.5, a step value of 150 gives 1.0.
void ModifierDependentStep::render(double* block, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        block[i] = (cursor.next() - inputMiddle) * scale + outputMiddle;
}

// ---- Combinations

void MultiplyConstant::combine(double* block, uint32_t n)
{
    if (n)
        qdk::mulC_64f_I(factor, block, graphLength(n));
}

void MultiplyVector::reset()
{
    child->reset();
}

void MultiplyVector::combine(double* block, uint32_t n)
{
    if (!n)
        return;
    // The child may lease scratch as well; it then gets a deeper block, so this one is not
    // overwritten.
    RenderBufferPool::Lease lease(pool, n);
    child->render(lease.data(), n);
    qdk::mul_64f_I(lease.data(), block, graphLength(n));
}

void AddCentsToValue::reset()
{
    child->reset();
}

// The block is input as well as output: it must already hold the values that the child's cents are
// to scale.
void AddCentsToValue::render(double* block, uint32_t n)
{
    combine(block, n);
}

void AddCentsToValue::combine(double* block, uint32_t n)
{
    if (!n)
        return;
    RenderBufferPool::Lease lease(pool, n);
    child->render(lease.data(), n);
    centsToFactors(lease.data(), n);
    qdk::mul_64f_I(lease.data(), block, graphLength(n));
}

void SumCents::reset()
{
    first->reset();
    for (RendererPtr& node : further)
        node->reset();
}

void SumCents::render(double* block, uint32_t n)
{
    first->render(block, n);
    if (further.empty() || !n)
        return;
    RenderBufferPool::Lease lease(pool, n);
    // One scratch block serves all further nodes, since each one's output is added before the next
    // overwrites it. Adding cents equals multiplying the frequency factors.
    for (RendererPtr& node : further) {
        node->render(lease.data(), n);
        qdk::add_64f_I(lease.data(), block, graphLength(n));
    }
}

void CompoundModifier::reset()
{
    first->reset();
    second->reset();
}

void CompoundModifier::render(double* block, uint32_t n)
{
    first->render(block, n);
    second->combine(block, n);
}

// The incoming block goes to the first node's render. An AddCentsToValue there scales it, while a
// generator such as GenerateConstant replaces it.
void CompoundModifier::combine(double* block, uint32_t n)
{
    render(block, n);
}

// Takes ownership of the node; a null node changes nothing. A single node is kept bare and is
// wrapped in a sum only when a second arrives.
void appendToSum(RenderBufferPool& pool, RendererPtr& slot, RendererPtr node)
{
    if (!node)
        return;
    if (!slot) {
        slot = std::move(node);
        return;
    }
    // An existing sum is extended in place, so the tree stays flat and needs one scratch block for
    // its further nodes.
    if (auto* sum = dynamic_cast<SumCents*>(slot.get())) {
        sum->append(std::move(node));
        return;
    }
    auto sum = std::make_unique<SumCents>(pool, std::move(slot));
    sum->append(std::move(node));
    slot = std::move(sum);
}

// Products nest to the left: adding a, b and c renders a, then combines b, then c. Nodes after the
// first therefore act through combine, while the first acts through render.
void appendProduct(RenderBufferPool& pool, RendererPtr& slot, RendererPtr node)
{
    if (!node)
        return;
    if (!slot) {
        slot = std::move(node);
        return;
    }
    slot = std::make_unique<CompoundModifier>(pool, std::move(slot), std::move(node));
}

// ---- Spacing policies

SpacingPolicy::~SpacingPolicy() = default;
void SpacingPolicy::prepare() {}
void SpacingPolicy::advance(uint32_t) {}
void SpacingPolicy::setPartial(uint32_t, uint32_t, int32_t) {}

// The base policy describes a tone with the fundamental alone, whatever the limit.
int32_t SpacingPolicy::countBelow(double, double) const
{
    return 1;
}

double SpacingPolicy::partialFrequency(double f0, int32_t) const
{
    return f0;
}

// Expects the fundamental's curve in the frequency block. The copy becomes the distance between
// neighbouring partials, delta times the fundamental; `ready` tells whether it holds the plain
// fundamental instead. For a delta of 1 the two are the same.
void SpacingPolicyDelta::prepare()
{
    copy.assign(frequency.begin(), frequency.end());
    if (delta != 1.0 && !copy.empty()) {
        qdk::mulC_64f_I(delta, copy.data(), static_cast<int>(copy.size()));
        ready = false;
    } else {
        ready = true;
    }
}

// Moves the block from one partial to the next: with a fundamental of 100 and delta 0.5 it goes
// 100, 150, 200. Unless delta is 1, this must come before any setPartial of the same prepare,
// which turns the copy back into the fundamental.
void SpacingPolicyDelta::advance(uint32_t n)
{
    if (n)
        qdk::add_64f_I(copy.data(), frequency.data(), graphLength(n));
}

void SpacingPolicyDelta::setPartial(uint32_t start, uint32_t count, int32_t k)
{
    if (!count)
        return;
    if (!ready) {
        // This happens once per prepare and only for the range given, so later calls before the
        // next prepare must stay within the first call's range.
        qdk::mulC_64f_I(1.0 / delta, copy.data() + start, graphLength(count));
        ready = true;
    }
    // Partial numbers start at 1: with delta 0.5 and a fundamental of 100, partial 4 is 2.5 times
    // 100, or 250.
    qdk::mulC_64f(copy.data() + start, (k - 1) * delta + 1.0, frequency.data() + start, graphLength(count));
}

int32_t SpacingPolicyDelta::countBelow(double f0, double limit) const
{
    return Options::partialCountBelow(Options::ToneGeneratorOptions::FactorSpacing, delta, 0.0, f0, limit);
}

double SpacingPolicyDelta::partialFrequency(double f0, int32_t k) const
{
    return ((k - 1) * delta + 1.0) * f0;
}

SpacingPolicyLacunarity::SpacingPolicyLacunarity(DoubleVector& frequency, double lacunarity)
    : SpacingPolicy(frequency), lacunarity(lacunarity), logLacunarity(std::log(lacunarity)),
      inverseLog(1.0 / std::log(lacunarity))
{
}

// The copy stays the plain fundamental, so advance and setPartial can follow in either order.
void SpacingPolicyLacunarity::prepare()
{
    copy.assign(frequency.begin(), frequency.end());
}

void SpacingPolicyLacunarity::advance(uint32_t n)
{
    if (n)
        qdk::mulC_64f_I(lacunarity, frequency.data(), graphLength(n));
}

void SpacingPolicyLacunarity::setPartial(uint32_t start, uint32_t count, int32_t k)
{
    // The exponential is lacunarity to the power k - 1: for 2, partial 4 lies at 8 times the
    // fundamental.
    if (count)
        qdk::mulC_64f(copy.data() + start, std::exp((k - 1) * logLacunarity), frequency.data() + start, graphLength(count));
}

int32_t SpacingPolicyLacunarity::countBelow(double f0, double limit) const
{
    return Options::partialCountBelow(Options::ToneGeneratorOptions::MultiplySpacing, 0.0, lacunarity, f0, limit);
}

double SpacingPolicyLacunarity::partialFrequency(double f0, int32_t k) const
{
    return std::exp((k - 1) * logLacunarity) * f0;
}

std::unique_ptr<SpacingPolicy> makeSpacingPolicy(int32_t spacingType, double addFactor, double lacunarity,
                                                 DoubleVector& frequency)
{
    using Profile = Options::ToneGeneratorOptions;
    switch (spacingType) {
    case Profile::HarmonicSpacing:
        return std::make_unique<SpacingPolicyDelta>(frequency, 1.0);
    case Profile::OctaveSpacing:
        return std::make_unique<SpacingPolicyLacunarity>(frequency, 2.0);
    case Profile::MultiplySpacing:
        // A factor of 1 or less would not raise the partials, so it falls through to the
        // single-partial policy, as does an addFactor of 0 or less and an unknown type.
        if (lacunarity > 1.0)
            return std::make_unique<SpacingPolicyLacunarity>(frequency, lacunarity);
        break;
    case Profile::FactorSpacing:
        if (addFactor > 0.0)
            return std::make_unique<SpacingPolicyDelta>(frequency, addFactor);
        break;
    default:
        break;
    }
    return std::make_unique<SpacingPolicy>(frequency);
}

} // namespace SoundGeneratorPolicies
