// The tone generator's player as the engine drives it: an output player that sounds a
// tone-generator profile without end (or looping its duration), fading in and out. The profile
// it plays is the engine's working copy, given when the player is created and read again by
// applyProfile, applyFilterSettings and start. GUI thread unless stated.
#pragma once

class PlayerBase;
namespace Options {
class ToneGeneratorOptions;
}

class FormantPlayerBase
{
public:
    virtual ~FormantPlayerBase() = default;

    // The output player (owned by this); the engine asks it whether the generator sounds and
    // lets the tone-generator recorder record it.
    virtual PlayerBase* player() = 0;
    // Stops a sounding stream before the output format changes.
    virtual void setSampleRate(int rate) = 0;
    // The generator takes over the changed profile (a new fundamental glides there).
    virtual void applyProfile() = 0;
    // The stream takes over the profile's formant filters.
    virtual void applyFilterSettings() = 0;
    // Fades out, starts the sound anew and fades in.
    virtual void restart() = 0;
    // Any thread.
    virtual void setVolume(float volume) = 0;
    // Starts the profile from its beginning with the output latency and the fade time; gain is
    // the playback gain, settings the engine's own tone-generator settings.
    virtual void start(int latencyMs, int fadeMs, float gain, const Options::ToneGeneratorOptions& settings) = 0;
    // Fades out; with keepOpen the stream stays open a while so that a new start is quick.
    virtual void stop(bool keepOpen) = 0;
    virtual void stopKeepingOpen() = 0;
};
