#include "engine/audio-io/playback/SignalGenerator.h"

#include <cmath>

SignalGenerator::SignalGenerator()
{
    setAudioFormat(audioFormat, 1, 44100, 32);
}

void SignalGenerator::setFormat(int sampleRate, int latencyMs)
{
    setAudioFormat(audioFormat, 1, sampleRate, 32);
    latency = latencyMs;
}

void SignalGenerator::setSignal(double frequencyArg, double phaseRatioArg)
{
    frequency = frequencyArg;
    // A ratio of 0 (or less) from a settings file would divide by zero and send NaNs to the device.
    phaseRatio = phaseRatioArg > 0.0 ? phaseRatioArg : 0.5;
    phase = 0.0;
}

bool SignalGenerator::read(float* buffer, unsigned sampleCount, unsigned)
{
    const double rate = audioFormat.sampleRate;
    const double increment = rate > 0 ? frequency / (2.0 * rate) : 0.0;
    for (unsigned i = 0; i < sampleCount; ++i) {
        const double d = phase / phaseRatio;
        buffer[i] = static_cast<float>(2.0 * amplitude * (d - std::floor(d + 0.5)));
        phase += increment;
    }
    return true;
}
