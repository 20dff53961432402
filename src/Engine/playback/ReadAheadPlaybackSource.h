// Reads a file-backed playback data source (a session's FileManager) ahead on a thread of its
// own, so that the audio callback only copies samples: the file manager's reads take its file
// lock, which editing and view reads hold across disk access and allocation.
#pragma once

#include "Engine/audio/WaveViewModelDataSource.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class ReadAheadPlaybackSource : public PlaybackDataSource
{
public:
    // source is not owned and must outlive the reader (stop, or destroy this first).
    explicit ReadAheadPlaybackSource(PlaybackDataSource* source);
    ~ReadAheadPlaybackSource() override;
    ReadAheadPlaybackSource(const ReadAheadPlaybackSource&) = delete;
    ReadAheadPlaybackSource& operator=(const ReadAheadPlaybackSource&) = delete;

    // GUI thread, before playback: allocates a ring of ringFrames frames of channels samples,
    // reads the first chunk from position and starts the reader thread.
    void start(int position, int channels, int ringFrames);
    // GUI thread: ends the reader thread.
    void stop();
    // Whether this reads ahead of that source.
    bool wraps(const PlaybackDataSource* other) const { return source == other; }

    // Audio callback: copies what has been read ahead. A position the ring does not hold (a
    // jump, or the reader fell behind) gives silence for this block while the reader moves
    // there. The only lock taken is held by the reader just to publish or move the ring's
    // indices, never across the source's reads or a copy.
    bool readForPlayback(float* buffer, int sampleCount, int& position) override;
    // Pure computation in the file manager: passed on.
    void applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve) override;

    int frameCount() override { return source->frameCount(); }
    int mapFrame(int frame) override { return source->mapFrame(frame); }
    int channelCount() override { return source->channelCount(); }
    int secondChannelCount() override { return source->secondChannelCount(); }
    ChannelFormat channelFormat() override { return source->channelFormat(); }
    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override
    {
        source->readFrames(buffer, start, count, oneValuePerFrame, otherChannel);
    }
    int sampleRate() override { return source->sampleRate(); }
    bool isValid() override { return source->isValid(); }

    // Blocks handed out as silence because the ring did not hold them (for diagnostics).
    int silentBlocks() const { return silentBlockCount.load(); }
    // Whether the next frames frames (or all up to the end of the data) have been read ahead.
    // Any thread but the callback's.
    bool hasReadAhead(int frames);

private:
    void readerLoop();
    // Reads one chunk at the ring's end into the ring; false when there was nothing to do.
    bool readChunk();
    // The first frame after the data in a chunk [from, from + frames) whose read reported the
    // end: found with one-frame reads, as the source answers only whether data follows a read.
    int findDataEnd(int from, int frames);

    PlaybackDataSource* source;
    int channels = 1;
    int capacityFrames = 0;
    std::vector<float> ring;
    std::vector<float> scratch;

    // Guarded by ringMutex, which is never held across the source's reads or the copies.
    std::mutex ringMutex;
    int ringStart = 0;   // frame number of the oldest frame in the ring
    int ringFrames = 0;  // frames held
    int ringHead = 0;    // ring index of ringStart
    bool endReached = false; // the data ends at dataEnd, within the frames held
    int dataEnd = 0;
    int wantedFrame = -1;    // where the reader must move to, -1 for nowhere
    unsigned generation = 0; // bumped at every move, so that a chunk read before it is dropped

    std::condition_variable wake;
    bool stopReader = false;
    std::thread reader;
    std::atomic<int> silentBlockCount{0};
};
