#include "engine/audio-io/playback/SoundFilePlayer.h"

#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/PlayerFactory.h"


#include <algorithm>
#include <chrono>
#include <cstring>

namespace SoundFilePlayerDetail {
// Frames read from the file per step, and the ring's length in seconds.
constexpr int kChunkFrames = 4096;
constexpr int kRingSeconds = 2;
// How long past the file's length the speaker test waits for the stream to stop.
constexpr int kEndGraceMs = 2000;
}

SoundFilePlayer::SoundFilePlayer(DeviceOptionsManagerBase* deviceOptionsArg, const std::wstring& path)
    : deviceOptions(deviceOptionsArg)
{
    player = createPlayer(deviceOptions, &mutex, PlayerOutputNull, 0);
    player->setSource(this);
    if (!path.empty())
        openFile(path);
}

SoundFilePlayer::~SoundFilePlayer()
{
    stopReadAhead();
    player.reset();
    file.close();
}

bool SoundFilePlayer::openFile(const std::wstring& path)
{
    stopReadAhead();
    // The library wants a zero format word when it opens for reading.
    file.info().format = 0;
    if (!file.open(path, SoundFile::ReadMode) || file.channels() < 1) {
        file.close();
        return false;
    }
    setAudioFormat(audioFormat, file.channels(), file.sampleRate(), 32);
    const size_t ringSamples = static_cast<size_t>(std::max(file.sampleRate(), 8000)) * SoundFilePlayerDetail::kRingSeconds
        * static_cast<size_t>(file.channels());
    ring.assign(ringSamples, 0.0f);
    scratch.assign(static_cast<size_t>(SoundFilePlayerDetail::kChunkFrames) * static_cast<size_t>(file.channels()), 0.0f);
    writeCount = 0;
    readCount = 0;
    fileEnded = false;
    return true;
}

const PlaybackFormat* SoundFilePlayer::format()
{
    return file.isOpen() ? &audioFormat : nullptr;
}

bool SoundFilePlayer::fillRing()
{
    const int channels = std::max(1, file.channels());
    const uint64_t capacity = ring.size();
    while (!stopReader.load(std::memory_order_relaxed)) {
        const uint64_t written = writeCount.load(std::memory_order_relaxed);
        const uint64_t free = capacity - (written - readCount.load(std::memory_order_acquire));
        const uint64_t frames = std::min<uint64_t>(free / static_cast<uint64_t>(channels), SoundFilePlayerDetail::kChunkFrames);
        if (frames == 0)
            return false;
        const int64_t got = file.readf_float(scratch.data(), static_cast<int64_t>(frames));
        const uint64_t samples = static_cast<uint64_t>(std::max<int64_t>(got, 0)) * static_cast<uint64_t>(channels);
        for (uint64_t i = 0; i < samples; ++i)
            ring[(written + i) % capacity] = scratch[i];
        writeCount.store(written + samples, std::memory_order_release);
        if (got < static_cast<int64_t>(frames)) {
            fileEnded.store(true, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void SoundFilePlayer::startReadAhead()
{
    stopReader = false;
    // Fill the ring before the stream starts, so that playback begins with data.
    if (fillRing())
        return;
    reader = std::thread([this] {
        while (!stopReader.load()) {
            if (fillRing())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

void SoundFilePlayer::stopReadAhead()
{
    stopReader = true;
    if (reader.joinable())
        reader.join();
}

void SoundFilePlayer::playToEnd()
{
    if (!file.isOpen())
        return;
    // A stream that never reports its end (a server that stopped under it) must not hold the
    // caller for ever: the file's length plus two seconds is all the wait it gets.
    const int rate = std::max(file.sampleRate(), 1);
    const auto limit = std::chrono::milliseconds(file.frames() * 1000 / rate + SoundFilePlayerDetail::kEndGraceMs);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    startReadAhead();
    player->start(true);
    while (player->isActive(true)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            player->stop(true);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    stopReadAhead();
}

bool SoundFilePlayer::read(float* buffer, unsigned sampleCount, unsigned)
{
    const uint64_t capacity = ring.size();
    const uint64_t readSoFar = readCount.load(std::memory_order_relaxed);
    const bool ended = fileEnded.load(std::memory_order_acquire);
    const uint64_t available = writeCount.load(std::memory_order_acquire) - readSoFar;
    const uint64_t n = std::min<uint64_t>(available, sampleCount);
    for (uint64_t i = 0; i < n; ++i)
        buffer[i] = ring[(readSoFar + i) % capacity];
    readCount.store(readSoFar + n, std::memory_order_release);
    if (n < sampleCount)
        std::memset(buffer + n, 0, sizeof(float) * (sampleCount - n));
    // Short because the file has ended: that was the last block. Short because the reader fell
    // behind: a moment of silence, and playback goes on.
    return !(ended && n == available && n < sampleCount);
}
