#pragma once
// One test sound of the CPU benchmarks held in memory as mono float samples, served through the
// interfaces the analysis code reads. Only read after loading, so any number of threads may read
// it at once without a lock.

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "kit/AlignedAllocator.h"

#include <sndfile.h>

class MediaConverter;

// A test sound whose playable length can be cut.
class TestAudioSource : public PlaybackDataSource
{
public:
    // The playable length becomes the smaller of frames and the samples held; answers it.
    virtual int setLength(int frames) = 0;
};

class SimpleAudioSource : public TestAudioSource
{
public:
    // converter: for files the sound-file library cannot read (null: such files fail to load).
    explicit SimpleAudioSource(MediaConverter* converter = nullptr);
    ~SimpleAudioSource() override;
    SimpleAudioSource(const SimpleAudioSource&) = delete;
    SimpleAudioSource& operator=(const SimpleAudioSource&) = delete;

    // Reads a sound file: mono as it is, stereo as the mean of both channels, more channels as an
    // empty sound. False (and the source unchanged) when it could not be read or converted.
    bool load(const QString& path);
    const FloatVector& samples() const { return m_samples; }

    int frameCount() override { return m_frameCount; }
    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override;
    int sampleRate() override { return m_sampleRate; }
    // The file read (before any mix-down): its rate and channels, and for WAV the sample depth.
    bool soundFileFormat(int* rate, int* channels, int* bits, bool* isFloat) override;
    bool readForPlayback(float* buffer, int sampleCount, int& position) override;
    int setLength(int frames) override;

private:
    MediaConverter* m_converter;
    int m_sampleRate = 0;
    int m_frameCount = 0;
    FloatVector m_samples;
    SF_INFO m_info{};
};
