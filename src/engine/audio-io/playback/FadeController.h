// Click-free playback: turns start, loop points, jumps, the end of the data and stop into a
// queue of fade jobs applied to what the playback data source delivers.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/audio/FadeCurve.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/audio-io/playback/PlayerSource.h"
#include "kit/AlignedAllocator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

class PlaybackDataSource;

// Told by a FadeController (and a WavePlaybackFadeBuffer) what playback is doing. Called on the
// audio callback thread with the player mutex held; implementations only store and signal.
class PlaybackControllerListener
{
public:
    virtual ~PlaybackControllerListener() = default;

    // A stop fade is about to play a block.
    virtual void onStopFadeRunning() {}
    // A fade-out job has ended.
    virtual void onFadeOutFinished() {}
    // After a block the position is smaller than before it (a loop or a jump back).
    virtual void onPositionJumpedBack() {}
    // Playback has finished: 0 from a stop fade, or the player's code passed on by onFinished.
    virtual void onPlaybackFinished(int /*reason*/) {}
    // The next job belongs to another session; answer true when the controller must stop
    // (the new session's rate or channel count differs from previous, the format played so
    // far, handed over as a copy). The listener may reconfigure the controller from here: the
    // block being filled keeps the stream's channel count, a new format applies from the next
    // call. A new fade length should have been prepared (prepareFadeLength) beforehand.
    virtual bool onSessionSwitch(PlaybackFormat /*previous*/) { return false; }
};

class FadeController : public PlayerSource
{
public:
    struct Block
    {
        float* buffer = nullptr;
        int framesLeft = 0;
        int offset = 0; // in samples
        int channels = 1; // of the stream this block goes to, fixed for the whole call
        bool more = true;
    };

    struct FadeJob
    {
        class FadeJobType
        {
        public:
            virtual ~FadeJobType() = default;
            // Called every time the job is about to play a block.
            virtual void begin(FadeJob& job, FadeController& controller) const;
            // Applies the job's gains to frames samples of the block, from curvePosition on.
            virtual void apply(FadeController& controller, float* buffer, int frames, int curvePosition) const;
            // Accounts for frames just played; true when the job has finished.
            virtual bool step(FadeJob& job, FadeController& controller, Block& block, int frames) const;
            virtual int kind() const = 0;
            virtual bool isFadeOut() const = 0;

        protected:
            // Building blocks of the job types (nested, so they may reach the controller).
            // The bookkeeping every step starts with; true when the job has no frames left.
            static bool advance(FadeJob& job, int frames);
            static void jumpIfRequested(FadeJob& job, FadeController& controller);
            static void beginFadeIn(FadeJob& job, FadeController& controller);
            static void beginStopFade(FadeController& controller);
            static void finishFadeOut(FadeController& controller);
            static void finishStop(FadeController& controller);
            static void applyCurve(FadeController& controller, float* buffer, int frames, int curvePosition);
        };

        int sessionId = -1;
        int jumpTo = -1;
        int remaining = 0;
        int curvePosition = 0;
        bool started = false;
        bool applyCurve = true;
        const FadeJobType* type = nullptr;
    };

    // The job queue: a fixed ring, so that queueing fades on the audio thread never allocates.
    // At most a running job, a lead-in, a fade-out and a fade-in are ever queued.
    class FadeJobQueue
    {
    public:
        static constexpr int kCapacity = 16;

        bool empty() const { return count == 0; }
        int size() const { return count; }
        FadeJob& front() { return jobs[static_cast<size_t>(first)]; }
        FadeJob& back() { return (*this)[count - 1]; }
        FadeJob& operator[](int i) { return jobs[static_cast<size_t>((first + i) % kCapacity)]; }
        const FadeJob& operator[](int i) const { return jobs[static_cast<size_t>((first + i) % kCapacity)]; }
        // A full queue drops the new job (it cannot happen with the controller's rules).
        void push_back(const FadeJob& job)
        {
            if (count == kCapacity)
                return;
            jobs[static_cast<size_t>((first + count) % kCapacity)] = job;
            ++count;
        }
        void pop_front()
        {
            first = (first + 1) % kCapacity;
            --count;
        }
        // Removes the jobs from position i to the back.
        void truncate(int i) { count = std::min(count, std::max(i, 0)); }
        void clear() { count = 0; }

    private:
        std::array<FadeJob, kCapacity> jobs{};
        int first = 0;
        int count = 0;
    };

    explicit FadeController(PlaybackControllerListener* listener);

    // Configuration, made by the owner on the GUI thread under the player mutex.
    void setFormat(const PlaybackFormat& format, int latencyMs, int framesPerBuffer);
    // Uses a table made ready by prepareFadeLength when its length matches, so that a listener
    // reconfiguring from the audio thread neither allocates nor computes the curve there.
    void setFadeLength(int n);
    // GUI thread, without the player mutex: builds the fade table for n frames ahead of a
    // session switch. A table prepared earlier and not yet taken is replaced.
    void prepareFadeLength(int n);
    void setFileLength(int n);
    void setSelection(const FrameRange& range);
    void setLoop(bool loop) { loopSelection = loop; }

    void start(bool resetPosition);
    void resume() { active = true; }
    // Fades out, moves to frame (of session sessionId, -1 for the current one) and fades in;
    // fadeInLength 0 uses the controller's fade length.
    void jumpTo(int frame, int sessionId, int fadeInLength);
    // Turns what is queued into a stop fade; returns the frames until silence.
    int stopWithFade();

    bool isActive() const { return active; }
    int fadeLengthFrames() const { return fadeLength; }
    int channelCount() const { return channels; }
    const FadeCurve& fadeCurve() const { return curve; }

    // PlayerSource
    bool process(float* buffer, unsigned sampleCount, unsigned frameCount) override;
    void onFinished(int reason) override;
    const PlaybackFormat* format() override { return &audioFormat; }
    int latencyMs() override { return latency; }
    int framesPerBuffer() override { return framesPerBufferValue; }

    // Set and read by the owner under the player mutex.
    float gain = 1.0f;
    PlaybackDataSource* source = nullptr;
    int sessionId = -1;
    int position = 0;

private:
    bool runFrontJob(Block& block);
    bool scheduleAtZone(const FrameRange& window, const FrameRange& zone, const FrameRange& range);
    void pushFadeOut(int kind, int jumpFrame, bool applyCurve);
    void pushFadeIn(int jumpFrame, int sessionId, bool applyCurve, int length);
    void pushStopFade();
    void dropPendingJobs();
    bool readSource(float* buffer, int frames, int blockChannels);
    void applyCurveGains(float* buffer, int frames, int curvePosition);
    // Takes the prepared table when it has n frames; false when there is none of that length.
    bool takePreparedCurve(int n);

    bool active = false;
    bool loopSelection = false;
    bool selectionZoneEnabled = true;
    bool fileEndZoneEnabled = true;
    int fadeLength = 0;
    FrameRange selection{0, 0};
    FrameRange wholeRange{0, 0};
    FrameRange selectionZone{0, 0};
    FrameRange fileEndZone{0, 0};
    FadeCurve curve;
    // A table built ahead on the GUI thread. preparedState: 0 free (the GUI may write it),
    // 1 ready (the audio thread may take it), 2 being taken.
    FadeCurve preparedCurve;
    std::atomic<int> preparedState{0};
    FadeJobQueue jobQueue;
    PlaybackControllerListener* listener = nullptr;
    int readPosition = 0;
    bool trackSelectionEnd = true;
    bool silent = true;
    PlaybackFormat audioFormat{};
    int latency = 0;
    int framesPerBufferValue = 0;
    int channels = 1;
};

// The remaining fade-out, rendered at stop, played from memory until it and a silent tail
// have gone out.
class WavePlaybackFadeBuffer : public PlayerSource
{
public:
    explicit WavePlaybackFadeBuffer(PlaybackControllerListener* listener);

    // GUI thread, without the player mutex, while the buffer is not playing: makes room for up
    // to n samples, so that prepare, under the mutex, does not allocate.
    void reserve(int n);
    // GUI thread, under the player mutex: makes room for n samples and a tail of silence.
    float* prepare(int n, int tailSamples);

    bool process(float* buffer, unsigned sampleCount, unsigned frameCount) override;
    void onFinished(int reason) override;

private:
    PlaybackControllerListener* listener = nullptr;
    FloatVector samples;
    int readOffset = 0;
    int remaining = 0;
    int tail = 0;
};
