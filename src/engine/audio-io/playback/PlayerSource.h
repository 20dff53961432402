// What an output player pulls its samples from.
#pragma once

struct PlaybackFormat;

// A player asks its source once per stream start for format, latencyMs and framesPerBuffer,
// then calls process on the audio back end's callback thread with the player mutex held.
// Samples are interleaved 32-bit floats; sample counts are frames x channels of format().
class PlayerSource
{
public:
    virtual ~PlayerSource() = default;

    // Fills the buffer; true while more data follows, false at the end of the data.
    // Callback thread, player mutex held.
    virtual bool read(float* buffer, unsigned sampleCount, unsigned frameCount);
    // What the player's callback calls; decorating sources override this instead of read.
    virtual bool process(float* buffer, unsigned sampleCount, unsigned frameCount);
    // The output stream has finished; reason is the player's stop code (0 after a normal start).
    // Called on the back end's thread under the player mutex.
    virtual void onFinished(int reason);
    // Rate and channel count of what read delivers (always 32-bit float), or null for none, in
    // which case the player opens no stream. The source keeps ownership.
    virtual const PlaybackFormat* format();
    // Suggested output latency in milliseconds.
    virtual int latencyMs();
    // Frames per stream callback; 0 lets the back end choose.
    virtual int framesPerBuffer();
};
