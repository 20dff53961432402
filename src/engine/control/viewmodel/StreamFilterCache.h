#pragma once
// A data source that delivers another source's frames through a spectral filter, block by block
// with 50 % overlap, and keeps the filtered frames so that repeated and forward reads cost
// nothing. Filtering can be limited to a frame range; around its edges the sound fades down and
// up again so that the switch does not click. Merged mode filters the one-value-per-frame analysis
// signal, stereo mode both channels of a stereo source separately.
//
// Threads: readFrames, readForPlayback, setFilterRange, setFilter, invalidate and setFadeLength
// hold the cache's mutex (the player's and the pitch cache's threads read while the GUI changes
// the filter). Source reads inside take the source's own lock.
//
// Memory: cacheSize frames merged plus twice that with stereo buffers, plus about 8 × N floats;
// cacheSize is capped at kMaxCacheFrames (60 s at 192 kHz), so at most 3 × 11.52 M × 4 ≈ 138 MB.
// A preview of 60 s at 48 kHz with stereo buffers takes 34.6 MB.

#include "engine/store/audio/FadeCurve.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/dsp/FrameRange.h"
#include "kit/AlignedAllocator.h"

#include <QMutex>

#include <cstdint>
#include <vector>

class SpectralFilter;
struct SpectralFilterBand;

class StreamFilterCache : public PlaybackDataSource
{
public:
    static constexpr int kMaxCacheFrames = 60 * 192000;

    // The filter is not owned and must outlive the cache.
    StreamFilterCache(WaveViewModelDataSource* source, SpectralFilter* filter, int cacheSize, bool stereoBuffers);

    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override;
    int frameCount() override;
    // The frames the filter can deliver completely: n - (n mod N/2) - N/2, at least 0.
    int mapFrame(int n) override;
    int channelCount() override;
    int sampleRate() override { return source_->sampleRate(); }
    bool isValid() override { return true; }
    bool readForPlayback(float* buffer, int valueCount, int& position) override;
    // Both samples of a stereo frame take the frame's gain.
    void applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve) override;

    // True when the range changed (both caches are then invalid).
    bool setFilterRange(const FrameRange& range);
    void setFilter(const std::vector<SpectralFilterBand>& activeBands, bool inclusive, bool useCurve,
                   const FrameRange& range);
    void invalidate();
    void setFadeLength(int frames);
    // The delay of the filtered sound behind the filter range's start: the gain is 0 there and
    // reaches 1 only after the fade length.
    int delay();
    // Whether the frame count is reported in whole filter steps (on after construction).
    void setRounding(bool on);

    // Blocks the filter has processed since construction (for tests and diagnostics).
    std::int64_t blocksComputed();

private:
    struct ModeState
    {
        FloatVector* cache = nullptr;
        FrameRange* savedRange = nullptr;
        std::int32_t* savedBase = nullptr;
        int valuesPerFrame = 1;
        bool stereo = false;
    };
    ModeState modeFor(bool stereo);
    void filterRequest(const ModeState& m, float* dest, std::int32_t a, int n);
    void compute(const ModeState& m, std::int32_t a, std::int32_t b, bool continuing, float* dest,
                 std::int32_t reqStart, std::int32_t reqEnd);
    void copyFromCache(const ModeState& m, float* dest, std::int32_t a, int n);
    void applyFade(const ModeState& m, float* buffer, std::int32_t start, int count, std::int32_t edge);
    bool stereoApplies();

    WaveViewModelDataSource* source_;
    SpectralFilter* filter_;
    QMutex mutex_;
    int N_ = 0;
    int h_ = 0;
    FloatVector stereoRead_;
    FloatVector input_;
    FloatVector rightInput_;
    FloatVector leftAcc_;
    FloatVector rightAcc_;
    std::int32_t M_ = 0;
    bool hasStereo_ = false;
    FloatVector mergedCache_;
    FloatVector stereoCache_;
    FrameRange mergedRange_;
    FrameRange stereoRange_;
    // Cache index (in frames) of a saved range's first frame.
    std::int32_t mergedBase_ = 0;
    std::int32_t stereoBase_ = 0;
    FrameRange filterRange_;
    FadeCurve fade_;
    bool rounding_ = true;
    FrameRange current_;
    std::int32_t currentBase_ = 0;
    std::int64_t blocks_ = 0;
};
