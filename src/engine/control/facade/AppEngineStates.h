// The engine's three states (waiting, recording, playing a file). The engine forwards transport
// commands, cursor commands and ticks to the current state, which decides what they mean while
// it is active. GUI thread unless stated.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/control/facade/EngineStateId.h"
#include "engine/control/facade/Timer.h"
#include "engine/audio-io/playback/FadeController.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/ReadAheadPlaybackSource.h"
#include "engine/control/viewmodel/ReadCaches.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AppEngineImplementation;
class FileManager;
class FileSession;
class SliderTonePlayback;

class AppEngineState
{
public:
    explicit AppEngineState(AppEngineImplementation* engine);
    virtual ~AppEngineState();
    AppEngineState(const AppEngineState&) = delete;
    AppEngineState& operator=(const AppEngineState&) = delete;

    // False when the state could not start; the switch then returns to the previous state.
    virtual bool enter() = 0;
    // Runs processViewUpdates unless the engine is busy.
    virtual void updateViews();
    // Lets every session's update hub update its views until none has more work; false as soon
    // as the engine becomes busy.
    virtual bool processViewUpdates();
    virtual void leave() {}
    virtual void goToBeginning(bool updateViews) { (void)updateViews; }
    // Cursor and view to the end of the file.
    virtual void goToEnd(bool updateViews);
    virtual void togglePlayback(bool stop) { (void)stop; }
    virtual void toggleRecording() {}
    virtual void stopPlayingSelectedFrequencies() {}
    virtual bool isRecordingToneGenerator() { return false; }
    virtual void refreshLevelMeter() {}
    virtual void stopOutput() {}
    virtual bool isWaiting() { return false; }
    virtual bool allowsCursorMove() { return true; }
    virtual void seek(int frame, bool clearFollow)
    {
        (void)frame;
        (void)clearFollow;
    }
    virtual void onSelectionChanged() { updateViews(); }
    virtual void setCursor(int frame, bool scroll)
    {
        (void)frame;
        (void)scroll;
    }
    virtual void onPlaybackEvent(int code) { (void)code; }
    virtual void stopRecording() {}
    virtual void restart() {}
    virtual bool acceptsSelectionExtension() { return true; }
    virtual void onRecordingLimitReached() {}
    // Marks a rescan for the next stop.
    virtual void onDeviceListChanged();
    virtual void startLevelMeter() {}
    virtual void setPlaybackVolume() {}
    // The frame-driven tick of recording and playback; the waiting state is ticked by the
    // engine timer instead.
    virtual bool tick() { return false; }
    virtual void startAnimationTimer() {}

protected:
    AppEngineImplementation* engine;
};

// The recording cursor estimate: frames advance by framesPerTick per presented frame from an
// anchor, which moves to the written frame count whenever the estimate drifts more than three
// ticks' worth from it.
struct RecordingCursorEstimator
{
    int anchorFrame = 0;
    double anchorTime = -1.0; // in ticks; negative until the first tick with data
    double framesPerTick = 0.0;

    void reset(int frames, double perTick)
    {
        anchorFrame = frames;
        anchorTime = -1.0;
        framesPerTick = perTick;
    }
    // ticks: run-clock time in ticks; frames: the frame count written so far.
    int estimate(double ticks, int frames);
};

namespace AppEngineStates {

class Waiting : public AppEngineState, public RecorderClient, public Tickable
{
public:
    explicit Waiting(AppEngineImplementation* engine);
    ~Waiting() override;

    bool enter() override;
    void leave() override;
    void togglePlayback(bool stop) override;
    void toggleRecording() override;
    bool isWaiting() override { return true; }
    void refreshLevelMeter() override;
    void startLevelMeter() override;
    void onDeviceListChanged() override;
    void startAnimationTimer() override;
    void setCursor(int frame, bool scroll) override;
    void goToBeginning(bool updateViews) override;
    // Tickable: the view animations of the sessions.
    bool tick() override;

    // RecorderClient (recorder's thread): the level meter.
    void onAudioData(const uint8_t* bytes, int byteCount, double streamTime) override;
    AudioFormat audioFormat() override;

private:
    std::vector<uint8_t> byteBuffer;
    std::vector<float> floatBuffer;
    std::unique_ptr<FileManager> meterFileManager;
    AudioFormat format;
};

class Recording : public AppEngineState, public RecorderClient, public Tickable
{
public:
    explicit Recording(AppEngineImplementation* engine);
    ~Recording() override;

    bool enter() override;
    void leave() override;
    void updateViews() override {}
    bool processViewUpdates() override { return false; }
    void togglePlayback(bool stop) override;
    void toggleRecording() override;
    bool isRecordingToneGenerator() override;
    bool allowsCursorMove() override { return false; }
    // The view to the recording position; the cursor stays the recording position.
    void goToBeginning(bool updateViews) override;
    // The view follows the recording position again.
    void goToEnd(bool updateViews) override;
    void onSelectionChanged() override;
    void stopRecording() override;
    void restart() override;
    void onRecordingLimitReached() override;
    bool tick() override;

    // RecorderClient (recorder's thread): appends to the incoming buffer and nothing else.
    void onAudioData(const uint8_t* bytes, int byteCount, double streamTime) override;
    AudioFormat audioFormat() override;
    // The input went away; the next tick stops the recording with a message.
    void onStreamLost() override;

    FileSession* session() const { return recordSession; }
    int startFrames() const { return startFrameCount; }
    int limitFrames() const { return limitFrameCount; }
    const RecordingCursorEstimator& cursorEstimator() const { return estimator; }
    int lastEstimate() const { return estimate; }
    // Header refreshes requested so far (one per 15 s of recording at most).
    int headerRefreshCount() const { return headerRefreshes; }

    int inputToRestore = -1;
    // After enter failed because the input could not be started: the empty document made for the
    // take and the one active before it (either may be null). Cleared by the next enter.
    FileSession* failedStartSession = nullptr;
    FileSession* failedStartReturnTo = nullptr;

private:
    // Moves what the recorder delivered into the file and the session's caches; answers the
    // frame count afterwards. writeFailed: the disk took fewer frames than delivered.
    int appendPending(std::int64_t ns, bool& writeFailed);
    // Stops the recording from the tick after a failure, with a message to the user.
    void abortWithMessage(const QString& logText, const QString& message);

    std::mutex bufferMutex;
    std::vector<uint8_t> incoming;
    std::vector<uint8_t> working;
    std::vector<float> floatBuffer;
    FileSession* recordSession = nullptr;
    int startFrameCount = 0;
    std::int64_t lastHeaderRefresh = 0;
    double ticksPerSecond = 60.0;
    RecordingCursorEstimator estimator;
    int estimate = 0;
    int limitFrameCount = 0;
    int headerRefreshes = 0;
    std::atomic<bool> streamLost{false};
    // The test signal was playing when the take started.
    bool signalPlaying = false;
    bool stopping = false;
};

class PlaybackFile : public AppEngineState, public PlaybackControllerListener, public Tickable
{
public:
    explicit PlaybackFile(AppEngineImplementation* engine);
    ~PlaybackFile() override;

    bool enter() override;
    void leave() override;
    void updateViews() override {}
    bool processViewUpdates() override { return false; }
    void togglePlayback(bool stop) override;
    void toggleRecording() override;
    void stopOutput() override;
    void seek(int frame, bool clearFollow) override;
    void onSelectionChanged() override;
    void setCursor(int frame, bool scroll) override;
    void goToBeginning(bool updateViews) override;
    void onPlaybackEvent(int code) override;
    void restart() override;
    void setPlaybackVolume() override;
    bool tick() override;

    // PlaybackControllerListener (player's thread, player mutex held).
    void onStopFadeRunning() override { fadeRunning = true; }
    void onFadeOutFinished() override;
    void onPositionJumpedBack() override;
    void onPlaybackFinished(int reason) override;
    bool onSessionSwitch(PlaybackFormat previous) override;

    void setLoop(bool loop);
    // The selection being played, while this state plays that session (player mutex taken).
    void setPlayRange(const FileSession* session, const FrameRange& range);
    FileSession* playingSession() const { return playing; }
    bool isActive() const { return active; }
    int endFrame() const { return endFrameValue; }
    // The fade controller's play position, read under the player mutex.
    int playPosition();
    // What sounds the playing session's temporal sliders, while they play along; else null.
    const SliderTonePlayback* sliderTones() const { return toneFollower.get(); }
    // Whether the playing session's temporal sliders sound along (their tones follow each tick).
    bool slidersPlayAlong() const;

private:
    // Session, format, fade length, position, gain, selection, file length and loop of the fade
    // controller (the player mutex is held).
    void configureController(bool withJump);
    int fadeLengthFrames() const;
    // A read-ahead of the session's playback source (the filter preview while one is active)
    // from output frame frame on, its first chunk read and its reader running; it converts to
    // the output's rate where that differs from the file's.
    std::unique_ptr<ReadAheadPlaybackSource> makeReadAhead(FileSession* session, int frame) const;
    // Chooses the rate the output plays for the playing session's file (GUI thread).
    void chooseOutputRate();
    // The controller and the read-ahead count frames at the output's rate; the session, its
    // cursor, selection and views count the file's. Player mutex held (or the GUI thread while
    // no stream plays).
    int toOutputFrame(int fileFrame) const;
    int toFileFrame(int outputFrame) const;
    // A follower for the playing session's sliders when they play along, ending the previous
    // one's tones (playback can move to another session).
    void followSliders();
    void stopSliderTones();
    // Tick, player mutex held: a block the player handed to its output since the last tick
    // gives the estimate of the heard position a point (run-clock seconds, file frame heard).
    void noteHeardBlock(std::int64_t nowNs);

    std::unique_ptr<SliderTonePlayback> toneFollower;
    std::atomic<bool> cursorMoved{false};
    std::atomic<bool> fadeRunning{false};
    std::atomic<bool> fadeOutFinished{false};
    int endFrameValue = 0;
    FadeController controller;
    // The controller's source: the audio callback copies from its ring, filled by a thread of
    // its own from the playing session's file manager, so it never waits for the file lock
    // (held by edits, saves and analysis) nor for the disk. Replaced at every enter while the
    // player is stopped; its reader ends at leave.
    std::unique_ptr<ReadAheadPlaybackSource> readAhead;
    WavePlaybackFadeBuffer fadeBuffer;
    FrameRange playRange;
    FileSession* playing = nullptr;
    PlayerBase* player = nullptr;
    bool stopping = false;
    // An end of this playback has been handed on (by the player, or by tick for a playback
    // without a running stream), so that tick hands on none of its own.
    std::atomic<bool> streamEndReported{false};
    std::atomic<bool> active{false};
    PlaybackPositionEstimator positionEstimator;
    // The player's last block taken into the estimate; the file frame heard at the last tick
    // (negative before any); the frame playback started or last jumped to, which the line does
    // not go back past while what was playing before still sounds. Player mutex held.
    std::uint64_t heardSerial = 0;
    double heardSample = -1.0;
    int heardFloor = 0;
    // The playing file's rate and the rate its stream plays at (equal where the output plays the
    // file's own rate).
    int fileRate = 0;
    int outputRate = 0;
};

} // namespace AppEngineStates

// 0 Waiting, 1 Recording, 2 PlaybackFile.
std::unique_ptr<AppEngineState> makeEngineState(EngineStateId id, AppEngineImplementation* engine);
