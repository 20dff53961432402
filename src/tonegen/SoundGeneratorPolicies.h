#pragma once
// The synthesis graph of the tone generator: small polymorphic renderers that fill, or modify in
// place, a block of consecutive samples (one double per sample) with a pitch, a volume, the rate or
// depth of a vibrato or tremolo, their irregularities and gradients; the pool of scratch blocks
// they share; the walker over a step sequence; and the spacing policies that derive every partial's
// instantaneous frequency from the fundamental's. Values are phase increments (radians per sample),
// cents (x stands for 2^(x/1200)) or plain numbers. A graph, its pool and its policy belong to one
// sound generator and are used by one thread at a time; nothing here locks or logs.

#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <memory>
#include <vector>

class CoherentNoise;
class FundamentalSequence;

namespace SoundGeneratorPolicies {

// Scratch blocks by nesting level: a node that needs a temporary while a child of it needs one
// gets another block, nodes at the same level reuse one. Blocks only grow, so rendering allocates
// nothing once every level has its block at the longest length.
class RenderBufferPool
{
public:
    // A block of n samples (kept contents, new elements zero), held until the lease ends.
    class Lease
    {
    public:
        Lease(RenderBufferPool& pool, uint32_t n);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        double* data() const { return block; }

    private:
        RenderBufferPool& pool;
        double* block;
    };

    // Depth back to 1; the blocks stay.
    void reset() { depth = 1; }
    std::size_t blockCount() const { return blocks.size(); }

private:
    double* acquire(uint32_t n);
    void release();

    std::vector<std::unique_ptr<DoubleVector>> blocks;
    std::size_t depth = 1; // 1 + the blocks in use
};

class SoundRenderer
{
public:
    explicit SoundRenderer(RenderBufferPool& pool) : pool(pool) {}
    virtual ~SoundRenderer();
    // Back to the start of the tone.
    virtual void reset();
    // Writes n values.
    virtual void render(double* block, uint32_t n);
    // Modifies n values in place.
    virtual void combine(double* block, uint32_t n);

protected:
    RenderBufferPool& pool;
};

using RendererPtr = std::unique_ptr<SoundRenderer>;

class GenerateConstant : public SoundRenderer
{
public:
    GenerateConstant(RenderBufferPool& pool, double value) : SoundRenderer(pool), value(value) {}
    void render(double* block, uint32_t n) override;
    double value;
};

// The values of one of the generator's noise sources (not owned), continuing across calls.
class GenerateNoise : public SoundRenderer
{
public:
    GenerateNoise(RenderBufferPool& pool, const CoherentNoise& source) : SoundRenderer(pool), source(source) {}
    void reset() override { position = 0; }
    void render(double* block, uint32_t n) override;

private:
    const CoherentNoise& source;
    uint32_t position = 0;
};

// amplitude x sin(2 pi f t), starting at 0; the phase runs on through a reset.
class GenerateSimpleSineWave : public SoundRenderer
{
public:
    GenerateSimpleSineWave(RenderBufferPool& pool, double relativeFrequency, double amplitude);
    void render(double* block, uint32_t n) override;

    double phase = 4.71238898038469; // 3 pi / 2
    double relativeFrequency;        // Hz / sample rate
    double amplitude;
};

// A sine wave whose increments come from a modulator (cents around a base increment, or the
// increments themselves), optionally scaled by an amplitude modifier and factor.
class GenerateSineWave : public SoundRenderer
{
public:
    GenerateSineWave(RenderBufferPool& pool, double baseIncrement, bool centsMode, RendererPtr frequencyModulator,
                     RendererPtr amplitudeModifier, RendererPtr amplitudeFactor);
    void reset() override;
    void render(double* block, uint32_t n) override;

    double baseIncrement;
    double phase = 0.0;
    bool centsMode;

private:
    RendererPtr frequencyModulator;
    RendererPtr amplitudeModifier;
    RendererPtr amplitudeFactor;
};

// Clicks of a whole number of half periods at the start of every beat, the first beat of each
// measure at the accent pitch. Beats are placed by absolute sample position, so a click track
// renders the same in one call or many, and starts again from its first beat after a reset.
class GenerateClickTrack : public SoundRenderer
{
public:
    GenerateClickTrack(RenderBufferPool& pool, double accentIncrement, double plainIncrement, double samplesPerBeat,
                       int32_t accentLength, int32_t plainLength, int32_t beatsPerMeasure);
    void reset() override;
    void render(double* block, uint32_t n) override;

    double accentIncrement;
    double plainIncrement;
    double samplesPerBeat;
    int32_t accentLength;
    int32_t plainLength;
    int32_t beatCounter = 0;
    int32_t beatsPerMeasure;

private:
    int64_t position = 0;
};

// A ramp from `from` to just short of `to` over length samples, then `to`.
class ModifierLinearGradient : public SoundRenderer
{
public:
    ModifierLinearGradient(RenderBufferPool& pool, double from, double to, uint32_t length);
    void reset() override { position = 0; }
    void render(double* block, uint32_t n) override;

    double from;
    double to;
    double step;
    uint32_t length;
    uint32_t position = 0;
};

// Up from `from` for half the length, back down for the rest, then `from`.
class ModifierLinearGradientReturn : public SoundRenderer
{
public:
    ModifierLinearGradientReturn(RenderBufferPool& pool, double from, double to, uint32_t length);
    void reset() override { position = 0; }
    void render(double* block, uint32_t n) override;

    double from;
    double step;
    double peak;
    uint32_t length;
    uint32_t half;
    uint32_t position = 0;
};

// A raised-cosine bell from `from` towards `to` (and back with returnToStart) over length samples.
class ModifierBellCurve2 : public SoundRenderer
{
public:
    ModifierBellCurve2(RenderBufferPool& pool, double from, double to, uint32_t length, bool returnToStart);
    void reset() override { position = 0; }
    void render(double* block, uint32_t n) override;

    double from;
    double to;
    double halfRange;
    double step;
    double middle;
    uint32_t length;
    uint32_t position = 0;
    bool returnToStart;
};

// Walks a step sequence: the first position held for the first hold, every later one but the last
// for the hold, each followed by the transition curve towards the next; the last held for ever.
class StepCursor
{
public:
    explicit StepCursor(const FundamentalSequence* sequence = nullptr) : sequence(sequence) {}
    void setSequence(const FundamentalSequence* s) { sequence = s; }
    void restart();
    double next();

private:
    void enter(int32_t index);

    const FundamentalSequence* sequence;
    int32_t stepIndex = 0;
    int32_t holdCounter = 0;
    int32_t transitionCounter = 0;
    double current = 0.0;
    double difference = 0.0;
    int32_t holdLength = 0;
    int32_t transitionLength = 0;
};

// The pitch steps (or a stepped gradient): zeros while constant, else the walk of its sequence.
class ModifierStep : public SoundRenderer
{
public:
    ModifierStep(RenderBufferPool& pool, bool constant);
    ~ModifierStep() override;
    void reset() override { cursor.restart(); }
    void render(double* block, uint32_t n) override;

    bool constant;
    std::unique_ptr<FundamentalSequence> sequence;
    StepCursor cursor;
};

// Another step sequence (not owned) mapped from its value range onto this gradient's.
class ModifierDependentStep : public SoundRenderer
{
public:
    ModifierDependentStep(RenderBufferPool& pool, const FundamentalSequence& sequence, double inputMiddle,
                          double scale, double outputMiddle);
    void reset() override { cursor.restart(); }
    void render(double* block, uint32_t n) override;

    StepCursor cursor;
    double inputMiddle;
    double scale;
    double outputMiddle;
};

class MultiplyConstant : public SoundRenderer
{
public:
    MultiplyConstant(RenderBufferPool& pool, double factor) : SoundRenderer(pool), factor(factor) {}
    void combine(double* block, uint32_t n) override;
    double factor;
};

// block x= the child's values.
class MultiplyVector : public SoundRenderer
{
public:
    MultiplyVector(RenderBufferPool& pool, RendererPtr child) : SoundRenderer(pool), child(std::move(child)) {}
    void reset() override;
    void combine(double* block, uint32_t n) override;

private:
    RendererPtr child;
};

// block x= 2^(child's cents / 1200); render does the same in place.
class AddCentsToValue : public SoundRenderer
{
public:
    AddCentsToValue(RenderBufferPool& pool, RendererPtr child) : SoundRenderer(pool), child(std::move(child)) {}
    void reset() override;
    void render(double* block, uint32_t n) override;
    void combine(double* block, uint32_t n) override;

private:
    RendererPtr child;
};

// The first node's values plus every further node's.
class SumCents : public SoundRenderer
{
public:
    SumCents(RenderBufferPool& pool, RendererPtr first) : SoundRenderer(pool), first(std::move(first)) {}
    void reset() override;
    void render(double* block, uint32_t n) override;
    void append(RendererPtr node) { further.push_back(std::move(node)); }

private:
    RendererPtr first;
    std::vector<RendererPtr> further;
};

// The first node renders, the second combines into it; combine does the same.
class CompoundModifier : public SoundRenderer
{
public:
    CompoundModifier(RenderBufferPool& pool, RendererPtr first, RendererPtr second)
        : SoundRenderer(pool), first(std::move(first)), second(std::move(second))
    {
    }
    void reset() override;
    void render(double* block, uint32_t n) override;
    void combine(double* block, uint32_t n) override;

private:
    RendererPtr first;
    RendererPtr second;
};

// An empty slot takes the node; a sum gains it; anything else becomes a sum of both.
void appendToSum(RenderBufferPool& pool, RendererPtr& slot, RendererPtr node);
// An empty slot takes the node; otherwise the slot becomes the compound of both.
void appendProduct(RenderBufferPool& pool, RendererPtr& slot, RendererPtr node);

// Derives the partials' increments from the fundamental's, in the generator's frequency block.
// The base policy puts every partial on the fundamental.
class SpacingPolicy
{
public:
    explicit SpacingPolicy(DoubleVector& frequency) : frequency(frequency) {}
    virtual ~SpacingPolicy();
    // Once per block, after the fundamental's increments were rendered.
    virtual void prepare();
    // Turns the first n values from partial k into partial k + 1.
    virtual void advance(uint32_t n);
    // Writes partial k's increments (k = 1 is the fundamental) for samples start .. start + count - 1.
    virtual void setPartial(uint32_t start, uint32_t count, int32_t k);
    // Partials strictly below limit for a fundamental f0 (same units).
    virtual int32_t countBelow(double f0, double limit) const;
    virtual double partialFrequency(double f0, int32_t k) const;

protected:
    DoubleVector& frequency;
};

// Partial k at f0 x (1 + (k - 1) d).
class SpacingPolicyDelta : public SpacingPolicy
{
public:
    SpacingPolicyDelta(DoubleVector& frequency, double delta) : SpacingPolicy(frequency), delta(delta) {}
    void prepare() override;
    void advance(uint32_t n) override;
    void setPartial(uint32_t start, uint32_t count, int32_t k) override;
    int32_t countBelow(double f0, double limit) const override;
    double partialFrequency(double f0, int32_t k) const override;

private:
    double delta;
    bool ready = true;
    DoubleVector copy;
};

// Partial k at f0 x L^(k - 1).
class SpacingPolicyLacunarity : public SpacingPolicy
{
public:
    SpacingPolicyLacunarity(DoubleVector& frequency, double lacunarity);
    void prepare() override;
    void advance(uint32_t n) override;
    void setPartial(uint32_t start, uint32_t count, int32_t k) override;
    int32_t countBelow(double f0, double limit) const override;
    double partialFrequency(double f0, int32_t k) const override;

private:
    double lacunarity;
    double logLacunarity;
    double inverseLog;
    DoubleVector copy;
};

// The policy of a profile's overtoneSpacingType (the base policy for an unknown type).
std::unique_ptr<SpacingPolicy> makeSpacingPolicy(int32_t spacingType, double addFactor, double lacunarity,
                                                 DoubleVector& frequency);

} // namespace SoundGeneratorPolicies
