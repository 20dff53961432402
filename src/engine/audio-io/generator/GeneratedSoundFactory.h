// Generated sound for the engine: the tone generator's synthesiser sits above the engine, so the
// engine reaches it through this interface. The application installs the tone generator's factory
// at start-up, tests install theirs; without one there is no generated sound. The insert command
// takes whole sounds from it, the sound-generator player a stream it pulls blocks from.
#pragma once

#include <cstdint>
#include <memory>

namespace Options {
class ToneGeneratorOptions;
}
struct SliderSnapshot;

// A tone-generator profile as a stream of mono float blocks, filtered through its resonances and
// levelled. Used by one thread at a time: a player calls it under its own mutex.
class GeneratedSoundStream
{
public:
    virtual ~GeneratedSoundStream() = default;
    // Starts the profile's tone from its beginning; sampleRate 0 is the profile's own rate, seed 0
    // a fresh seed for every random source.
    virtual void restart(const Options::ToneGeneratorOptions& profile, double sampleRate, uint32_t seed) = 0;
    // Renders the next block and answers its length (0: the tone has ended).
    virtual int renderBlock() = 0;
    // The block renderBlock made (valid until the next call).
    virtual const float* output() const = 0;
    // The same tone again from its start, without rebuilding it.
    virtual void replay() = 0;
    // The profile's resonance filters while the tone sounds.
    virtual void updateFilter(const Options::ToneGeneratorOptions& profile) = 0;
    // A new fundamental while the tone sounds; false when there is nothing to change.
    virtual bool changeFundamental(const Options::ToneGeneratorOptions& profile) = 0;
    // A looping tone that has ended starts again (taking a pending fundamental change).
    virtual void restartLoop() = 0;
    virtual void setLoop(bool on) = 0;
    virtual bool isLooping() const = 0;
    // The most partials a tone may have (players keep it low for the audio thread's sake).
    virtual void setMaxPartials(int count) = 0;
    // Samples of the whole tone and still to come.
    virtual int64_t totalFrames() const = 0;
    virtual int64_t remainingFrames() const = 0;
};

// A whole generated sound for the insert command, rendered block by block.
class GeneratedSound
{
public:
    virtual ~GeneratedSound() = default;
    // Frames of the whole sound.
    virtual std::int64_t totalFrames() const = 0;
    // Renders the next frames (interleaved, the session's channel count) into out, at most
    // maxFrames; 0 when the sound has ended.
    virtual int renderBlock(float* out, int maxFrames) = 0;
    // After rendering: whether the output must be divided by divisor to stay within full scale.
    virtual bool needsNormalisation(float& divisor) const = 0;
    // The overtone sliders of the sound's notes placed at timeOffset seconds; false without any.
    virtual bool slidersAt(double timeOffset, SliderSnapshot& sliders) const = 0;
};

class GeneratedSoundFactory
{
public:
    virtual ~GeneratedSoundFactory() = default;
    // The profile's whole sound at sampleRate with channels interleaved (the same sound in every
    // channel), rendered in whole blocks with a fresh seed, for inserting into a recording. The
    // caller owns it; GUI thread.
    virtual std::unique_ptr<GeneratedSound>
    createGeneratedSound(const Options::ToneGeneratorOptions& profile, double sampleRate, int channels) = 0;
    // A stream for live playback: realTime filters frame by frame with overlap-add and delivers
    // blocks of one hop. The caller owns it; GUI thread.
    virtual std::unique_ptr<GeneratedSoundStream> createStream(bool realTime) = 0;
};

// The installed factory, or null. Installed and removed on the GUI thread; the factory must
// outlive its installation.
GeneratedSoundFactory* generatedSoundFactory();
void setGeneratedSoundFactory(GeneratedSoundFactory* factory);
