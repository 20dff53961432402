#pragma once
// The sound generator as a stream of float blocks for its consumers: the tone-generator player
// (real-time mode: the resonance filter runs frame by frame with overlap-add and every call
// delivers one hop, levelled by a smooth gain ramp), the command that inserts generated sound and
// the system check (block path: whole generator blocks, filtered in frames that continue across
// blocks, the tail filtered when the tone ends). Used by one thread at a time; the player
// serialises restart, filter updates, fundamental changes, replay and reading with its own mutex.
// Buffers are sized in restart; rendering allocates nothing.

#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <memory>

class FormantEstimator;
class FormantPath;
class SoundGenerator;
class SoundGeneratorProgress;
class SpectralFilter;
namespace Options {
class ToneGeneratorOptions;
}

class SoundGeneratorStream
{
public:
    // The resonance filter's frame length.
    static constexpr int32_t kFilterSize = 4096;

    SoundGeneratorStream(SoundGenerator& generator, bool realTimeMode);
    ~SoundGeneratorStream();
    SoundGeneratorStream(const SoundGeneratorStream&) = delete;
    SoundGeneratorStream& operator=(const SoundGeneratorStream&) = delete;

    // Starts the profile's tone: sampleRate 0 is the profile's own rate, seed 0 a fresh seed for
    // every random source.
    void restart(const Options::ToneGeneratorOptions& profile, double sampleRate, uint32_t seed);
    // The next block: its samples are the first n values of output(); 0 when the tone has ended
    // or the progress cancelled it.
    int32_t renderBlock(SoundGeneratorProgress* progress = nullptr);
    // Makes, updates or removes the filter objects for the profile and sets the hop.
    void configureFilter(const Options::ToneGeneratorOptions& profile, double sampleRate);
    // New resonance filters while playing (a smooth transition in real-time mode).
    void updateFilter(const Options::ToneGeneratorOptions& profile);
    // The same tone again from its start without rebuilding it.
    void replay();

    const float* output() const { return outputBlock.data(); }
    int32_t hopSize() const { return hop; }
    bool isRealTime() const { return realTimeMode; }
    bool hasFilter() const { return filter != nullptr; }
    SoundGenerator& soundGenerator() const { return generator; }

private:
    int32_t pullGeneratorBlock(SoundGeneratorProgress* progress);
    int32_t renderRealTime(SoundGeneratorProgress* progress);
    int32_t renderWholeBlocks(SoundGeneratorProgress* progress);
    void filterFrame(int32_t frameOffset);
    void runGainRamp(float* block, int32_t n);
    void resetCarry();

    SoundGenerator& generator;
    std::unique_ptr<FormantEstimator> estimator;
    std::unique_ptr<SpectralFilter> filter;
    std::unique_ptr<FormantPath> path;

    // The gain ramp of real-time levelling (a cubic Hermite curve from hop to hop).
    double startGain = 0.0;
    double targetGain = 0.0;
    double currentGain = 0.0;
    double startSlope = 0.0;
    double endSlope = 0.0;
    double previousGain = 0.0;
    double currentSlope = 0.0;
    int32_t rampLength = 1024;
    double step = 1.0 / 1024.0;
    int32_t rampPosition = 0;

    FloatVector hopInput;
    FloatVector outputBlock;
    bool realTimeMode;
    bool first = false;
    int32_t hop = 0;
    int32_t available = 0;
    int32_t consumed = 0;

    // The block path's frames continue across generator blocks: the samples not yet covered by a
    // whole frame wait in pending, the second half of the last frame in overlapTail.
    FloatVector pending;
    int32_t pendingLength = 0;
    int64_t pendingStart = 0; // generator sample index of pending[0]
    FloatVector overlapTail;
    bool anyFrame = false;
};
