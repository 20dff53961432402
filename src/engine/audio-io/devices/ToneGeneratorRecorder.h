// Recording from the "Tone Generator" input: what the program itself plays. The recorder opens
// no device; the engine makes it the listener of its output players and the synthesiser, and it
// passes on the buffers of the one player chosen through attachSource, converted between mono
// and stereo as the recording needs. It always delivers 32-bit floats (the file manager stores
// this input with its float policy, whatever bit depth the format names).
#pragma once

#include "engine/audio-io/playback/PlayerBase.h"

#include <atomic>
#include <mutex>
#include <vector>

class DeviceOptionsManager;

class ToneGeneratorRecorder : public RecorderBase, public PlayerListener
{
public:
    // Frames converted at a time; longer player buffers are passed on in pieces.
    static constexpr int kChunkFrames = 8192;

    // deviceOptions is not owned.
    explicit ToneGeneratorRecorder(DeviceOptionsManager* deviceOptions);
    ~ToneGeneratorRecorder() override;

    // RecorderBase, GUI thread. Only the wave generator's rate is supported.
    bool acceptsApi(int api) override;
    bool isFormatSupported(const RecordingFormat& format) override;
    bool isActive() override { return false; }
    bool start() override;
    void stop(bool restart) override;
    void setClient(RecorderClient* c) override { client.store(c); }
    void setOption(int option) override { quiet = option != 0; }

    // PlayerListener
    void attachSource(PlayerBase* player) override;
    // The player's audio thread; takes no lock.
    void onPlayerData(PlayerBase* player, const float* samples, unsigned sampleCount, unsigned frameCount) override;
    bool isListening() override { return recording.load(); }

    PlayerBase* attachedSource() const { return source.load(); }

private:
    // A mono player recorded in stereo, or a stereo one in mono, in pieces of kChunkFrames.
    void convertAndDeliver(RecorderClient* c, const float* samples, unsigned frameCount, int channels);

    std::mutex mutex;
    std::atomic<bool> recording{false};
    DeviceOptionsManager* deviceOptions = nullptr;
    std::atomic<RecorderClient*> client{nullptr};
    bool quiet = false;
    int bytesPerFrame = 0;
    std::atomic<int> streamChannels{1};
    std::vector<float> buffer;
    std::atomic<PlayerBase*> source{nullptr};
    // The take keeps as many frames as Start to Stop lasted: the output's first block comes a few
    // periods after Start, so stop takes the frames still owed from the blocks after it.
    int sampleRate = 0;
    long long startNs = 0;
    std::atomic<long long> deliveredFrames{0};
    std::atomic<long long> lastDeliveryNs{0};
    std::atomic<long long> wantedFrames{-1};
};
