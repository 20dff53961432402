// The wave tone player: sounds a tone channel's tones itself as enveloped cosine waves (attack,
// decay to sustain, release; glides while a slider is dragged) and is the source of an output
// player. The tone-list operations run on the GUI thread and read on the audio callback, both
// under the player mutex; voices and mixing arrays come from storage made outside that lock, so
// the callback never waits on an allocation.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/audio-io/midi/TonePlayer.h"
#include "engine/audio-io/playback/PlayerSource.h"

#include <mutex>
#include <vector>

class PlayerBase;

class WavePlayerAdapter : public PlayerSource, public TonePlayer
{
public:
    // The most voices that sound at once; further tones stay silent.
    static constexpr int kMaxVoices = 256;
    // Mixing is done in chunks of at most this many frames.
    static constexpr int kChunkFrames = 4096;

    struct Voice
    {
        int32_t id = -1;
        float relFrequency = 0.0f;
        float phase = 0.0f;
        // >= 0: position in the attack table (at or past its end: sustaining); < 0: minus the
        // position in the release table.
        int envelopeIndex = 0;
        int glideRemaining = 0;
        float glideStart = 0.0f;
        double glidePhase = 0.0;
        double glideFrequency = 0.0;
        double glideStep = 0.0;
        bool right = false;
    };

    // player and mutex are not owned; the adapter becomes the player's source. GUI thread.
    WavePlayerAdapter(PlayerBase* player, std::mutex* mutex, int sampleRate);
    ~WavePlayerAdapter() override;
    WavePlayerAdapter(const WavePlayerAdapter&) = delete;
    WavePlayerAdapter& operator=(const WavePlayerAdapter&) = delete;

    // GUI thread: rate, latency and channel count (1 or 2) of what is played; a change of rate or
    // channels drops every voice, and any change stops the player.
    void setFormat(int sampleRate, int latencyMs, int channels);

    // TonePlayer; GUI thread (or the thread that changes the tone lists).
    void setTones(const ToneList& tones) override;
    void stopAll(bool hard) override;
    void retrigger(const SelectedTone& tone) override;
    void setGain(float gain);

    // PlayerSource; audio callback thread under the player mutex.
    bool read(float* buffer, unsigned sampleCount, unsigned frameCount) override;
    const PlaybackFormat* format() override { return &audioFormat; }
    int latencyMs() override { return latency; }
    int framesPerBuffer() override { return 0; }

    PlayerBase* outputPlayer() const { return player; }
    // Read under the player mutex (tests and the engine's diagnostics).
    int voiceCount() const { return static_cast<int>(voices.size()); }
    const std::vector<Voice>& voiceList() const { return voices; }
    const ToneList& sounding() const { return current; }
    float sustainLevel() const { return sustainLevelValue; }
    int attackFrames() const { return attackLength; }
    int releaseFrames() const { return releaseLength; }

private:
    // Everything that depends on the rate, built outside the lock and swapped in under it.
    struct RateTables
    {
        std::vector<float> attackTable;
        std::vector<float> releaseTable;
        int attackLength = 0;
        int releaseLength = 0;
        float attackRate = 0.0f;
        float releaseRate = 0.0f;
        float sustainLevel = 0.0f;
    };
    RateTables buildTables(float rate) const;
    void takeTables(RateTables& tables, float rate);

    void mergeLocked(const ToneList& tones);
    Voice* findVoice(int32_t id);
    Voice* addVoice(const SelectedTone& tone);
    float presentLevel(const Voice& v) const;
    void reattack(Voice& v);
    void release(Voice& v);
    void retune(Voice& v, float frequency, int32_t side);
    // Renders n samples of one voice; false when its release ended (the voice is to go).
    bool renderVoice(Voice& v, float* out, int n);
    void renderTone(Voice& v, float* out, int n, float magnitude);
    void mixChunk(float* buffer, int frames);

    PlaybackFormat audioFormat{1, 1, 32};
    int latency = 250;

    ToneList current;
    ToneList next;
    std::vector<Voice> voices; // sorted by id, capacity kMaxVoices
    float sampleRate = 0.0f;
    bool stereo = false;
    int attackLength = 0;
    int releaseLength = 0;
    std::vector<float> attackTable;
    std::vector<float> releaseTable;
    std::vector<float> monoScratch;
    std::vector<float> leftScratch;
    std::vector<float> rightScratch;
    float glideTime = 0.1f;
    float attackRate = 0.0f;
    float releaseRate = 0.0f;
    float peakLevel = 1.0f;
    float sustainLevelValue = 0.0f;

    PlayerBase* player = nullptr;
    std::mutex* mutex = nullptr;
    float gain = 1.0f;
    long long silentSamples = 0;
};
