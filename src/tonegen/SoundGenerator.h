#pragma once
// The tone synthesiser. It holds its own copy of a tone-generator profile, turns it into the
// synthesis graph (pitch base and modifier, volume chain or click track, noise sources, spacing
// policy, partial amplitudes) and renders the tone block by block into 32-bit floats: partials
// summed from the fundamental's instantaneous frequency, partials at or above half the sample rate
// silenced with raised-cosine fades seen ahead, then the volume chain, white noise, breathiness and
// levelling. Used by one thread at a time (a player serialises its calls with its own mutex); only
// the running flag may be cleared from another thread. Blocks are sized in prepare; rendering then
// allocates nothing once the scratch pool has grown.

#include "engine/store/audio/FadeCurve.h"
#include "kit/AlignedAllocator.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/SoundGeneratorPolicies.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

class CoherentNoise;
class RandomGenerator;
struct SliderSnapshot;

// Progress of a long rendering; answering false cancels it.
class SoundGeneratorProgress
{
public:
    virtual ~SoundGeneratorProgress() = default;
    // percent: 0..100. Called on the rendering thread.
    virtual bool progress(double percent) = 0;
};

// The state of one partial at the gate of half the sample rate.
struct PartialState
{
    int32_t gateState = 0; // 0 below the limit, 1 above, 2 returning (not yet confirmed)
    int32_t countdown = 0;
    int32_t base = 0;           // samples of this partial consumed before the current call
    int32_t candidateStart = 0; // absolute sample where the current return began
    int32_t fadePosition = 0;
    int32_t fadeRemaining = 0;
    int32_t fadeEvent = 0;
    int32_t blockBase = 0; // absolute index of the current call's first output sample
};

// Silences a partial while its frequency is at or above the limit, and finds the crossings that
// its fades are placed by.
class NyquistGate
{
public:
    enum EventKind { Above = 0, Back = 1 };
    struct Event
    {
        int32_t kind;
        int32_t index; // sample index within the call
    };

    NyquistGate(FadeCurve64& fades, DoubleVector& frequency, DoubleVector& partial)
        : fades(fades), frequency(frequency), partial(partial)
    {
    }

    // Walks count samples from the partial's state, writing running phases (0 while silenced) and
    // recording crossings; answers the phase after them.
    double accumulate(double phase, int32_t count, PartialState& state);
    // The same walk on a copy of the state from index `from` to end, without moving the phase:
    // finds what the samples after the delivered ones decide about the delivered ones.
    void lookAhead(int32_t from, PartialState state);
    // Applies a running fade to the partial's samples from start up to m.
    void applyFade(int32_t start, int32_t m, PartialState& state);
    void clearEvents() { events.clear(); }

    double limit = std::numbers::pi;
    std::vector<Event> events;
    int32_t consumed = 0;
    int32_t end = 0;

private:
    int32_t blockSize() const { return fades.count; }

    FadeCurve64& fades;
    DoubleVector& frequency;
    DoubleVector& partial;
    int32_t index = 0;
    double phase = 0.0;
};

class SoundGenerator
{
public:
    static constexpr int32_t kMaxPartials = 1000;

    // streamHop: the new samples each render call delivers while streaming (0: one call renders up
    // to 60 seconds).
    explicit SoundGenerator(int32_t streamHop = 0);
    ~SoundGenerator();
    SoundGenerator(const SoundGenerator&) = delete;
    SoundGenerator& operator=(const SoundGenerator&) = delete;

    // Discards the graph, the noise sources and the partial states and empties the blocks (their
    // storage stays); the phases and the random generator are kept.
    void reset();
    // Takes a copy of the profile (custom steps normalised); sampleRate 0 means the profile's own.
    // Builds nothing.
    void setProfile(const Options::ToneGeneratorOptions& profile, double sampleRate, uint32_t seed, bool resetFirst);
    // reset, setProfile, prepare(profile's duration).
    void restart(const Options::ToneGeneratorOptions& profile, double sampleRate, uint32_t seed);
    // Builds everything for the current profile for a tone of `seconds`.
    void prepare(double seconds);
    void setDuration(double seconds);
    // The tone again from its start; phases and noise run on, so a loop has no phase jump.
    void rewind();
    // A looping player's tone has run out: takes a pending fundamental change, then rewinds.
    void restartLoop();
    // A live change of the fundamental; answers whether it was taken.
    bool changeFundamental(const Options::ToneGeneratorOptions& profile);
    // The spacing policy, partial count and amplitudes (not normalised) of the current profile
    // at fundamentalFrom.
    void updatePartials();
    // One note per position of the pitch steps, placed at offset seconds; false without steps.
    bool stepNotes(SliderSnapshot& list, double offset) const;

    // Renders the next samples into the output block and answers their count (0: ended,
    // cancelled or stopped). The caller keeps remaining, position and blocks rendered.
    int32_t renderBlock(SoundGeneratorProgress* progress);
    // Levels n samples to the level gain, chunk by chunk with compressDynamicRange. A (nearly)
    // silent chunk is left as it is.
    void applyLevel(int32_t n, float* block) const;

    // ---- State the stream and the players read or set
    std::atomic<bool> running{true};
    bool loop = false;
    Options::ToneGeneratorOptions profile;
    double sampleRate = 0.0;
    double radiansPerHz = 0.0;
    int32_t streamHop = 0;
    int32_t extraFrames = 0;
    int32_t capacity = 0;
    int32_t durationSamples = 0;
    int32_t totalLength = 0;
    int32_t remaining = 0;
    int32_t position = 0;
    int32_t blocksRendered = 0;
    int32_t previousBlockLength = 0;
    int32_t maxPartials = kMaxPartials;
    int32_t partialCount = 0;
    int32_t cleanPartialCount = 1;
    double levelGain = 1.0;
    uint32_t seed = 0;
    bool recordFundamental = false;
    DoubleVector fundamentalTrace; // Hz per delivered sample of the last block
    std::vector<double> amplitudes;
    FloatVector outputBlock;

    int32_t blockSize() const { return fades.count; }
    const FloatVector& output() const { return outputBlock; }
    // Zeroes the output block from `from` for the stream's hop (the stream reads whole hops).
    void clearOutputTail(int32_t from);
    bool hasPitchSteps() const { return pitchSteps != nullptr; }

private:
    int32_t renderTonal(SoundGeneratorProgress* progress);
    void renderPartial(int32_t historyOffset, int32_t m, int32_t n, int32_t k, bool lookAhead);
    void applyFades(int32_t k, int32_t m);
    void buildPitchChain();
    void buildClickTrack(double f, double g);
    void buildVolumeChain();
    void computePartialCount(double f0);
    void computeAmplitudes(bool normalise);
    double pitchRangeInterval(double& f, double& g) const;
    // The modifiers under target t summed into slot; answers the target of the one linear
    // gradient among them (-1: none), which the caller builds.
    int collectModifiers(int t, SoundGeneratorPolicies::RendererPtr& slot);
    void addGradient(SoundGeneratorPolicies::RendererPtr gradient, bool logarithmic,
                     SoundGeneratorPolicies::RendererPtr& slot);
    SoundGeneratorPolicies::RendererPtr gradientNode(int id);
    SoundGeneratorPolicies::RendererPtr sineModifier(int sineTarget);
    SoundGeneratorPolicies::RendererPtr simpleSine(const Options::SineWaveParam& sine);
    void ensureRandomGenerator();

    SoundGeneratorPolicies::RenderBufferPool pool;
    SoundGeneratorPolicies::RendererPtr pitchBase;
    SoundGeneratorPolicies::RendererPtr pitchModifier;
    SoundGeneratorPolicies::RendererPtr volumeChain;
    SoundGeneratorPolicies::RendererPtr clickTrack;
    SoundGeneratorPolicies::ModifierStep* pitchSteps = nullptr;
    bool pendingPitchChange = false;
    std::unique_ptr<SoundGeneratorPolicies::SpacingPolicy> spacing;
    std::array<std::unique_ptr<CoherentNoise>, 6> noiseSources;
    DoubleVector mixBlock;
    DoubleVector partialBlock;
    std::vector<double> phases;
    std::vector<PartialState> partialStates;
    DoubleVector frequencyHistory;
    DoubleVector frequencyBlock;
    FadeCurve64 fades;
    NyquistGate gate;
    FloatVector noiseBlock;
    std::unique_ptr<RandomGenerator> random;
};
