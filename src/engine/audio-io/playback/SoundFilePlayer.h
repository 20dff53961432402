// Plays one sound file through a player of its own (the speaker test of the playback settings).
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/audio-io/playback/PlayerSource.h"
#include "engine/store/storage/SoundFile.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DeviceOptionsManagerBase;
class PlayerBase;

// The file is read ahead on a thread of its own into a ring buffer, so that the audio callback
// only copies samples and never waits for the disk.
class SoundFilePlayer : public PlayerSource
{
public:
    // deviceOptions is not owned. Opens the file when a path is given.
    SoundFilePlayer(DeviceOptionsManagerBase* deviceOptions, const std::wstring& path = std::wstring());
    ~SoundFilePlayer() override;
    SoundFilePlayer(const SoundFilePlayer&) = delete;
    SoundFilePlayer& operator=(const SoundFilePlayer&) = delete;

    // GUI thread, while not playing. False when the file cannot be opened for reading.
    bool openFile(const std::wstring& path);
    // Plays the open file to its end and returns when the player has stopped (blocks the
    // calling thread that long, at most the file's length plus two seconds, after which the
    // stream is stopped); returns at once when no file is open.
    void playToEnd();

    // Callback thread: copies read-ahead samples; false once the file's end has been delivered.
    bool read(float* buffer, unsigned sampleCount, unsigned frameCount) override;
    const PlaybackFormat* format() override;
    int latencyMs() override { return 250; }
    int framesPerBuffer() override { return 0; }

private:
    void startReadAhead();
    void stopReadAhead();
    // Reads from the file into the ring until it is full or the file ends; true at the end.
    bool fillRing();

    DeviceOptionsManagerBase* deviceOptions;
    SoundFile file;
    PlaybackFormat audioFormat{};
    // The player mutex.
    std::mutex mutex;
    std::unique_ptr<PlayerBase> player;

    // Single-producer, single-consumer ring of interleaved samples: the reader thread writes at
    // writeCount, the callback reads at readCount; both only grow.
    std::vector<float> ring;
    std::vector<float> scratch;
    std::atomic<uint64_t> writeCount{0};
    std::atomic<uint64_t> readCount{0};
    std::atomic<bool> fileEnded{false};
    std::atomic<bool> stopReader{false};
    std::thread reader;
};
