// Sawtooth test signal that the engine plays while recording when asked to.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/audio-io/playback/PlayerSource.h"

class SignalGenerator : public PlayerSource
{
public:
    SignalGenerator();

    // GUI thread, player stopped.
    void setFormat(int sampleRate, int latencyMs);
    void setSignal(double frequency, double phaseRatio);

    // Writes sampleCount mono samples; the signal never ends.
    bool read(float* buffer, unsigned sampleCount, unsigned frameCount) override;
    const PlaybackFormat* format() override { return &audioFormat; }
    int latencyMs() override { return latency; }
    int framesPerBuffer() override { return 0; }

private:
    PlaybackFormat audioFormat{};
    int latency = 0;
    double frequency = 1.0;
    double phaseRatio = 0.5;
    // Accumulates without wrapping: a double keeps the period exact for hours.
    double phase = 0.0;
    double amplitude = 1.0;
};
