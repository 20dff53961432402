#pragma once
// The tone generator's side of the engine's generated-sound interface: whole sounds for the
// command that inserts generated sound into a recording, and streams for live playback. The
// application installs the factory at start-up (setGeneratedSoundFactory).

#include "engine/control/commands/CommandSession.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/SoundGenerator.h"
#include "tonegen/SoundGeneratorStream.h"

#include <cstdint>
#include <memory>

// A profile's whole sound in whole blocks (seed 0: fresh random sources), the mono stream copied
// into every channel. Made and read on the thread of the insert command.
class ToneGeneratorInsertSound : public FileManagerCommands::GeneratedSound
{
public:
    ToneGeneratorInsertSound(const Options::ToneGeneratorOptions& profile, double sampleRate, int channels);

    int64_t totalFrames() const override;
    int renderBlock(float* out, int maxFrames) override;
    // True (with the peak as divisor) when what was rendered went beyond full scale.
    bool needsNormalisation(float& divisor) const override;
    // With "Add slider for each note" and a stepwise fundamental: one slider per note.
    bool slidersAt(double timeOffset, SliderSnapshot& sliders) const override;

private:
    SoundGenerator generator;
    SoundGeneratorStream stream;
    int channels;
    const float* block = nullptr;
    int32_t blockLength = 0;
    int32_t blockPosition = 0;
    float peak = 0.0f;
};

// A live stream over its own generator (real-time filtering when asked).
class ToneGeneratorStreamSource : public GeneratedSoundStream
{
public:
    explicit ToneGeneratorStreamSource(bool realTime);

    void restart(const Options::ToneGeneratorOptions& profile, double sampleRate, uint32_t seed) override;
    int renderBlock() override;
    const float* output() const override;
    void replay() override;
    void updateFilter(const Options::ToneGeneratorOptions& profile) override;
    bool changeFundamental(const Options::ToneGeneratorOptions& profile) override;
    void restartLoop() override;
    void setLoop(bool on) override;
    bool isLooping() const override;
    void setMaxPartials(int count) override;
    int64_t totalFrames() const override;
    int64_t remainingFrames() const override;

private:
    SoundGenerator generator;
    SoundGeneratorStream stream;
};

class ToneGeneratorSoundFactory : public GeneratedSoundFactory
{
public:
    std::unique_ptr<FileManagerCommands::GeneratedSound>
    createGeneratedSound(const Options::ToneGeneratorOptions& profile, double sampleRate, int channels) override;
    std::unique_ptr<GeneratedSoundStream> createStream(bool realTime) override;
};

// The process-wide factory the application installs.
ToneGeneratorSoundFactory& toneGeneratorSoundFactory();
