/*
 * Two render paths share one set of buffers here, and restart has to run before either. It
 * configures the filter first, because the hop found there is handed to the generator before that
 * is prepared, and the buffers are sized last from the prepared capacity. Both paths take samples
 * through pullGeneratorBlock, which alone advances the generator's counters. Each overlaps
 * half-frame hops, so part of the last frame is carried from one call to the next; resetCarry or
 * replay drops it when a tone ends or starts over.
 */
#include "tonegen/SoundGeneratorStream.h"

#include "engine/signal/dsp/SpectralFilter.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "engine/signal/formant/FormantPath.h"
#include "kit/KitArith.h"
#include "kit/KitStats.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/SoundGenerator.h"

#include <algorithm>
#include <cmath>

namespace SoundGeneratorStreamDetail {

// Below this peak a hop is silence and the ramp keeps its course.
constexpr float kSilentHopPeak = 1.0e-7f;

// A positive sampleRate wins, else the profile's rate is taken: 0 with a profile at 48000 gives
// 48000. A NaN fails the comparison and falls through to the profile too, but an infinite
// sampleRate is chosen first and then ends as 44100.
double effectiveRate(const Options::ToneGeneratorOptions& profile, double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : profile.samplingRate;
    return (rate > 0.0 && std::isfinite(rate)) ? rate : 44100.0;
}

} // namespace SoundGeneratorStreamDetail

using namespace SoundGeneratorStreamDetail;

SoundGeneratorStream::SoundGeneratorStream(SoundGenerator& generator, bool realTimeMode)
    : generator(generator), realTimeMode(realTimeMode)
{
}

SoundGeneratorStream::~SoundGeneratorStream() = default;

void SoundGeneratorStream::restart(const Options::ToneGeneratorOptions& profile, double sampleRate, uint32_t seed)
{
    const double rate = effectiveRate(profile, sampleRate);
    configureFilter(profile, rate);
    // These have to be set before the generator's reset, setProfile and prepare. The hop makes its
    // blocks match what renderRealTime consumes, and the extra hop gives the last samples their
    // second overlapping frame.
    if (realTimeMode) {
        generator.streamHop = hop;
        generator.extraFrames = hop;
        startGain = targetGain = currentGain = previousGain = 0.0;
        startSlope = endSlope = currentSlope = 0.0;
        // The ramp takes half a hop, so a hop of 2048 gives 1024 samples and the gain then rests
        // on its target for the other half. The lower bound of 1 keeps the division defined.
        rampLength = std::max(1, hop / 2);
        step = 1.0 / rampLength;
        rampPosition = 0;
    }
    available = 0;
    consumed = 0;
    first = true;
    generator.reset();
    generator.setProfile(profile, rate, seed, false);
    generator.prepare(generator.profile.duration);

    const int32_t N = filter ? filter->fftLength : 0;
    if (realTimeMode && filter) {
        hopInput.assign(static_cast<std::size_t>(hop), 0.0f);
        outputBlock.assign(static_cast<std::size_t>(N), 0.0f);
    } else {
        // Whole blocks, plus the frames a filtered tail adds.
        outputBlock.assign(static_cast<std::size_t>(generator.capacity) + 2u * std::size_t(N), 0.0f);
    }
    if (filter && !realTimeMode) {
        // Room for the worst case: fewer than N samples left over, one generator block on top,
        // then N zeros of padding for the tail.
        pending.assign(static_cast<std::size_t>(generator.capacity) + 2u * std::size_t(N), 0.0f);
        overlapTail.assign(static_cast<std::size_t>(hop), 0.0f);
    } else {
        pending.clear();
        overlapTail.clear();
    }
    resetCarry();
}

void SoundGeneratorStream::configureFilter(const Options::ToneGeneratorOptions& profile, double sampleRate)
{
    const double rate = effectiveRate(profile, sampleRate);
    if (!profile.applyFormantFilter) {
        estimator.reset();
        filter.reset();
        path.reset();
        // Without a filter no frame dictates the hop, so it is a twentieth of a second: 2400
        // samples at 48000.
        hop = std::max(1, static_cast<int32_t>(std::trunc(rate * 0.05)));
        return;
    }
    if (!estimator)
        estimator = std::make_unique<FormantEstimator>();
    // A filter made for another rate would place the resonances wrongly.
    if (!filter || filter->samplingRate != static_cast<int>(rate))
        filter = std::make_unique<SpectralFilter>(static_cast<int>(rate), kFilterSize);
    const int32_t N = filter->fftLength;
    estimator->setModelType(profile.formantModelType);
    estimator->prepare(rate, N);
    // The current node: the formant-path node selected for editing, else the default one. The
    // vowel chart and the resonance editor change that node's filters.
    estimator->setInitialFormants(profile.currentFilters().filters);
    estimator->applyToFilter(*filter);
    hop = N / 2;
    if (realTimeMode) {
        hopInput.assign(static_cast<std::size_t>(hop), 0.0f);
        outputBlock.assign(static_cast<std::size_t>(N), 0.0f);
    }
    // Without nodes the path is dropped, and filterFrame then keeps the one set of formants
    // applied above for the whole tone.
    if (profile.nodes.empty()) {
        path.reset();
    } else {
        if (!path)
            path = std::make_unique<FormantPath>();
        path->build(profile);
    }
}

void SoundGeneratorStream::updateFilter(const Options::ToneGeneratorOptions& profile)
{
    if (!estimator || !filter) {
        configureFilter(profile, profile.samplingRate);
        return;
    }
    const std::vector<Options::FilterParam>& filters = profile.currentFilters().filters;
    // The glide only sets a goal here; renderRealTime moves the filter towards it with one
    // advanceGlide per hop. The block path takes the new values at once.
    if (realTimeMode)
        estimator->setFormantsGliding(filters);
    else
        estimator->setInitialFormants(filters);
    estimator->applyToFilter(*filter);
}

void SoundGeneratorStream::replay()
{
    std::fill(hopInput.begin(), hopInput.end(), 0.0f);
    std::fill(outputBlock.begin(), outputBlock.end(), 0.0f);
    first = true;
    // A partly consumed generator block belongs to the tone that is being replaced.
    available = 0;
    consumed = 0;
    resetCarry();
    generator.rewind();
}

// Clearing anyFrame matters as much as the lengths: the next tone must again be recognised as one
// that has had no frame yet. The buffers keep their size, so this is usable while rendering.
void SoundGeneratorStream::resetCarry()
{
    pendingLength = 0;
    pendingStart = 0;
    anyFrame = false;
    std::fill(overlapTail.begin(), overlapTail.end(), 0.0f);
}

// After the call position is the index just past the block, which renderWholeBlocks relies on to
// find where its pending samples start.
int32_t SoundGeneratorStream::pullGeneratorBlock(SoundGeneratorProgress* progress)
{
    const int32_t n = generator.renderBlock(progress);
    generator.remaining = std::max(0, generator.remaining - n);
    ++generator.blocksRendered;
    generator.position += n;
    // A stream reads whole hops: what lies past the last valid sample is silence.
    generator.clearOutputTail(n);
    return n;
}

int32_t SoundGeneratorStream::renderBlock(SoundGeneratorProgress* progress)
{
    if (realTimeMode && filter)
        return renderRealTime(progress);
    return renderWholeBlocks(progress);
}

int32_t SoundGeneratorStream::renderRealTime(SoundGeneratorProgress* progress)
{
    // The count can be negative: a last block of 500 samples read as a hop of 2048 leaves -1548,
    // which also means that a new block is due.
    if (available <= 0) {
        consumed = 0;
        const int32_t n = pullGeneratorBlock(progress);
        available = n;
        if (n == 0)
            return 0;
    }
    estimator->advanceGlide(*filter);
    float* out = outputBlock.data();
    const float* source = generator.output().data();
    // A frame needs two hops, so the first call pulls twice: the first block becomes the frame's
    // older half and the second its newer half. Later calls bring the second half of the previous
    // output frame to the front, where the new frame overlaps it.
    if (first) {
        std::copy(source, source + hop, hopInput.begin());
        available = pullGeneratorBlock(nullptr);
        consumed = 0;
        qdk::zero_32f(out, hop);
        first = false;
    } else {
        qdk::move_32f(out + hop, out, hop);
    }
    // Fetched again because the first call has rendered another block since.
    source = generator.output().data();
    filter->processBlock(hopInput.data(), source + consumed, out);
    // The newer half becomes the older half of the next frame, so this copy must follow
    // processBlock, which still needs the old contents.
    std::copy(source + consumed, source + consumed + hop, hopInput.begin());
    available -= hop;
    consumed += hop;
    if (generator.profile.magnitudeType == Options::ToneGeneratorOptions::NormaliseAfterFilters)
        runGainRamp(out, hop);
    return hop;
}

void SoundGeneratorStream::runGainRamp(float* block, int32_t n)
{
    float low = 0.0f;
    float high = 0.0f;
    qdk::minMax_32f(block, n, &low, &high);
    const float peak = std::max(std::fabs(low), std::fabs(high));
    // A silent hop sets no new target: its gain would be unbounded, and the next sound would
    // start with it.
    if (peak >= kSilentHopPeak) {
        // The loudest sample of the hop is aimed at 0.9: a peak of 0.45 sets a target gain of 2.
        const double target = double(0.9f) / double(peak);
        startSlope = rampPosition < rampLength ? currentSlope : endSlope;
        rampPosition = 0;
        startGain = currentGain;
        targetGain = target;
        endSlope = (target - startGain) * step;
    }
    for (int32_t i = 0; i < n; ++i) {
        // At t = 1 the weights of the start gain and both slopes are 0 and that of the target is
        // 1, so the ramp ends exactly on it. From gain 0 to 2 it passes about 1 halfway.
        // Afterwards currentGain is simply held.
        if (rampPosition < rampLength) {
            ++rampPosition;
            const double t = rampPosition * step;
            const double t2 = t * t;
            const double t3 = t2 * t;
            currentGain = (2.0 * t3 - 3.0 * t2 + 1.0) * startGain + (t3 - 2.0 * t2 + t) * startSlope +
                          (3.0 * t2 - 2.0 * t3) * targetGain + (t3 - t2) * endSlope;
            // Scaled by the ramp length because the curve's slopes are per unit of t, not per
            // sample.
            currentSlope = (currentGain - previousGain) * rampLength;
            previousGain = currentGain;
        }
        block[i] = static_cast<float>(double(block[i]) * currentGain);
    }
}

void SoundGeneratorStream::filterFrame(int32_t frameOffset)
{
    // The formants follow the frame's start as a fraction of the tone: sample 44100 of 88200 asks
    // for 0.5. The filter is rebuilt only when they differ from those in use.
    if (path) {
        const double total = generator.totalLength > 0 ? double(generator.totalLength) : 1.0;
        const ResonanceNode& formants = path->formantsAt(double(pendingStart + frameOffset) / total);
        if (!estimator->matchesFilters(formants.filters())) {
            estimator->setInitialFormants(formants.filters());
            estimator->applyToFilter(*filter);
        }
    }
    filter->processBlock(pending.data() + frameOffset, nullptr, outputBlock.data() + frameOffset);
}

int32_t SoundGeneratorStream::renderWholeBlocks(SoundGeneratorProgress* progress)
{
    const bool levelAfter = generator.profile.magnitudeType == Options::ToneGeneratorOptions::NormaliseAfterFilters;
    if (!filter) {
        const int32_t n = pullGeneratorBlock(progress);
        if (n == 0)
            return 0;
        std::copy(generator.output().data(), generator.output().data() + n, outputBlock.begin());
        if (levelAfter)
            generator.applyLevel(n, outputBlock.data());
        return n;
    }

    const int32_t N = filter->fftLength;
    // Gather at least one whole frame unless the tone ends first.
    bool ended = false;
    do {
        const int32_t n = pullGeneratorBlock(progress);
        if (n == 0 && generator.remaining > 0) {
            // Cancelled or stopped: nothing more of this tone.
            resetCarry();
            return 0;
        }
        if (n > 0) {
            const float* source = generator.output().data();
            std::copy(source, source + n, pending.begin() + pendingLength);
            pendingLength += n;
        }
        ended = n == 0 || generator.remaining <= 0;
    } while (!ended && pendingLength < N);
    if (pendingLength == 0)
        return 0;
    pendingStart = int64_t(generator.position) - pendingLength;

    float* out = outputBlock.data();
    if (!anyFrame && ended && pendingLength < N) {
        // A whole tone shorter than one frame is too short to filter.
        const int32_t n = pendingLength;
        qdk::zero_32f(out, n);
        resetCarry();
        return n;
    }

    std::copy(overlapTail.begin(), overlapTail.end(), out);
    int32_t frame = 0;
    // With N = 4096, a hop of 2048 and 10000 samples pending, frames start at 0, 2048 and 4096.
    // That delivers 6144 samples and keeps 3856 for the next call.
    for (; pendingLength - frame >= N; frame += hop)
        filterFrame(frame);
    anyFrame = anyFrame || frame > 0;
    int32_t delivered = frame;
    if (ended) {
        // The tail: frames padded with silence until every sample has both its frames.
        std::fill(pending.begin() + pendingLength, pending.begin() + pendingLength + N, 0.0f);
        // In the same example an ended tone adds frames at 6144 and 8192 and delivers all 10000. A
        // frame starts below pendingLength, so it never reads past the N zeros.
        for (; frame < pendingLength; frame += hop)
            filterFrame(frame);
        delivered = pendingLength;
        resetCarry();
    } else {
        // These samples have had only one of their two frames, so they are held back and not
        // counted as delivered. The next call puts them in front of its output, where its first
        // frame completes them.
        std::copy(out + frame, out + frame + hop, overlapTail.begin());
        const int32_t left = pendingLength - frame;
        std::copy(pending.begin() + frame, pending.begin() + pendingLength, pending.begin());
        pendingLength = left;
    }
    if (levelAfter)
        generator.applyLevel(delivered, out);
    return delivered;
}
