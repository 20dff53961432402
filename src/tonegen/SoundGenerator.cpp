/*
 * Renders a tone as a sum of sine partials, or as white noise or a click track, block by block.
 * setProfile() stores the settings and prepare() turns them into buffers, a pitch chain, partial
 * amplitudes and a volume chain; rendering needs both calls first. For a block, the pitch chain
 * writes phase increments, the spacing policy moves them in place from one partial to the next,
 * and NyquistGate turns them into phases while muting what exceeds its limit. The sines are faded,
 * weighted and mixed, then volume, breath noise and levelling follow. Phases and gate states carry
 * over between blocks, so partials continue without a jump.
 */
#include "tonegen/SoundGenerator.h"

#include "engine/signal/analysis/ArrayUtilities.h"
#include "engine/signal/random/RandomGenerator.h"
#include "foundation/Log.h"
#include "kit/KitArith.h"
#include "kit/KitMath.h"
#include "kit/KitStats.h"
#include "options/FundamentalSequence.h"
#include "options/SliderData.h"
#include "tonegen/CoherentNoise.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

using namespace SoundGeneratorPolicies;

namespace SoundGeneratorDetail {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Turns the natural logarithm of a frequency ratio into cents: ln 2 times this is 1200, an octave.
constexpr double kGeneratorCentsPerNeper = 1731.2340490667561;
// Larger than any partial count, which makes the first rendered block replace it with a real
// count.
constexpr int32_t kAllPartialsClean = std::numeric_limits<int32_t>::max();
// Below this peak a block is silence: levelling it would only blow up rounding noise (or divide
// by 0).
constexpr float kSilentPeak = 1.0e-7f;
constexpr double kFallbackRate = 44100.0;

int len(int32_t n)
{
    return static_cast<int>(n);
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double x)
{
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

// Negative values and NaN give 0, because the comparison fails for both. The cap at half the int32
// range leaves room for adding another length to the result.
int32_t clampToInt32(double x)
{
    if (!(x > 0.0))
        return 0;
    return x >= double(std::numeric_limits<int32_t>::max() / 2) ? std::numeric_limits<int32_t>::max() / 2
                                                                  : static_cast<int32_t>(x);
}

float peakOf(const float* block, int32_t n)
{
    if (n <= 0)
        return 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    qdk::minMax_32f(block, len(n), &low, &high);
    return std::max(std::fabs(low), std::fabs(high));
}

// Whether every number the graph is built from can make a sound. Profiles read from files are
// already held within their editors' ranges; this catches what reaches a generator otherwise.
bool isRenderable(const Options::ToneGeneratorOptions& p, double seconds)
{
    const auto finite = [](std::initializer_list<double> values) {
        return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    };
    if (!finite({seconds, p.fundamentalFrom, p.fundamentalTo, p.clickTempo, p.breathiness, p.addFactor, p.lacunarity,
                 p.harmonicAmplitudeDelta, p.fromMagnitude, p.normalizationInterval, p.transitionFraction}))
        return false;
    // A duration of 0 is accepted, but both pitches must be above 0 because intervals are taken
    // from their logarithm.
    if (seconds < 0.0 || !(p.fundamentalFrom > 0.0) || !(p.fundamentalTo > 0.0) || p.normalizationInterval < 0.0)
        return false;
    // Groups that are switched off are not checked, since nothing is built from them.
    for (const auto& [group, noise] : p.noiseParams)
        if (noise.enabled && !finite({noise.frequency, noise.amplitude, noise.lacunarity, noise.dbDelta}))
            return false;
    for (const auto& [group, sine] : p.sineWaveParams)
        if (sine.enabled && !finite({sine.frequency, sine.amplitude}))
            return false;
    for (const auto& [group, gradient] : p.gradientParams)
        if (gradient.enabled && !finite({gradient.from, gradient.to, gradient.stepSize}))
            return false;
    return true;
}

} // namespace SoundGeneratorDetail

using namespace SoundGeneratorDetail;

// ---- NyquistGate

double NyquistGate::accumulate(double startPhase, int32_t count, PartialState& state)
{
    events.clear();
    phase = startPhase;
    index = 0;
    end = count;
    PartialState s = state;
    const int32_t B = blockSize();
    double* part = partial.data();
    const double* freq = frequency.data();
    while (index < end) {
        switch (s.gateState) {
        case 0:
            while (index < end) {
                const double f = freq[index];
                phase += f;
                if (f < limit) {
                    part[index++] = phase;
                } else {
                    // The caller takes the sine of this buffer, so a phase of 0 is silence.
                    part[index] = 0.0;
                    events.push_back({Above, index});
                    ++index;
                    s.gateState = 1;
                    break;
                }
            }
            break;
        case 1:
            while (index < end) {
                const double f = freq[index];
                phase += f;
                if (f >= limit) {
                    part[index++] = 0.0;
                } else {
                    part[index] = phase;
                    if (B > 0) {
                        s.gateState = 2;
                        // The current sample is the first of 2 * B that must stay below the limit,
                        // which leaves 2 * B - 1 to watch. Without this trial a pitch wavering
                        // around the limit would switch the partial on and off rapidly.
                        s.countdown = 2 * B - 1;
                        // Kept relative to the partial's running base, not to the block, because
                        // the trial may end in a later block.
                        s.candidateStart = s.base + index;
                    } else {
                        s.gateState = 0;
                    }
                    ++index;
                    break;
                }
            }
            break;
        default: {
            // Runs to the end of the trial or of the block, whichever comes first; an unfinished
            // countdown is saved for the next call.
            const int32_t stop = std::min(end, index + s.countdown);
            bool failed = false;
            while (index < stop) {
                const double f = freq[index];
                --s.countdown;
                ++index;
                phase += f;
                if (f < limit) {
                    part[index - 1] = phase;
                } else {
                    // The return did not last: silent from its first sample on.
                    for (int32_t j = std::max(s.candidateStart - s.base, 0); j < index; ++j)
                        part[j] = 0.0;
                    s.gateState = 1;
                    failed = true;
                    break;
                }
            }
            if (!failed && s.countdown <= 0) {
                // Points back to the first sample of the return. With B = 16 and a return at index
                // 100, the countdown of 31 ends with index at 132, and 132 - 32 = 100. The index
                // is negative when the return began in an earlier block.
                events.push_back({Back, index - 2 * B});
                s.gateState = 0;
            }
            break;
        }
        }
    }
    // The fade fields are left out: they belong to applyFades() and applyFade().
    state.gateState = s.gateState;
    state.countdown = s.countdown;
    state.base = s.base;
    state.candidateStart = s.candidateStart;
    return phase;
}

// Continues the same three states over the samples after the delivered ones, to find crossings
// whose fades reach back into the delivered part. The state comes in by value and the phase is not
// advanced, because these samples are read again as the start of the next block. Call it straight
// after accumulate(), since it adds to the same event list and needs the phase reached there.
void NyquistGate::lookAhead(int32_t from, PartialState s)
{
    consumed = from;
    const int32_t B = blockSize();
    double* part = partial.data();
    const double* freq = frequency.data();
    int32_t i = from;
    while (i < end) {
        const double f = freq[i];
        switch (s.gateState) {
        case 0:
            if (f < limit) {
                part[i] = phase;
            } else {
                events.push_back({Above, i});
                s.gateState = 1;
            }
            ++i;
            break;
        case 1:
            if (f < limit && B > 0) {
                s.gateState = 2;
                s.countdown = 2 * B - 1;
                s.candidateStart = s.base + i;
            } else if (f < limit) {
                s.gateState = 0;
            } else {
                part[i] = 0.0;
            }
            ++i;
            break;
        default:
            ++i;
            if (f >= limit) {
                // A return that fails after the delivered samples silences the delivered part of it.
                for (int32_t j = std::max(s.candidateStart - s.base, 0); j <= consumed; ++j)
                    part[j] = 0.0;
                s.gateState = 1;
            } else if (--s.countdown <= 0) {
                events.push_back({Back, i - 2 * B});
                s.gateState = 0;
            }
            break;
        }
    }
}

// Multiplies the delivered samples by the part of the fade curve that falls inside this block and
// remembers how far it got, so that the next block can go on from there.
void NyquistGate::applyFade(int32_t start, int32_t m, PartialState& s)
{
    // The fade began before this block, so its first part is skipped. With 16 samples to go, a
    // start of -10 enters the curve 10 samples further on and leaves 6.
    if (start < 0) {
        s.fadePosition -= start;
        s.fadeRemaining += start;
        start = 0;
    }
    const int32_t length = std::min(s.fadeRemaining, m - start);
    // Nothing falls inside the block. A fade of 16 that started at -20 has moved 4 too far; adding
    // the negative length brings the position back to 16 and sets the remainder to 0.
    if (length <= 0) {
        s.fadePosition += length;
        s.fadeRemaining = std::max(0, s.fadeRemaining - length);
        return;
    }
    qdk::mul_64f_I(fades.curve.data() + s.fadePosition, partial.data() + start, len(length));
    s.fadePosition += length;
    s.fadeRemaining -= length;
}

// ---- SoundGenerator

SoundGenerator::SoundGenerator(int32_t hop)
    : streamHop(std::max(0, hop)), gate(fades, frequencyBlock, partialBlock)
{
    reset();
}

SoundGenerator::~SoundGenerator() = default;

// Drops the prepared graph and block contents but keeps the profile and the seed. prepare() has to
// run again before anything can be rendered.
void SoundGenerator::reset()
{
    sampleRate = 0.0;
    radiansPerHz = 0.0;
    capacity = 0;
    totalLength = 0;
    remaining = 0;
    position = 0;
    blocksRendered = 0;
    previousBlockLength = 0;
    pool.reset();
    // The steps are part of the pitch modifier chain.
    pitchSteps = nullptr;
    pitchBase.reset();
    pitchModifier.reset();
    volumeChain.reset();
    clickTrack.reset();
    pendingPitchChange = false;
    for (auto& source : noiseSources)
        source.reset();
    mixBlock.clear();
    outputBlock.clear();
    noiseBlock.clear();
    partialBlock.clear();
    frequencyBlock.clear();
    partialStates.clear();
    gate.clearEvents();
}

// Only stores values; the graph stays as it was until prepare() runs. The rate argument goes
// first, then the profile's own rate, then the fallback, which also replaces an infinite rate.
void SoundGenerator::setProfile(const Options::ToneGeneratorOptions& newProfile, double rate, uint32_t newSeed,
                                bool resetFirst)
{
    if (resetFirst)
        reset();
    profile = newProfile;
    profile.normalizeCustomSteps();
    sampleRate = rate > 0.0 ? rate : profile.samplingRate;
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        sampleRate = kFallbackRate;
    seed = newSeed;
}

void SoundGenerator::restart(const Options::ToneGeneratorOptions& newProfile, double rate, uint32_t newSeed)
{
    reset();
    setProfile(newProfile, rate, newSeed, false);
    prepare(profile.duration);
}

// Builds everything rendering needs, in an order that matters: the rate gives the radians per
// hertz used by the chains, the duration gives the length of the gradients, the noise sources must
// exist before the chains that read them, and the pitch chain sets the partial count that sizes
// the phases, amplitudes and states.
void SoundGenerator::prepare(double seconds)
{
    // renderTonal() gives up while this flag is false, so a stopped generator has to be armed
    // again here.
    running.exchange(true);
    if (!(sampleRate > 0.0))
        sampleRate = kFallbackRate;
    radiansPerHz = kTwoPi / sampleRate;
    pitchSteps = nullptr;
    pitchBase.reset();
    pitchModifier.reset();
    volumeChain.reset();
    clickTrack.reset();
    pool.reset();

    int32_t B = clampToInt32(std::trunc(sampleRate * profile.blockDuration));
    // Rounds up to a multiple of 16: 441 becomes 448. A block duration of 0 stays 0, and the gate
    // then lets partials return at once.
    B = (B + 15) / 16 * 16;
    fades.build(B);

    // A stream with pitch reads 2 * B samples beyond the hop it delivers, so that fades can start
    // before a crossing. Otherwise a call may fill up to a minute of sound.
    capacity = (streamHop > 0 && profile.hasPitch()) ? 2 * B + streamHop : clampToInt32(roundHalfAway(sampleRate * 60.0));
    capacity = std::max(capacity, 1);
    const auto size = static_cast<std::size_t>(capacity);
    mixBlock.assign(size, 0.0);
    partialBlock.assign(size, 0.0);
    frequencyHistory.assign(size, 0.0);
    frequencyBlock.assign(size, 0.0);
    // One hop more than a call fills: a stream reads whole hops from the last, shorter block.
    outputBlock.assign(size + static_cast<std::size_t>(streamHop), 0.0f);
    noiseBlock.assign(size, 0.0f);
    if (recordFundamental)
        fundamentalTrace.assign(size, 0.0);

    if (!isRenderable(profile, seconds)) {
        // Nothing sensible can be built: the tone is empty and ends at once.
        logPrintf(LogWarning, "Sound generator: the profile holds values that make no sound; nothing is rendered");
        setDuration(0.0);
        // setDuration() adds the extra frames even to an empty tone, so the lengths are cleared
        // once more.
        totalLength = remaining = 0;
        partialCount = 0;
        amplitudes.clear();
        phases.clear();
        spacing = makeSpacingPolicy(profile.overtoneSpacingType, profile.addFactor, profile.lacunarity, frequencyBlock);
        return;
    }
    setDuration(seconds);

    for (auto& [group, parameters] : profile.noiseParams) {
        if (!parameters.enabled || group < 0 || group >= int(noiseSources.size()))
            continue;
        // Scales a copy. Scaling the profile itself would multiply the amplitude again whenever
        // prepare() ran.
        Options::NoiseParam scaled = parameters;
        scaled.amplitude *= 12.0;
        noiseSources[std::size_t(group)] = std::make_unique<CoherentNoise>(scaled, sampleRate, seed);
    }

    spacing = makeSpacingPolicy(profile.overtoneSpacingType, profile.addFactor, profile.lacunarity, frequencyBlock);
    buildPitchChain();
    cleanPartialCount = kAllPartialsClean;
    // A negative phase marks a partial that has not started; renderPartial() then picks the start
    // so that the first sample has phase 0.
    phases.assign(static_cast<std::size_t>(partialCount), -1.0);
    computeAmplitudes(true);
    partialStates.resize(static_cast<std::size_t>(partialCount));
    // From decibels to a factor: -6 becomes about 0.501.
    levelGain = std::pow(10.0, profile.fromMagnitude * 0.05);
    buildVolumeChain();
}

// Sets the lengths and moves the counters to the start, but leaves the graph alone. Code that
// builds a step sequence from remaining must call this first.
void SoundGenerator::setDuration(double seconds)
{
    durationSamples = clampToInt32(std::ceil(std::max(0.0, seconds) * sampleRate));
    const int32_t B = blockSize();
    if (loop && streamHop > 0 && streamHop < durationSamples) {
        // A looped stream gets whole hops covering the tone plus 2 * B samples, so the loop point
        // falls on a hop boundary. For 1000 samples, B = 16 and a hop of 256 this is 1287 / 256 =
        // 5 hops, or 1280 samples.
        const int64_t hops = (int64_t(durationSamples) + 2 * B + streamHop - 1) / streamHop;
        totalLength = static_cast<int32_t>(std::min<int64_t>(hops * streamHop, std::numeric_limits<int32_t>::max()));
    } else {
        totalLength = durationSamples + extraFrames;
    }
    remaining = totalLength;
    position = 0;
    blocksRendered = 0;
}

// Starts the tone over without rebuilding it. Phases and gate states are kept on purpose of
// continuity: the partials run through the loop point without a phase jump.
void SoundGenerator::rewind()
{
    remaining = totalLength;
    position = 0;
    blocksRendered = 0;
    if (pitchBase)
        pitchBase->reset();
    if (pitchModifier)
        pitchModifier->reset();
    if (volumeChain)
        volumeChain->reset();
    // A looped click track starts on its first (accented) beat again.
    if (clickTrack)
        clickTrack->reset();
}

// Called at the end of a pass. Without a waiting pitch change it just rewinds. With one, it goes
// back from the short glide to the profile's full duration at the new pitch.
void SoundGenerator::restartLoop()
{
    if (!pendingPitchChange) {
        rewind();
        return;
    }
    pendingPitchChange = false;
    // Sweeps and click tracks have no step node to retune, so the whole graph is built again.
    if (!pitchSteps) {
        prepare(profile.duration);
        return;
    }
    // Must come before the sequence is built, because it refreshes remaining, the length the
    // sequence spans.
    setDuration(profile.duration);
    if (auto* constant = dynamic_cast<GenerateConstant*>(pitchBase.get()))
        constant->value = radiansPerHz * profile.fundamentalFrom;
    if (profile.fundamentalType == Options::ToneGeneratorOptions::ConstantPitch) {
        pitchSteps->constant = true;
    } else {
        pitchSteps->constant = false;
        pitchSteps->sequence->build(remaining, profile.fundamentalFrom, profile.fundamentalTo, profile.returnToStart,
                                    profile.fundamentalType, profile.transitionFraction, &profile.customSteps);
        pitchSteps->reset();
    }
    rewind();
}

// Moves a playing tone to another pitch without a rebuild. A false result means that nothing was
// changed: there is no step node to glide with, or the new pitch is less than a cent away. A new
// profile with a moving pitch gets no glide; its values wait for restartLoop().
bool SoundGenerator::changeFundamental(const Options::ToneGeneratorOptions& newProfile)
{
    if (newProfile.isConstantPitch()) {
        if (!pitchSteps)
            return false;
        const double from = profile.fundamentalFrom;
        const double to = newProfile.fundamentalFrom;
        const double cents = (from > 0.0 && to > 0.0) ? std::log(from / to) * kGeneratorCentsPerNeper : 120000.0;
        if (std::fabs(cents) < 1.0)
            return false;
        // A quarter-second glide from the pitch that sounds to the new one.
        setDuration(0.25);
        pitchSteps->constant = false;
        pitchSteps->sequence->build(remaining, from, to, false, Options::ToneGeneratorOptions::SingleStep, 100.0,
                                    nullptr);
        pitchSteps->reset();
        rewind();
    }
    profile.fundamentalFrom = newProfile.fundamentalFrom;
    profile.fundamentalTo = newProfile.fundamentalTo;
    // Makes the next restartLoop() leave the glide and set up the full tone at the pitch stored
    // above.
    pendingPitchChange = true;
    return true;
}

void SoundGenerator::updatePartials()
{
    if (!(sampleRate > 0.0))
        sampleRate = kFallbackRate;
    spacing = makeSpacingPolicy(profile.overtoneSpacingType, profile.addFactor, profile.lacunarity, frequencyBlock);
    computePartialCount(profile.fundamentalFrom);
    computeAmplitudes(false);
}

bool SoundGenerator::stepNotes(SliderSnapshot& list, double offset) const
{
    if (!pitchSteps)
        return false;
    pitchSteps->sequence->notes(list, profile.fundamentalFrom, profile.duration, offset);
    return true;
}

// Fills the amplitudes as well as the count; both depend on the fundamental passed in.
void SoundGenerator::computePartialCount(double f0)
{
    partialCount = Options::partialAmplitudes(profile, sampleRate, f0, maxPartials, amplitudes);
}

void SoundGenerator::computeAmplitudes(bool normalise)
{
    amplitudes.resize(static_cast<std::size_t>(partialCount), 0.0);
    if (!normalise)
        return;
    double sum = 0.0;
    for (double a : amplitudes)
        sum += a;
    // Dividing by the sum makes the weights add up to 1, so 1, 0.5, 0.5 become 0.5, 0.25, 0.25. A
    // sum of 0 is left as it is to avoid dividing by it.
    if (sum != 0.0) {
        for (double& a : amplitudes)
            a /= sum;
    }
}

// Hands back the start and end pitch through f and g and returns the signed distance in cents: 200
// to 400 gives 1200, the reverse -1200. Slider steps take the first and last slider instead of the
// profile's range. A pitch that is not positive gives 0.
double SoundGenerator::pitchRangeInterval(double& f, double& g) const
{
    f = profile.fundamentalFrom;
    g = profile.fundamentalTo;
    if (profile.fundamentalType == Options::ToneGeneratorOptions::OvertoneSliderSteps) {
        const std::vector<float> sliders = customStepFrequencies(profile.customSteps);
        if (!sliders.empty()) {
            f = sliders.front();
            g = sliders.back();
        }
    }
    return (f > 0.0 && g > 0.0) ? std::log(g / f) * kGeneratorCentsPerNeper : 0.0;
}

// Splits the pitch in two: pitchBase writes the phase increment per sample in radians, and
// pitchModifier changes it by a sum of cents. A linear sweep is even in hertz and goes into the
// base; a logarithmic sweep is even in cents and goes into the sum, next to steps, noise and sine.
// At 44100 samples per second, 440 Hz is an increment of about 0.0627.
void SoundGenerator::buildPitchChain()
{
    using Profile = Options::ToneGeneratorOptions;
    double f = 0.0;
    double g = 0.0;
    const double c = pitchRangeInterval(f, g);
    const double a = f * radiansPerHz;
    const double b = g * radiansPerHz;
    const int32_t type = profile.fundamentalType;
    const auto length = static_cast<uint32_t>(durationSamples);

    if (type == Profile::ClickTrack) {
        buildClickTrack(f, g);
        partialCount = 0;
        amplitudes.clear();
        return;
    }
    if (type == Profile::LinearSweep) {
        if (profile.returnToStart)
            pitchBase = std::make_unique<ModifierLinearGradientReturn>(pool, a, b, length);
        else
            pitchBase = std::make_unique<ModifierLinearGradient>(pool, a, b, length);
    } else {
        pitchBase = std::make_unique<GenerateConstant>(pool, a);
    }

    // Slider steps are never taken as constant: the first and last may be equal while those
    // between differ.
    const bool constant =
        type != Profile::OvertoneSliderSteps && (std::fabs(c) <= 0.001 || type == Profile::ConstantPitch);
    pitchSteps = nullptr;
    RendererPtr sum;
    if (type == Profile::LogSweep) {
        if (profile.returnToStart)
            sum = std::make_unique<ModifierLinearGradientReturn>(pool, 0.0, c, length);
        else
            sum = std::make_unique<ModifierLinearGradient>(pool, 0.0, c, length);
    } else if (type != Profile::LinearSweep) {
        // The step node is added for a constant pitch too, because changeFundamental() needs it
        // for its glide.
        auto steps = std::make_unique<ModifierStep>(pool, constant);
        // A borrowed pointer: the node itself moves into the sum and is owned by the pitch chain,
        // so pitchSteps must be cleared whenever that chain is released.
        pitchSteps = steps.get();
        if (!constant) {
            steps->sequence->build(totalLength, f, g, profile.returnToStart, type, profile.transitionFraction,
                                   &profile.customSteps);
            steps->reset();
        }
        sum = std::move(steps);
    }
    if (noiseSources[0])
        appendToSum(pool, sum, std::make_unique<GenerateNoise>(pool, *noiseSources[0]));
    if (profile.sineWaveParamOrDefault(0).enabled)
        appendToSum(pool, sum, sineModifier(Options::kPitchSineTarget));
    if (sum)
        pitchModifier = std::make_unique<AddCentsToValue>(pool, std::move(sum));

    // The lower end of the range has room for more partials below the limit. Counting there
    // provides for the whole range, and the gate mutes the upper ones while the pitch is high.
    computePartialCount(g < f && !constant ? g : f);
}

void SoundGenerator::buildClickTrack(double f, double g)
{
    const double tempo = profile.clickTempo > 0.0 ? profile.clickTempo : 1.0;
    const double samplesPerBeat = sampleRate / (tempo / 60.0);
    const double t = profile.clickDuration / 1000.0;
    // A whole number of half periods of the click's frequency covering at least t.
    const auto clickLength = [this, t](double x) -> double {
        if (!(x > 0.0))
            return 0.0;
        return roundHalfAway(std::ceil(2.0 * t * x) * (sampleRate / (2.0 * x)));
    };
    const double beat = std::trunc(samplesPerBeat);
    // A click longer than the beat would run into the next one.
    const auto accent = clampToInt32(std::min(clickLength(f), beat));
    const auto plain = clampToInt32(std::min(clickLength(g), beat));
    clickTrack = std::make_unique<GenerateClickTrack>(pool, f * radiansPerHz, g * radiansPerHz, samplesPerBeat, accent,
                                                      plain, profile.beatsPerMeasure);
}

// Adds the enabled modifiers below target t to slot, as cents. It reads the entries that follow t
// for as long as t is their parent, so children must stand directly behind their parent in the
// target table. A linear gradient cannot be summed as cents; its id is returned for the caller to
// place, or -1 if there is none.
int SoundGenerator::collectModifiers(int t, RendererPtr& slot)
{
    int linear = -1;
    for (int i = t + 1; i < Options::kModifierTargetCount && Options::modifierTarget(i).parent == t; ++i) {
        const Options::ModifierTarget& entry = Options::modifierTarget(i);
        switch (entry.kind) {
        case Options::IrregularityKind: {
            const Options::NoiseParam& noise = profile.noiseParam(entry.group);
            if (noise.enabled && noiseSources[std::size_t(entry.group)])
                appendToSum(pool, slot, std::make_unique<GenerateNoise>(pool, *noiseSources[std::size_t(entry.group)]));
            break;
        }
        case Options::SineOnSineKind: {
            const Options::SineWaveParam& sine = profile.sineWaveParam(entry.group);
            if (sine.enabled)
                appendToSum(pool, slot, simpleSine(sine));
            break;
        }
        case Options::GradientKind: {
            const Options::GradientParam& gradient = profile.gradientParam(entry.group);
            if (!gradient.enabled)
                break;
            if (gradient.isLog)
                addGradient(gradientNode(i), true, slot);
            else
                linear = i;
            break;
        }
        default:
            break;
        }
    }
    return linear;
}

// A logarithmic gradient is one more term in a sum; a linear one is a factor on what the slot
// already yields. A null gradient, as gradientNode() gives for an unknown type, changes nothing.
void SoundGenerator::addGradient(RendererPtr gradient, bool logarithmic, RendererPtr& slot)
{
    if (!gradient)
        return;
    if (logarithmic)
        appendToSum(pool, slot, std::move(gradient));
    else
        appendProduct(pool, slot, std::make_unique<MultiplyVector>(pool, std::move(gradient)));
}

RendererPtr SoundGenerator::gradientNode(int id)
{
    const int group = Options::modifierGroup(id);
    const int32_t steps = profile.gradientParam(group).stepCount();
    const Options::GradientParam g = profile.gradientForRendering(id, sampleRate);
    const auto length = static_cast<uint32_t>(durationSamples);
    switch (g.type) {
    case Options::GradientParam::StraightLine:
        if (g.returnToStart)
            return std::make_unique<ModifierLinearGradientReturn>(pool, g.from, g.to, length);
        return std::make_unique<ModifierLinearGradient>(pool, g.from, g.to, length);
    case Options::GradientParam::BellCurve:
        return std::make_unique<ModifierBellCurve2>(pool, g.from, g.to, length, g.returnToStart);
    case Options::GradientParam::Steps: {
        // With a stepping pitch, the gradient follows the pitch steps instead of making its own,
        // so both change at the same moments.
        if (pitchSteps && !pitchSteps->constant) {
            const std::vector<double>& p = pitchSteps->sequence->positions;
            double low = 0.0;
            double high = 1.0;
            if (!p.empty()) {
                const auto [lo, hi] = std::minmax_element(p.begin(), p.end());
                low = *lo;
                high = *hi;
                // Equal positions would make the slope below a division by 0.
                if (high == low)
                    high = low + 1.0;
            }
            // Describes a line by its middle and slope. Positions from 0 to 1200 and a gradient
            // from -6 to 0 give a middle of 600, a slope of 0.005 and a middle value of -3.
            auto node = std::make_unique<ModifierDependentStep>(pool, *pitchSteps->sequence, (low + high) / 2.0,
                                                                (g.to - g.from) / (high - low), (g.from + g.to) / 2.0);
            node->reset();
            return node;
        }
        auto node = std::make_unique<ModifierStep>(pool, false);
        node->sequence->buildEven(durationSamples, g.from, g.to, g.returnToStart, steps, profile.transitionFraction);
        node->reset();
        return node;
    }
    default:
        return nullptr;
    }
}

RendererPtr SoundGenerator::simpleSine(const Options::SineWaveParam& sine)
{
    // This node takes cycles per sample, unlike GenerateSineWave in sineModifier(), which gets
    // radians per sample.
    return std::make_unique<GenerateSimpleSineWave>(pool, sine.frequency / sampleRate, sine.amplitude);
}

// Builds the sine that modulates pitch or volume, itself modulated in frequency, amplitude or
// both. The children of target s + 1 act on its frequency and those of s + 5 on its amplitude, so
// these offsets must match the order of the target table.
RendererPtr SoundGenerator::sineModifier(int s)
{
    const Options::SineWaveParam sine = profile.sineWaveParam(Options::modifierGroup(s));
    const bool frequencyModulated = profile.isSineFrequencyModulated(s);
    const bool amplitudeModulated = profile.isSineAmplitudeModulated(s);
    if (!frequencyModulated && !amplitudeModulated)
        return simpleSine(sine);

    bool centsMode = true;
    RendererPtr frequencySum;
    RendererPtr modulator;
    const int linear = collectModifiers(s + 1, frequencySum);
    RendererPtr linearNode = linear >= 0 ? gradientNode(linear) : nullptr;
    if (linearNode) {
        // The gradient gives the increments themselves; cents from the other modifiers scale them.
        centsMode = false;
        if (frequencySum)
            modulator = std::make_unique<CompoundModifier>(pool, std::move(linearNode),
                                                           std::make_unique<AddCentsToValue>(pool, std::move(frequencySum)));
        else
            modulator = std::move(linearNode);
    } else {
        modulator = std::move(frequencySum);
    }

    RendererPtr amplitudeModifier;
    // The summed cents become a factor first; a linear gradient then multiplies it, or stands
    // alone if there were none.
    if (amplitudeModulated) {
        RendererPtr amplitudeSum;
        const int linearAmplitude = collectModifiers(s + 5, amplitudeSum);
        if (amplitudeSum)
            amplitudeModifier = std::make_unique<AddCentsToValue>(pool, std::move(amplitudeSum));
        if (linearAmplitude >= 0)
            addGradient(gradientNode(linearAmplitude), false, amplitudeModifier);
    }

    if (modulator)
        return std::make_unique<GenerateSineWave>(pool, radiansPerHz * sine.frequency, centsMode, std::move(modulator),
                                                  std::move(amplitudeModifier),
                                                  std::make_unique<MultiplyConstant>(pool, sine.amplitude));
    if (!amplitudeModifier)
        return nullptr;
    // The frequency is steady here, so the plain sine is enough and only its output is shaped.
    return std::make_unique<CompoundModifier>(pool, simpleSine(sine), std::move(amplitudeModifier));
}

// Sums noise, sine and logarithmic gradient as cents and applies them in one node; a linear
// gradient is multiplied on afterwards. It has to run after buildPitchChain(), because a stepped
// gradient looks at pitchSteps. Without modifiers the chain stays null and renderBlock() skips it.
void SoundGenerator::buildVolumeChain()
{
    RendererPtr sum;
    if (noiseSources[1])
        sum = std::make_unique<GenerateNoise>(pool, *noiseSources[1]);
    if (profile.sineWaveParamOrDefault(1).enabled)
        appendToSum(pool, sum, sineModifier(Options::kVolumeSineTarget));
    const Options::GradientParam& gradient = profile.gradientParam(1);
    if (gradient.enabled && gradient.isLog)
        appendToSum(pool, sum, gradientNode(Options::kVolumeGradientTarget));
    if (sum)
        volumeChain = std::make_unique<AddCentsToValue>(pool, std::move(sum));
    if (gradient.enabled && !gradient.isLog)
        addGradient(gradientNode(Options::kVolumeGradientTarget), false, volumeChain);
}

void SoundGenerator::ensureRandomGenerator()
{
    // Made at the first need and then kept, so the random sequence runs on from block to block.
    if (!random)
        random = createRandomGenerator(seed != 0 ? seed : randomDeviceSeed(), 0.0, 1.0, 0);
}

// Silences at most one hop after the given sample, so a stream that reads whole hops finds no
// remains of an earlier block there. The end is held within the buffer.
void SoundGenerator::clearOutputTail(int32_t from)
{
    const auto size = static_cast<int32_t>(outputBlock.size());
    from = std::max(0, from);
    const int32_t to = std::min(size, from + streamHop);
    if (to > from)
        qdk::zero_32f(outputBlock.data() + from, len(to - from));
}

// ---- Rendering

int32_t SoundGenerator::renderBlock(SoundGeneratorProgress* progress)
{
    int32_t n = 0;
    if (profile.waveformType == Options::ToneGeneratorOptions::WhiteNoiseWaveform) {
        if (remaining > 0 && capacity > 0) {
            ensureRandomGenerator();
            n = std::min(remaining, capacity);
            random->fill(outputBlock.data(), len(n));
            qdk::mulC_32f_I(0.1f, outputBlock.data(), len(n));
            // Copied into the double buffer so that the volume chain below works on noise and
            // tones alike.
            for (int32_t i = 0; i < n; ++i)
                mixBlock[std::size_t(i)] = outputBlock[std::size_t(i)];
        }
    } else {
        n = renderTonal(progress);
    }
    // Zero means that the tone has ended, or that rendering was stopped or refused by the progress
    // callback.
    if (n <= 0)
        return 0;
    if (volumeChain)
        volumeChain->combine(mixBlock.data(), static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double x = mixBlock[std::size_t(i)];
        // Converting a double beyond the float range is undefined, so the value is limited first.
        outputBlock[std::size_t(i)] = static_cast<float>(std::clamp(x, -double(FLT_MAX), double(FLT_MAX)));
    }
    if (profile.waveformType != Options::ToneGeneratorOptions::WhiteNoiseWaveform && profile.breathiness > 0.0) {
        const auto x = static_cast<float>(profile.breathiness / 100.0);
        ensureRandomGenerator();
        random->fill(noiseBlock.data(), len(n));
        qdk::mulC_32f_I(x, noiseBlock.data(), len(n));
        // The tone gives way by the share the noise takes: a breathiness of 30 mixes 0.7 of the
        // tone with 0.3 of noise.
        qdk::mulC_32f_I(1.0f - x, outputBlock.data(), len(n));
        qdk::add_32f_I(noiseBlock.data(), outputBlock.data(), len(n));
    }
    if (profile.magnitudeType == Options::ToneGeneratorOptions::NormaliseBeforeFilters)
        applyLevel(n, outputBlock.data());
    return n;
}

// Mixes one block of partials and returns the number of finished samples. It reads n samples of
// pitch but delivers m; the 2 * B between them are look-ahead and are delivered by a later call.
// The counters remaining and blocksRendered are read here but not moved.
int32_t SoundGenerator::renderTonal(SoundGeneratorProgress* progress)
{
    const int32_t n = std::min(remaining, capacity);
    if (n <= 0)
        return 0;
    const double work = double(partialCount) * double(totalLength);
    // Despite its name this is the work still to do. With 1000 samples and 10 partials it starts
    // at 10000, and after the first full-length partial it is 9000, reported as 10 percent.
    double done = double(remaining) * double(partialCount);
    if (clickTrack) {
        clickTrack->render(mixBlock.data(), static_cast<uint32_t>(n));
        return n;
    }
    const int32_t L = 2 * blockSize();
    int32_t historyOffset = 0;
    // The pitch chain has already produced the look-ahead of the previous block and cannot go
    // back, so that stretch is taken from the history and put in front.
    if (previousBlockLength > L && L > 0) {
        qdk::copy_64f(frequencyHistory.data() + (previousBlockLength - L), frequencyBlock.data(), len(L));
        historyOffset = L;
    }
    previousBlockLength = n;
    // The last block has nothing to look ahead to and delivers all it reads. Otherwise, with B =
    // 448 and a hop of 256, 1152 samples are read and 256 delivered.
    const int32_t e = (n < capacity || n == remaining) ? 0 : L;
    const int32_t m = n - e;
    qdk::zero_64f(mixBlock.data(), len(m));
    gate.end = n;
    const double hzPerRadian = sampleRate / kTwoPi;
    // The order is fixed: partial 0 writes the fundamental, and each later one moves the same
    // frequency buffer on from its predecessor.
    for (int32_t k = 0; k < partialCount; ++k) {
        renderPartial(historyOffset, m, n, k, e != 0);
        if (recordFundamental && k == 0 && fundamentalTrace.size() >= std::size_t(m))
            qdk::mulC_64f(frequencyBlock.data(), hzPerRadian, fundamentalTrace.data(), len(m));
        if (progress) {
            done -= m;
            if (!progress->progress((work - done) * 100.0 / work))
                return 0;
        }
        // Lets another thread stop a long block between partials; the unfinished mix is dropped.
        if (!running.load())
            return 0;
        qdk::sin_64f(partialBlock.data(), partialBlock.data(), len(m));
        if (k >= cleanPartialCount)
            applyFades(k, m);
        qdk::mulC_64f_I(amplitudes[std::size_t(k)], partialBlock.data(), len(m));
        qdk::add_64f_I(partialBlock.data(), mixBlock.data(), len(m));
    }
    return m;
}

// Leaves the phases of partial k in partialBlock. For k = 0 it first renders the pitch, saves it
// as history and decides how many partials stay below the limit throughout the block; those take a
// fast path without the gate.
void SoundGenerator::renderPartial(int32_t historyOffset, int32_t m, int32_t n, int32_t k, bool lookAhead)
{
    double* freq = frequencyBlock.data();
    if (k == 0) {
        const int32_t o = blocksRendered > 0 ? historyOffset : 0;
        // The first block renders its look-ahead too; later ones already hold it from the history
        // and need only m new samples. In a short last block the history may cover everything, and
        // nothing is rendered.
        const int32_t fresh = lookAhead ? (blocksRendered > 0 ? m : n) : n - o;
        if (fresh > 0) {
            if (pitchBase)
                pitchBase->render(freq + o, static_cast<uint32_t>(fresh));
            if (pitchModifier)
                pitchModifier->combine(freq + o, static_cast<uint32_t>(fresh));
        }
        spacing->prepare();
        // Saved before later partials overwrite the buffer; the next block takes its opening
        // samples from here.
        qdk::copy_64f(freq, frequencyHistory.data(), len(n));
        double peak = 0.0;
        // The highest pitch of the whole stretch, look-ahead included, decides, so a fast partial
        // has no crossing just ahead either.
        qdk::max_64f(freq, len(n), &peak);
        const int32_t g = spacing->countBelow(peak, gate.limit);
        // Fewer fast partials take effect at once, since the others now need the gate. A count
        // above partialCount is the starting value and is replaced as well.
        if (g <= cleanPartialCount || cleanPartialCount > partialCount) {
            cleanPartialCount = g;
        } else {
            // Partials join the fast path only while idle at the gate, never in a fade.
            bool idle = true;
            for (int32_t p = std::max(cleanPartialCount - 1, 0); p < std::min(g, partialCount); ++p) {
                const PartialState& s = partialStates[std::size_t(p)];
                if (s.gateState != 0 || s.fadeRemaining > 0) {
                    idle = false;
                    break;
                }
            }
            if (idle)
                cleanPartialCount = g;
        }
    } else {
        spacing->advance(static_cast<uint32_t>(m));
        // Advancing covers the m delivered samples only. A gated partial also needs its
        // frequencies in the look-ahead, so they are set directly from its number, counted from 1.
        if (k >= cleanPartialCount && n - m > 0)
            spacing->setPartial(static_cast<uint32_t>(m), static_cast<uint32_t>(n - m), k + 1);
    }

    double phase = phases[std::size_t(k)];
    // The loops add the increment before storing, so this start makes the first phase exactly 0.
    if (phase < 0.0)
        phase = -freq[0];
    if (k < cleanPartialCount) {
        double* part = partialBlock.data();
        for (int32_t i = 0; i < m; ++i) {
            phase += freq[i];
            part[i] = phase;
        }
        // Wrapping keeps the phase small, so precision does not fade over a long tone.
        phases[std::size_t(k)] = std::fmod(phase, kTwoPi);
        return;
    }
    PartialState& state = partialStates[std::size_t(k)];
    const int32_t B = blockSize();
    int32_t consumed = n;
    if (lookAhead && n >= 2 * B && B > 0) {
        // Only the delivered samples may change the saved state and phase. The 2 * B after them
        // are just enough to confirm a return that starts on the last delivered sample.
        consumed = n - 2 * B;
        phase = gate.accumulate(phase, consumed, state);
        // accumulate() has set the end to the delivered part; the look-ahead needs the full
        // length.
        gate.end = n;
        gate.lookAhead(consumed, state);
    } else {
        phase = gate.accumulate(phase, n, state);
    }
    // Advances by the delivered samples, in step with blockBase in applyFades(), so positions stay
    // comparable across blocks.
    state.base += consumed;
    phases[std::size_t(k)] = std::fmod(phase, kTwoPi);
}

// Applies the fades found by the gate to the sine of partial k. It runs after the sine is taken,
// as the curve scales amplitude, not phase. A fade left over from the previous block is finished
// first, and if it fills this block too, the new events are passed over.
void SoundGenerator::applyFades(int32_t k, int32_t m)
{
    PartialState& s = partialStates[std::size_t(k)];
    const int32_t B = blockSize();
    bool eventsSkipped = false;
    if (s.fadeRemaining > 0) {
        const int32_t c = std::min(s.fadeRemaining, m);
        qdk::mul_64f_I(fades.curve.data() + s.fadePosition, partialBlock.data(), len(c));
        s.fadePosition += c;
        s.fadeRemaining -= c;
        eventsSkipped = s.fadeRemaining > 0;
    }
    if (!eventsSkipped) {
        for (const NyquistGate::Event& event : gate.events) {
            const int32_t p = event.index;
            // A crossing seen in the look-ahead comes up again in the next block. Its absolute
            // position shows that it has been dealt with. A return more than B samples before the
            // block has no fade left to apply.
            if (p + s.blockBase == s.fadeEvent || p < -B)
                continue;
            int32_t start = 0;
            if (event.kind == NyquistGate::Back) {
                // Still in the look-ahead: the fade-in starts at the return itself, so a later
                // block will handle it.
                if (p >= m)
                    continue;
                // The second half of the curve, from B on, is the fade-in; the fade-out starts at
                // 0.
                s.fadePosition = B;
                start = p;
            } else {
                // The fade-out ends right before the first muted sample. With B = 16 and a
                // crossing at 20, it covers samples 4 to 19.
                start = p - B;
                if (start >= m)
                    continue;
                s.fadePosition = 0;
            }
            s.fadeEvent = p + s.blockBase;
            s.fadeRemaining = B;
            gate.applyFade(start, m, s);
        }
    }
    s.blockBase += m;
}

// Scales the block so that its peak becomes levelGain: a peak of 0.25 and a gain of 0.5 double it.
// With compression on, each interval is levelled by its own peak, which evens out loud and quiet
// stretches.
void SoundGenerator::applyLevel(int32_t n, float* block) const
{
    if (n <= 0)
        return;
    const auto level = [this](float* piece, int32_t count) {
        const float peak = peakOf(piece, count);
        if (peak < kSilentPeak)
            return;
        qdk::mulC_32f_I(static_cast<float>(levelGain / peak), piece, len(count));
    };
    if (profile.compressDynamicRange && profile.normalizationInterval != 0.0) {
        // At least one sample, or the loop below would never advance.
        const int32_t interval = std::max(1, clampToInt32(roundHalfAway(profile.normalizationInterval * sampleRate)));
        for (int32_t at = 0; at < n; at += interval)
            level(block + at, std::min(interval, n - at));
        return;
    }
    level(block, n);
}
