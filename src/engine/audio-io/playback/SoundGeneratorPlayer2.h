// Playback of the tone generator's sound: a data source that pulls the generator's blocks, a fade
// controller that loops it (over the profile's duration, or endlessly), fades it in and out and
// begins it anew at every loop, and an output player of its own that keeps its stream open for
// ten seconds after a stop, so that starting again soon is immediate.
#pragma once

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/audio-io/playback/FadeController.h"

#include <memory>
#include <mutex>

class DeviceOptionsManager;
class GeneratedSoundStream;
class PlayerBase;
namespace Options {
class ToneGeneratorOptions;
}

// The engine's player of generated sound.
class FormantPlayerBase
{
public:
    virtual ~FormantPlayerBase() = default;
    // The output player (owned by this object); GUI thread.
    virtual PlayerBase* player() = 0;
    // Every operation below runs on the GUI thread.
    virtual void setSampleRate(int rate) = 0;
    // The profile has changed while it sounds (a new fundamental glides).
    virtual void applyProfile() = 0;
    // The profile's resonance filters have changed while it sounds.
    virtual void applyFilterSettings() = 0;
    // Fades out, begins the sound anew and fades in.
    virtual void restart() = 0;
    // No lock: a float store read by the callback.
    virtual void setVolume(float volume) = 0;
    virtual void start(int latencyMs, int fadeTimeMs) = 0;
    // Fades out; keepOpen lets the stream run ten seconds of silence before it completes.
    virtual void stop(bool keepOpen) = 0;
    virtual void stopKeepingOpen() = 0;
};

// The generator's sound as an endless mono playback source. The stream comes from the installed
// generated-sound factory; without one the source is silent and ends at once.
class SoundGeneratorDataSource : public PlaybackDataSource
{
public:
    // profile is not owned and must outlive the source.
    explicit SoundGeneratorDataSource(Options::ToneGeneratorOptions& profile);
    ~SoundGeneratorDataSource() override;

    int frameCount() override;
    int channelCount() override { return 1; }
    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override;
    int sampleRate() override;
    bool isValid() override { return true; }
    // Audio callback thread, under the output mutex.
    bool readForPlayback(float* buffer, int sampleCount, int& position) override;

    // Under the output mutex.
    void restartStream();
    void resetStream();

    Options::ToneGeneratorOptions& profile;
    std::unique_ptr<GeneratedSoundStream> stream;
    int blockRemaining = 0;
    int blockPosition = 0;
    // Frames delivered since the sound was last begun anew.
    long long framesSinceStart = 0;
};

class SoundGeneratorOutput
{
public:
    // deviceOptions and source are not owned; listener hears the controller and the fade buffer.
    SoundGeneratorOutput(DeviceOptionsManager* deviceOptions, SoundGeneratorDataSource* source, int playerNumber,
                         PlaybackControllerListener* listener);
    ~SoundGeneratorOutput();

    // GUI thread, without the mutex: a new rate stops a playing stream first.
    void setSampleRate(int rate);
    // GUI thread, the mutex held by the caller.
    void start(int fadeTimeMs, int loopLength);
    // GUI thread, takes the mutex.
    void stop(bool keepOpen);

    DeviceOptionsManager* deviceOptions = nullptr;
    std::mutex mutex;
    SoundGeneratorDataSource* source = nullptr;
    std::unique_ptr<PlayerBase> player;
    FadeController controller;
    WavePlaybackFadeBuffer fadeBuffer;
    int sampleRate = 0;
};

class SoundGeneratorPlayer2 : public FormantPlayerBase, public PlaybackControllerListener
{
public:
    // The most partials a played tone gets (the generator's own limit is far higher).
    static constexpr int kMaxPartials = 200;

    SoundGeneratorPlayer2(DeviceOptionsManager* deviceOptions, Options::ToneGeneratorOptions& profile);
    ~SoundGeneratorPlayer2() override;

    PlayerBase* player() override { return output.player.get(); }
    void setSampleRate(int rate) override { output.setSampleRate(rate); }
    void applyProfile() override;
    void applyFilterSettings() override;
    void restart() override;
    void setVolume(float volume) override { output.controller.gain = volume; }
    void start(int latencyMs, int fadeTimeMs) override;
    void stop(bool keepOpen) override { output.stop(keepOpen); }
    void stopKeepingOpen() override { stop(true); }

    // PlaybackControllerListener: audio callback thread, output mutex held.
    void onFadeOutFinished() override;
    void onPositionJumpedBack() override;
    bool onSessionSwitch(PlaybackFormat) override { return false; }

    SoundGeneratorDataSource& dataSource() { return source; }
    SoundGeneratorOutput& soundOutput() { return output; }

private:
    SoundGeneratorDataSource source;
    SoundGeneratorOutput output;
};
