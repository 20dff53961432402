#include "engine/audio-io/playback/ReadAheadPlaybackSource.h"

#include "foundation/Log.h"

#include <samplerate.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <thread>

namespace ReadAheadPlaybackSourceDetail {
// Frames read from the source per step.
constexpr int kChunkFrames = 4096;
// Good enough to listen to and cheap enough to run beside the views while playing.
constexpr int kConverterType = SRC_SINC_MEDIUM_QUALITY;
// Milliseconds each chunk is held back before it is published (tests of a loaded machine).
std::atomic<int> chunkDelayMs{0};
}

void ReadAheadPlaybackSource::setChunkDelayForTests(int ms)
{
    ReadAheadPlaybackSourceDetail::chunkDelayMs.store(std::max(ms, 0));
}

void ReadAheadPlaybackSource::ConverterDeleter::operator()(SRC_STATE_tag* state) const
{
    src_delete(state);
}

ReadAheadPlaybackSource::ReadAheadPlaybackSource(PlaybackDataSource* sourceArg)
    : source(sourceArg)
{
}

ReadAheadPlaybackSource::~ReadAheadPlaybackSource()
{
    stop();
}

void ReadAheadPlaybackSource::start(int position, int channelsArg, int ringFrames, int sourceRate, int outputRate)
{
    stop();
    channels = std::max(1, channelsArg);
    converter.reset();
    convertedNext = -1;
    if (sourceRate > 0 && outputRate > 0 && sourceRate != outputRate) {
        int error = 0;
        converter.reset(src_new(ReadAheadPlaybackSourceDetail::kConverterType, channels, &error));
        if (!converter)
            logPrintf(LogError, "The rate converter could not be made: %s", src_strerror(error));
        sourceRateValue = sourceRate;
        outputRateValue = outputRate;
        ratio = static_cast<double>(outputRate) / static_cast<double>(sourceRate);
        input.assign(static_cast<size_t>(2 * ReadAheadPlaybackSourceDetail::kChunkFrames) * static_cast<size_t>(channels), 0.0f);
    }
    capacityFrames = std::max(ringFrames, 2 * ReadAheadPlaybackSourceDetail::kChunkFrames);
    ring.assign(static_cast<size_t>(capacityFrames) * static_cast<size_t>(channels), 0.0f);
    scratch.assign(static_cast<size_t>(ReadAheadPlaybackSourceDetail::kChunkFrames) * static_cast<size_t>(channels), 0.0f);
    {
        std::lock_guard<std::mutex> lock(ringMutex);
        ringStart = position;
        ringFrames = 0;
        ringHead = 0;
        endReached = false;
        wantedFrame = -1;
        ++generation;
        stopReader = false;
    }
    // The last run's stop left its signal behind.
    while (roomSignal.try_acquire()) {
    }
    roomSignalled.store(false);
    // Playback begins with data.
    readChunk();
    reader = std::thread([this] { readerLoop(); });
}

void ReadAheadPlaybackSource::stop()
{
    {
        std::lock_guard<std::mutex> lock(ringMutex);
        stopReader = true;
    }
    roomSignal.release();
    if (reader.joinable())
        reader.join();
}

void ReadAheadPlaybackSource::readerLoop()
{
    // Told apart from the audio threads in per-thread figures.
    pthread_setname_np(pthread_self(), "qd-readahead");
    for (;;) {
        if (readChunk())
            continue;
        {
            std::lock_guard<std::mutex> lock(ringMutex);
            if (stopReader)
                return;
        }
        // Nothing to read: the ring has less than a chunk's room, or the data has ended. Asleep
        // until the callback signals; the flag is cleared before the ring is looked at again, so
        // that a signal given meanwhile is not lost.
        roomSignal.acquire();
        roomSignalled.store(false);
    }
}

bool ReadAheadPlaybackSource::readChunk()
{
    int from = 0;
    int frames = 0;
    int tail = 0;
    unsigned readGeneration = 0;
    {
        std::lock_guard<std::mutex> lock(ringMutex);
        if (stopReader)
            return false;
        if (wantedFrame != -1) {
            ringStart = wantedFrame;
            ringFrames = 0;
            ringHead = 0;
            endReached = false;
            wantedFrame = -1;
            ++generation;
        }
        if (endReached)
            return false;
        // Whole chunks only: the reader then wakes once a chunk has been played, not at every block.
        frames = ReadAheadPlaybackSourceDetail::kChunkFrames;
        if (capacityFrames - ringFrames < frames)
            return false;
        from = ringStart + ringFrames;
        tail = (ringHead + ringFrames) % capacityFrames;
        readGeneration = generation;
    }
    // The source's read (disk, file lock) happens without the ring's lock.
    int end = 0;
    bool more = true;
    if (converting()) {
        more = convertChunk(from, frames, end);
    } else {
        int position = from;
        more = source->readForPlayback(scratch.data(), frames * channels, position);
        end = more ? 0 : findDataEnd(from, frames);
    }
    if (const int delay = ReadAheadPlaybackSourceDetail::chunkDelayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));

    // The frames from tail on are free and stay free: the callback only consumes held frames,
    // and only this thread moves the ring (after a jump). So the copy needs no lock either, and
    // the callback never waits for more than the few stores that publish it.
    const int first = std::min(frames, capacityFrames - tail);
    std::memcpy(ring.data() + static_cast<size_t>(tail) * static_cast<size_t>(channels), scratch.data(),
                sizeof(float) * static_cast<size_t>(first * channels));
    if (first < frames)
        std::memcpy(ring.data(), scratch.data() + static_cast<size_t>(first) * static_cast<size_t>(channels),
                    sizeof(float) * static_cast<size_t>((frames - first) * channels));

    std::lock_guard<std::mutex> lock(ringMutex);
    if (readGeneration != generation)
        return true; // playback restarted while this was read
    // The callback asks for a frame past what is held whenever a block finds the ring short, which
    // on a busy machine happens during every read. A chunk that holds the frame asked for is kept:
    // dropping it would leave the reader starting over behind the callback for good.
    if (wantedFrame != -1 && !more && wantedFrame >= from + frames) {
        // The data ends before the frame now wanted: the callback ran past the end while the
        // end was being found. The end is kept, or the callback would be told "more" for ever.
        ringStart = wantedFrame;
        ringFrames = 0;
        ringHead = 0;
        wantedFrame = -1;
        endReached = true;
        dataEnd = end;
        return true;
    }
    if (wantedFrame != -1 && (wantedFrame < from || wantedFrame >= from + frames))
        return true; // a jump elsewhere
    wantedFrame = -1;
    ringFrames += frames;
    endReached = !more;
    dataEnd = end;
    return true;
}

int ReadAheadPlaybackSource::findDataEnd(int from, int frames)
{
    // Smallest e in [from, from + frames] with no data after a read ending at e.
    std::vector<float> one(static_cast<size_t>(channels));
    int low = from;
    int high = from + frames;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        int position = middle;
        // A read of the frame at middle reports data after middle + 1.
        if (source->readForPlayback(one.data(), channels, position))
            low = middle + 1;
        else
            high = middle;
    }
    return low + 1 > from + frames ? from + frames : std::max(low + 1, from);
}

bool ReadAheadPlaybackSource::convertChunk(int from, int frames, int& end)
{
    using ReadAheadPlaybackSourceDetail::kChunkFrames;
    if (from != convertedNext) {
        // A new start or a jump: the converter starts afresh at a source frame whose time is that
        // of a whole output frame at or before the one asked for (the rates' common period), and
        // the output up to it is dropped, so that every output frame keeps its exact time.
        src_reset(converter.get());
        inputFrames = 0;
        inputEnded = false;
        const int64_t common = std::gcd(static_cast<int64_t>(sourceRateValue), static_cast<int64_t>(outputRateValue));
        const int64_t stepIn = sourceRateValue / common;
        const int64_t stepOut = outputRateValue / common;
        if (stepOut <= ReadAheadPlaybackSourceDetail::kChunkFrames) {
            const int64_t periods = from / stepOut;
            inputPosition = static_cast<int>(periods * stepIn);
            discardFrames = static_cast<int>(from - periods * stepOut);
        } else {
            // Rates without a short common period start at the nearest source frame before.
            inputPosition = static_cast<int>(static_cast<int64_t>(from) * sourceRateValue / outputRateValue);
            discardFrames = 0;
        }
        convertedNext = from;
    }
    int produced = 0;
    while (produced < frames) {
        if (inputFrames <= kChunkFrames && !inputEnded) {
            float* at = input.data() + static_cast<size_t>(inputFrames) * static_cast<size_t>(channels);
            int position = inputPosition;
            const bool more = source->readForPlayback(at, kChunkFrames * channels, position);
            int valid = kChunkFrames;
            if (!more) {
                valid = std::clamp(findDataEnd(inputPosition, kChunkFrames) - inputPosition, 0, kChunkFrames);
                inputEnded = true;
            }
            inputPosition += kChunkFrames;
            inputFrames += valid;
        }
        SRC_DATA data{};
        data.data_in = input.data();
        data.input_frames = inputFrames;
        data.data_out = scratch.data() + static_cast<size_t>(produced) * static_cast<size_t>(channels);
        data.output_frames = frames - produced;
        data.src_ratio = ratio;
        data.end_of_input = inputEnded ? 1 : 0;
        const int error = src_process(converter.get(), &data);
        if (error != 0) {
            logPrintf(LogError, "Converting the sound to the output's rate failed: %s", src_strerror(error));
            inputEnded = true;
            inputFrames = 0;
            data.output_frames_gen = 0;
            data.input_frames_used = 0;
        }
        const int used = static_cast<int>(data.input_frames_used);
        if (used > 0) {
            inputFrames -= used;
            std::memmove(input.data(), input.data() + static_cast<size_t>(used) * static_cast<size_t>(channels),
                         sizeof(float) * static_cast<size_t>(inputFrames) * static_cast<size_t>(channels));
        }
        int generated = static_cast<int>(data.output_frames_gen);
        if (discardFrames > 0 && generated > 0) {
            const int dropped = std::min(discardFrames, generated);
            float* at = scratch.data() + static_cast<size_t>(produced) * static_cast<size_t>(channels);
            std::memmove(at, at + static_cast<size_t>(dropped) * static_cast<size_t>(channels),
                         sizeof(float) * static_cast<size_t>(generated - dropped) * static_cast<size_t>(channels));
            discardFrames -= dropped;
            generated -= dropped;
        }
        produced += generated;
        if (inputEnded && data.output_frames_gen == 0)
            break; // everything converted and flushed
    }
    convertedNext = from + produced;
    if (produced < frames) {
        std::memset(scratch.data() + static_cast<size_t>(produced) * static_cast<size_t>(channels), 0,
                    sizeof(float) * static_cast<size_t>(frames - produced) * static_cast<size_t>(channels));
        end = from + produced;
        return false;
    }
    return true;
}

bool ReadAheadPlaybackSource::readForPlayback(float* buffer, int sampleCount, int& position)
{
    const int frames = std::max(sampleCount, 0) / channels;
    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(std::max(sampleCount, 0)));
    bool more = true;
    bool wakeReader = false;
    {
        std::lock_guard<std::mutex> lock(ringMutex);
        const bool held = wantedFrame == -1 && position >= ringStart && position <= ringStart + ringFrames
            && !(position == ringStart + ringFrames && !endReached && frames > 0);
        if (held && !ring.empty()) {
            // Frames before the position are not wanted any more.
            const int skip = position - ringStart;
            ringHead = (ringHead + skip) % capacityFrames;
            ringFrames -= skip;
            ringStart = position;
            const int n = std::min(frames, ringFrames);
            const int first = std::min(n, capacityFrames - ringHead);
            std::memcpy(buffer, ring.data() + static_cast<size_t>(ringHead) * static_cast<size_t>(channels),
                        sizeof(float) * static_cast<size_t>(first * channels));
            if (first < n)
                std::memcpy(buffer + static_cast<size_t>(first) * static_cast<size_t>(channels), ring.data(),
                            sizeof(float) * static_cast<size_t>((n - first) * channels));
            ringHead = (ringHead + n) % capacityFrames;
            ringFrames -= n;
            ringStart += n;
            if (endReached && position + frames >= dataEnd) {
                more = false;
            } else if (n < frames) {
                if (!endReached) {
                    // The reader fell behind: silence for the rest, and it goes on after this block.
                    wantedFrame = position + frames;
                    silentBlockCount.fetch_add(1, std::memory_order_relaxed);
                }
            }
        } else {
            // A jump: the reader moves to where the next block will be asked for.
            wantedFrame = position + frames;
            silentBlockCount.fetch_add(1, std::memory_order_relaxed);
        }
        wakeReader = wantedFrame != -1
            || (!endReached && capacityFrames - ringFrames >= ReadAheadPlaybackSourceDetail::kChunkFrames);
    }
    position += frames;
    if (wakeReader && !roomSignalled.exchange(true))
        roomSignal.release();
    return more;
}

bool ReadAheadPlaybackSource::hasReadAhead(int frames)
{
    std::lock_guard<std::mutex> lock(ringMutex);
    return wantedFrame == -1 && (ringFrames >= frames || endReached);
}

void ReadAheadPlaybackSource::applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve)
{
    source->applyFadeCurve(samples, frames, curvePosition, curve);
}
