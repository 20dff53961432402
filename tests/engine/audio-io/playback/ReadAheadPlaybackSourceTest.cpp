// The read-ahead in front of a file-backed playback source: the same samples and the same end
// as the source itself, jumps, a callback that keeps running while the source's lock is held, and
// a reader slower than the callback's blocks that still catches up.
#include "engine/audio-io/playback/ReadAheadPlaybackSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <mutex>
#include <thread>
#include <vector>

namespace ReadAheadPlaybackSourceTestDetail {

constexpr int kChannels = 2;

// Frame f of channel c holds f + 1 + c / 4, zeros past the end; every read takes `gate`, as the
// file manager takes its file lock.
class GatedRamp : public PlaybackDataSource
{
public:
    explicit GatedRamp(int frames)
        : frames(frames)
    {
    }
    static float value(int frame, int channel) { return static_cast<float>(frame + 1) + 0.25f * channel; }

    int frameCount() override { return frames; }
    int channelCount() override { return kChannels; }
    void readFrames(float*, int, int, bool, bool) override {}
    int sampleRate() override { return 48000; }
    bool readForPlayback(float* buffer, int sampleCount, int& position) override
    {
        std::lock_guard<std::mutex> lock(gate);
        if (++reads == stalledRead)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        else if (readDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMs));
        const int n = sampleCount / kChannels;
        for (int i = 0; i < n; ++i) {
            const int f = position + i;
            for (int c = 0; c < kChannels; ++c)
                buffer[i * kChannels + c] = f >= 0 && f < frames ? value(f, c) : 0.0f;
        }
        position += n;
        return position < frames;
    }

    std::mutex gate;
    int frames;
    int readDelayMs = 0;  // a slow disk: every read takes this long
    int stalledRead = -1; // and this read stalls for 300 ms
    int reads = 0;
};

void expectRamp(const std::vector<float>& block, int position, int dataFrames)
{
    for (size_t i = 0; i < block.size(); ++i) {
        const int frame = position + static_cast<int>(i) / kChannels;
        const float wanted = frame < dataFrames ? GatedRamp::value(frame, static_cast<int>(i) % kChannels) : 0.0f;
        ASSERT_EQ(block[i], wanted) << "frame " << frame;
    }
}

// Pulls blocks as an audio callback would until the source reports its end, each once the reader
// has it (a busy machine may hold the reader up for longer than a block); answers the blocks pulled.
int pullToEnd(ReadAheadPlaybackSource& readAhead, GatedRamp& direct, int blockFrames)
{
    int position = 0;
    int directPosition = 0;
    int blocks = 0;
    std::vector<float> block(static_cast<size_t>(blockFrames * kChannels));
    std::vector<float> reference(block.size());
    for (bool more = true; more && blocks < 100000; ++blocks) {
        const int start = position;
        for (int waited = 0; waited < 2000 && !readAhead.hasReadAhead(blockFrames); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        more = readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
        const bool directMore = direct.readForPlayback(reference.data(), static_cast<int>(reference.size()), directPosition);
        EXPECT_EQ(more, directMore) << "at " << start;
        EXPECT_EQ(position, directPosition);
        expectRamp(block, start, direct.frames);
    }
    return blocks;
}

TEST(ReadAheadPlaybackSource, DeliversWhatTheSourceDeliversAndEndsWhereItEnds)
{
    struct Case
    {
        int frames;
        int blockFrames;
    };
    // Ends inside a block, on a block boundary, on a chunk boundary of the reader, and a sound
    // shorter than one block.
    for (const Case& c : {Case{50000, 512}, Case{40960, 512}, Case{8192, 256}, Case{300, 512}}) {
        SCOPED_TRACE(c.frames);
        GatedRamp source(c.frames);
        GatedRamp direct(c.frames);
        ReadAheadPlaybackSource readAhead(&source);
        readAhead.start(0, kChannels, 8192);
        const int blocks = pullToEnd(readAhead, direct, c.blockFrames);
        EXPECT_EQ(blocks, (c.frames + c.blockFrames - 1) / c.blockFrames);
        EXPECT_EQ(readAhead.silentBlocks(), 0);
        readAhead.stop();
    }
}

TEST(ReadAheadPlaybackSource, TheCallbackGoesOnWhileTheSourceIsLocked)
{
    GatedRamp source(480000);
    ReadAheadPlaybackSource readAhead(&source);
    readAhead.start(0, kChannels, 48000);
    // Let the reader read well ahead.
    for (int waited = 0; waited < 2000 && !readAhead.hasReadAhead(20 * 512); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::vector<float> block(512 * kChannels);
    int position = 0;
    std::unique_lock<std::mutex> editing(source.gate);
    std::atomic<bool> done{false};
    std::atomic<long long> tookMs{-1};
    std::thread callback([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i)
            readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
        tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        done = true;
    });
    // The lock stays taken for half a second, as a long edit would keep it.
    for (int waited = 0; waited < 500 && !done.load(); waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool finishedWhileLocked = done.load();
    editing.unlock();
    callback.join();
    EXPECT_TRUE(finishedWhileLocked) << "the callback waited " << tookMs.load() << " ms for the source's lock";
    EXPECT_EQ(position, 20 * 512);
    expectRamp(block, 19 * 512, source.frames);
    EXPECT_EQ(readAhead.silentBlocks(), 0);
}

TEST(ReadAheadPlaybackSource, AJumpGivesOneSilentBlockThenTheNewPosition)
{
    GatedRamp source(480000);
    ReadAheadPlaybackSource readAhead(&source);
    readAhead.start(1000, kChannels, 16384);
    std::vector<float> block(256 * kChannels);
    int position = 1000;
    ASSERT_TRUE(readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position));
    expectRamp(block, 1000, source.frames);

    position = 300000;
    EXPECT_TRUE(readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position));
    EXPECT_EQ(position, 300256);
    EXPECT_EQ(block, std::vector<float>(block.size(), 0.0f));
    EXPECT_EQ(readAhead.silentBlocks(), 1);

    for (int waited = 0; waited < 2000 && !readAhead.hasReadAhead(256); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position));
    expectRamp(block, 300256, source.frames);
    EXPECT_EQ(readAhead.silentBlocks(), 1);
}

TEST(ReadAheadPlaybackSource, AReaderSlowerThanOneBlockStillDeliversTheSound)
{
    // One read stalls until the ring has run dry; after that each read of the reader's chunk takes
    // as long as six of the callback's blocks, so the ring runs short during every read, though
    // the reader as a whole is still faster than playback.
    GatedRamp source(48000 * 20);
    source.readDelayMs = 30;
    source.stalledRead = 4;
    ReadAheadPlaybackSource readAhead(&source);
    readAhead.start(0, kChannels, 16384);
    std::vector<float> block(512 * kChannels);
    int position = 0;
    int withSound = 0;
    for (int i = 0; i < 300; ++i) {
        const int start = position;
        readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
        bool sound = false;
        for (size_t k = 0; k < block.size(); ++k) {
            if (block[k] == 0.0f)
                continue;
            sound = true;
            const int frame = start + static_cast<int>(k) / kChannels;
            ASSERT_EQ(block[k], GatedRamp::value(frame, static_cast<int>(k) % kChannels)) << "frame " << frame;
        }
        withSound += sound ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    readAhead.stop();
    // Until the stall about 30 blocks have sound; after it a reader whose every chunk is dropped
    // would deliver nothing but silence.
    EXPECT_GT(withSound, 150);
}

// The reader falls behind the callback for good (a slow disk, or every chunk held back as on a
// loaded machine): the chunk that finds the end arrives after the callback has moved past it. The
// end is still reported, soon after the callback reached it, with or without a rate conversion.
TEST(ReadAheadPlaybackSource, AReaderBehindTheCallbackStillReportsTheEnd)
{
    struct Case
    {
        const char* what;
        int readDelayMs;  // each read of the source
        int chunkDelayMs; // each chunk, after its reads
        int sourceRate;
    };
    constexpr int kOutputRate = 48000;
    constexpr int kBlock = 512;
    const Case cases[] = {
        {"a source taking 60 ms per read", 60, 0, kOutputRate},
        {"every chunk held back past the callback", 0, 150, kOutputRate},
        {"held back while converting 44.1 kHz", 0, 150, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GatedRamp source(c.sourceRate); // one second
        source.readDelayMs = c.readDelayMs;
        ReadAheadPlaybackSource::setChunkDelayForTests(c.chunkDelayMs);
        ReadAheadPlaybackSource readAhead(&source);
        readAhead.start(0, kChannels, 2 * kOutputRate, c.sourceRate, kOutputRate);
        std::vector<float> block(kBlock * kChannels);
        int position = 0;
        bool more = true;
        // The callback's pace: a block every 512 / 48000 s, whether the reader keeps up or not.
        const auto begin = std::chrono::steady_clock::now();
        for (int blocks = 1; more && position < 6 * kOutputRate; ++blocks) {
            more = readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
            std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000LL * blocks * kBlock / kOutputRate));
        }
        ReadAheadPlaybackSource::setChunkDelayForTests(0);
        readAhead.stop();
        EXPECT_FALSE(more) << "the callback was told that more follows " << (position - kOutputRate) / kOutputRate
                           << " s past the end";
        EXPECT_GT(readAhead.silentBlocks(), 0) << "the reader never fell behind: the case shows nothing";
        EXPECT_GE(position, kOutputRate);
    }
}

// A sine of known frequency at the source's rate, both channels alike, zeros past the end.
class SineSource : public PlaybackDataSource
{
public:
    SineSource(int rate, int frames, double frequency)
        : rate(rate), frames(frames), frequency(frequency)
    {
    }
    double at(double seconds) const { return 0.5 * std::sin(2.0 * std::numbers::pi * frequency * seconds); }

    int frameCount() override { return frames; }
    int channelCount() override { return kChannels; }
    void readFrames(float*, int, int, bool, bool) override {}
    int sampleRate() override { return rate; }
    bool readForPlayback(float* buffer, int sampleCount, int& position) override
    {
        const int n = sampleCount / kChannels;
        for (int i = 0; i < n; ++i) {
            const int f = position + i;
            const float v = f >= 0 && f < frames ? static_cast<float>(at(static_cast<double>(f) / rate)) : 0.0f;
            for (int c = 0; c < kChannels; ++c)
                buffer[i * kChannels + c] = v;
        }
        position += n;
        return position < frames;
    }

    int rate;
    int frames;
    double frequency;
};

TEST(ReadAheadPlaybackSource, ConvertsToTheOutputsRateInTheFilesTime)
{
    struct Case
    {
        int fileRate;
        int outputRate;
    };
    constexpr int kOutputRate = 48000;
    constexpr double kSeconds = 1.5;
    constexpr double kFrequency = 440.0;
    for (const Case& c : {Case{44100, kOutputRate}, Case{16000, kOutputRate}, Case{96000, kOutputRate}}) {
        SCOPED_TRACE(c.fileRate);
        SineSource source(c.fileRate, static_cast<int>(kSeconds * c.fileRate), kFrequency);
        ReadAheadPlaybackSource readAhead(&source);
        readAhead.start(0, kChannels, 2 * c.outputRate, c.fileRate, c.outputRate);
        std::vector<float> block(512 * kChannels);
        std::vector<float> heard;
        int position = 0;
        bool more = true;
        for (int blocks = 0; more && blocks < 10000; ++blocks) {
            for (int waited = 0; waited < 2000 && !readAhead.hasReadAhead(512); ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            more = readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
            heard.insert(heard.end(), block.begin(), block.end());
        }
        EXPECT_FALSE(more) << "the end of the data is reported";
        EXPECT_EQ(readAhead.silentBlocks(), 0);
        // The same length in seconds: the end is reported in the block holding it.
        EXPECT_NEAR(static_cast<double>(position) / c.outputRate, kSeconds, 512.0 / c.outputRate);
        // Each output frame holds the file's sound at that frame's time (past the first
        // milliseconds, where the converter's filter starts from silence; both channels alike).
        double worst = 0.0;
        const int settled = c.outputRate / 100;
        const int last = static_cast<int>(kSeconds * c.outputRate) - c.outputRate / 100;
        for (int f = settled; f < last; ++f) {
            const double wanted = source.at(static_cast<double>(f) / c.outputRate);
            worst = std::max(worst, std::fabs(heard[static_cast<size_t>(f) * kChannels] - wanted));
            ASSERT_EQ(heard[static_cast<size_t>(f) * kChannels], heard[static_cast<size_t>(f) * kChannels + 1]);
        }
        EXPECT_LT(worst, 0.01);
        for (int f = last + 2 * c.outputRate / 100; f < static_cast<int>(heard.size()) / kChannels; ++f)
            ASSERT_EQ(heard[static_cast<size_t>(f) * kChannels], 0.0f) << "silence after the end, frame " << f;

        // A jump: positions count output frames, and the sound there is the file's at that time.
        const int to = c.outputRate / 2;
        position = to;
        readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
        for (int waited = 0; waited < 2000 && !readAhead.hasReadAhead(4096); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<float> after(4096 * kChannels);
        const int from = position;
        readAhead.readForPlayback(after.data(), static_cast<int>(after.size()), position);
        worst = 0.0;
        for (int i = settled; i < 4096; ++i)
            worst = std::max(worst, std::fabs(after[static_cast<size_t>(i) * kChannels]
                                              - source.at(static_cast<double>(from + i) / c.outputRate)));
        EXPECT_LT(worst, 0.01) << "after the jump";
        readAhead.stop();
    }
}

// The times the process's threads went to sleep and were woken, summed over its threads.
long long voluntarySwitches()
{
    long long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stoll(line.substr(line.find(':') + 1));
    }
    return total;
}

TEST(ReadAheadPlaybackSource, TheReaderSleepsWhileTheRingIsFullAndWakesWhenAChunkHasBeenTaken)
{
    // Eight of the reader's chunks (4096 frames each).
    constexpr int kChunk = 4096;
    constexpr int kRing = 8 * kChunk;
    GatedRamp source(480000);
    ReadAheadPlaybackSource readAhead(&source);
    readAhead.start(0, kChannels, kRing);
    for (int waited = 0; waited < 2000 && !readAhead.hasReadAhead(kRing); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(readAhead.hasReadAhead(kRing));
    const auto reads = [&] {
        std::lock_guard<std::mutex> lock(source.gate);
        return source.reads;
    };
    const int readsWhenFull = reads();

    // Nothing played: a reader that looked every few milliseconds would wake a hundred times here.
    const long long before = voluntarySwitches();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(voluntarySwitches() - before, 20) << "the reader wakes while there is nothing to read";

    // Blocks short of a chunk's room leave it asleep; the block that completes the room wakes it.
    std::vector<float> block(512 * kChannels);
    int position = 0;
    for (int i = 0; i < 7; ++i)
        readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reads(), readsWhenFull) << "the reader read less than a chunk";
    readAhead.readForPlayback(block.data(), static_cast<int>(block.size()), position);
    for (int waited = 0; waited < 2000 && !readAhead.hasReadAhead(kRing); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(readAhead.hasReadAhead(kRing)) << "the reader did not refill the ring";
    EXPECT_EQ(reads(), readsWhenFull + 1);
    // What it read follows on.
    std::vector<float> next(block.size());
    const int start = position;
    readAhead.readForPlayback(next.data(), static_cast<int>(next.size()), position);
    expectRamp(next, start, source.frames);
    EXPECT_EQ(readAhead.silentBlocks(), 0);
    readAhead.stop();
}

} // namespace ReadAheadPlaybackSourceTestDetail
