// Reads a file-backed playback data source (a session's FileManager) ahead on a thread of its
// own, so that the audio callback only copies samples: the file manager's reads take its file
// lock, which editing and view reads hold across disk access and allocation.
// Where the output cannot play the source's rate, the reader also converts to the output's rate
// (libsamplerate), so that the callback still only copies; positions then count output frames.
#pragma once

#include "engine/store/audio/WaveViewModelDataSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

struct SRC_STATE_tag;

class ReadAheadPlaybackSource : public PlaybackDataSource
{
public:
    // source is not owned and must outlive the reader (stop, or destroy this first).
    explicit ReadAheadPlaybackSource(PlaybackDataSource* source);
    ~ReadAheadPlaybackSource() override;
    ReadAheadPlaybackSource(const ReadAheadPlaybackSource&) = delete;
    ReadAheadPlaybackSource& operator=(const ReadAheadPlaybackSource&) = delete;

    // GUI thread, before playback: allocates a ring of ringFrames frames of channels samples,
    // reads the first chunk from position and starts the reader thread. With two different
    // rates the source's sound (at sourceRate) is converted to outputRate on the reader thread,
    // and every position handed to and from readForPlayback counts frames at outputRate.
    void start(int position, int channels, int ringFrames, int sourceRate = 0, int outputRate = 0);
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

    // Test hook: every chunk the readers read is published ms milliseconds late, as on a machine
    // whose disk or processors are busy. Any thread.
    static void setChunkDelayForTests(int ms);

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
    // Converting: fills scratch with frames output frames from output frame from on; false when
    // the data ended within them, end then being the first output frame past it. Reader thread.
    bool convertChunk(int from, int frames, int& end);
    bool converting() const { return converter != nullptr; }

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

    // The reader sleeps until the callback has made a chunk's room or asked for another position,
    // or stop ends it. A semaphore's release is a lock-free count and at most one futex wake, which
    // the callback may do; roomSignalled keeps it to one release per sleep of the reader.
    std::counting_semaphore<> roomSignal{0};
    std::atomic<bool> roomSignalled{false};
    bool stopReader = false;
    std::thread reader;
    std::atomic<int> silentBlockCount{0};

    // The rate converter and its input, used by the reader thread only (and start).
    struct ConverterDeleter
    {
        void operator()(SRC_STATE_tag* state) const;
    };
    std::unique_ptr<SRC_STATE_tag, ConverterDeleter> converter;
    double ratio = 1.0;        // output frames per source frame
    int sourceRateValue = 0;
    int outputRateValue = 0;
    std::vector<float> input;  // source frames read and not yet converted
    int inputFrames = 0;
    int inputPosition = 0;     // the source frame read next
    bool inputEnded = false;
    int convertedNext = -1;    // the output frame the converter delivers next, -1 for none
    int discardFrames = 0;     // output frames still to drop after a start between whole periods
};
