/*
 * Plays a data source through a queue of fade jobs, so that starts, jumps, loops and stops ramp
 * the gain. process runs the queued jobs; with an empty queue it checks whether the coming frames
 * touch the end zone of the selection or file, queues jobs if so, and otherwise reads straight
 * through. readPosition is where the source reads, position is what the owner sees, and
 * trackSelectionEnd decides whether the second follows the first. Set the fade length before the
 * selection, whose zone derives from it. A second, simpler player sends out samples already
 * rendered, then silence.
 */
#include "engine/audio-io/playback/FadeController.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "kit/KitArith.h"

#include <algorithm>
#include <cstring>
#include <thread>

// The five job types, one shared stateless instance each.
namespace FadeJobTypes {

using JobType = FadeController::FadeJob::FadeJobType;
using Job = FadeController::FadeJob;

// Plain playback for a counted number of frames, used as the lead-in up to a zone. The inherited
// step does the counting and apply leaves the samples as they are.
class NoFading : public JobType
{
public:
    int kind() const override { return 0; }
    bool isFadeOut() const override { return false; }
    static const NoFading instance;
};

// Ends with the inherited step, which has nothing to jump to by then, because begin has already
// carried out the jump and cleared it.
class FadeIn : public JobType
{
public:
    void begin(Job& job, FadeController& c) const override { beginFadeIn(job, c); }
    void apply(FadeController& c, float* buffer, int frames, int position) const override
    {
        applyCurve(c, buffer, frames, position);
    }
    int kind() const override { return 1; }
    bool isFadeOut() const override { return false; }
    static const FadeIn instance;
};

// Ramps down, then moves to the job's target. The jump has to come before finishFadeOut, which
// copies readPosition into position and reports to the listener.
class FadeOut : public JobType
{
public:
    void apply(FadeController& c, float* buffer, int frames, int position) const override
    {
        applyCurve(c, buffer, frames, position);
    }
    bool step(Job& job, FadeController& c, FadeController::Block&, int frames) const override
    {
        if (!advance(job, frames))
            return false;
        jumpIfRequested(job, c);
        finishFadeOut(c);
        return true;
    }
    int kind() const override { return 2; }
    bool isFadeOut() const override { return true; }
    static const FadeOut instance;
};

// Adds the stop to the last block of a fade-out. finishStop must run second: finishFadeOut turns
// trackSelectionEnd on, and it has to end up off.
class FadeOutAndStop : public FadeOut
{
public:
    bool step(Job& job, FadeController& c, FadeController::Block& block, int frames) const override
    {
        if (!FadeOut::step(job, c, block, frames))
            return false;
        finishStop(c);
        return true;
    }
    int kind() const override { return 3; }
    static const FadeOutAndStop instance;
};

// Differs from its base by announcing itself to the listener before each block. A running fade-out
// that stopWithFade converts gets the base type instead, so it makes no such call.
class StopPlaybackAndFadeOut : public FadeOutAndStop
{
public:
    void begin(Job&, FadeController& c) const override { beginStopFade(c); }
    int kind() const override { return 4; }
    static const StopPlaybackAndFadeOut instance;
};

const NoFading NoFading::instance;
const FadeIn FadeIn::instance;
const FadeOut FadeOut::instance;
const FadeOutAndStop FadeOutAndStop::instance;
const StopPlaybackAndFadeOut StopPlaybackAndFadeOut::instance;

} // namespace FadeJobTypes

void FadeController::FadeJob::FadeJobType::begin(FadeJob&, FadeController&) const
{
}

void FadeController::FadeJob::FadeJobType::apply(FadeController&, float*, int, int) const
{
}

bool FadeController::FadeJob::FadeJobType::step(FadeJob& job, FadeController& controller, Block&, int frames) const
{
    if (!advance(job, frames))
        return false;
    jumpIfRequested(job, controller);
    return true;
}

// A job longer than the block is spread over several calls: with 300 frames and blocks of 128,
// remaining goes 172, 44, 0 while curvePosition moves on by the same amounts. Setting started
// protects the job from dropPendingJobs.
bool FadeController::FadeJob::FadeJobType::advance(FadeJob& job, int frames)
{
    job.remaining -= frames;
    job.curvePosition += frames;
    job.started = true;
    return job.remaining <= 0;
}

void FadeController::FadeJob::FadeJobType::jumpIfRequested(FadeJob& job, FadeController& c)
{
    if (job.jumpTo != -1) {
        c.readPosition = job.jumpTo;
        c.position = job.jumpTo;
    }
}

void FadeController::FadeJob::FadeJobType::beginFadeIn(FadeJob& job, FadeController& c)
{
    c.silent = false;
    // With more jobs waiting, position may already hold the target of a queued jump, so it must
    // not start following readPosition again yet.
    if (c.jobQueue.size() == 1)
        c.trackSelectionEnd = true;
    if (job.jumpTo != -1) {
        // The jump happens once, when the fade-in first plays.
        c.readPosition = job.jumpTo;
        // begin runs again for each block of the fade; without this reset every block would go
        // back to the jump target.
        job.jumpTo = -1;
    }
}

void FadeController::FadeJob::FadeJobType::beginStopFade(FadeController& c)
{
    c.trackSelectionEnd = false;
    if (c.listener)
        c.listener->onStopFadeRunning();
}

// Marks the output as silent, so a fade-out requested before the next fade-in is skipped and a
// stop needs no frames.
void FadeController::FadeJob::FadeJobType::finishFadeOut(FadeController& c)
{
    c.position = c.readPosition;
    c.trackSelectionEnd = true;
    c.silent = true;
    if (c.listener)
        c.listener->onFadeOutFinished();
}

// Clearing active makes process fill the rest of the block with silence and return false.
void FadeController::FadeJob::FadeJobType::finishStop(FadeController& c)
{
    c.trackSelectionEnd = false;
    c.active = false;
    if (c.listener)
        c.listener->onPlaybackFinished(0);
}

void FadeController::FadeJob::FadeJobType::applyCurve(FadeController& c, float* buffer, int frames, int curvePosition)
{
    c.applyCurveGains(buffer, frames, curvePosition);
}

// ---------------------------------------------------------------------------------------------

FadeController::FadeController(PlaybackControllerListener* listenerArg)
    : listener(listenerArg)
{
}

void FadeController::setFormat(const PlaybackFormat& format, int latencyMs, int framesPerBuffer)
{
    audioFormat = format;
    latency = latencyMs;
    framesPerBufferValue = framesPerBuffer;
    // At least one channel, because process divides the sample count by this.
    channels = std::max(1, static_cast<int>(format.channels));
}

// The cleared selection must be set again afterwards. Clearing it also lets setSelection accept
// the same range as before, instead of returning early, and rebuild the zone for the new length.
void FadeController::setFadeLength(int n)
{
    fadeLength = std::max(0, n);
    if (curve.count != fadeLength && !takePreparedCurve(fadeLength))
        curve.build(fadeLength);
    wholeRange.start = 0;
    fileEndZone = FrameRange{wholeRange.end - fadeLength, wholeRange.end};
    selection = FrameRange{0, 0};
    selectionZone = FrameRange{0, 0};
}

void FadeController::prepareFadeLength(int n)
{
    n = std::max(0, n);
    // Reclaim a table that is ready but not taken; wait out the audio thread while it takes one
    // (a swap of two vectors).
    for (;;) {
        // On failure the exchange leaves the actual state in expected: 0 means the slot is free
        // already, 2 means the audio thread is busy with it and the loop tries again.
        int expected = 1;
        if (preparedState.compare_exchange_strong(expected, 0, std::memory_order_acquire) || expected == 0)
            break;
        std::this_thread::yield();
    }
    preparedCurve.build(n);
    preparedState.store(1, std::memory_order_release);
}

bool FadeController::takePreparedCurve(int n)
{
    int expected = 1;
    // State 2 keeps the GUI thread from rebuilding the table during the comparison and swap. A
    // table of the wrong length goes back to 1 and stays available.
    if (!preparedState.compare_exchange_strong(expected, 2, std::memory_order_acquire))
        return false;
    const bool match = preparedCurve.count == n;
    if (match)
        std::swap(curve, preparedCurve);
    // After a swap the old table waits in the slot until the GUI thread prepares the next one.
    preparedState.store(match ? 0 : 1, std::memory_order_release);
    return match;
}

void FadeController::setFileLength(int n)
{
    wholeRange = FrameRange{0, n};
    fileEndZone = FrameRange{n - fadeLength, n};
}

void FadeController::setSelection(const FrameRange& range)
{
    if (range.start == selection.start && range.end == selection.end)
        return;
    // While looping, a position that the new range leaves behind would play on outside the loop,
    // so it moves to the new start. An empty new range causes no jump.
    if (loopSelection) {
        const auto inside = [this](const FrameRange& r) { return position >= r.start && position < r.end; };
        const bool newRangeEmpty = range.end <= range.start;
        if ((inside(selection) || inside(selectionZone)) && !newRangeEmpty && !inside(range))
            jumpTo(range.start, sessionId, 0);
    }
    selection = range;
    const int length = range.end - range.start;
    // With a fade length of 100, the selection 1000..5000 gets the zone 4900..5000. The selection
    // 1000..1150 is not longer than 200, so its zone is 1000..1200 and reaches past its end.
    if (length > 2 * fadeLength)
        selectionZone = FrameRange{range.end - fadeLength, range.end};
    else if (length > 0)
        // A short selection plays as a fade-in followed at once by a fade-out.
        selectionZone = FrameRange{range.start, range.start + 2 * fadeLength};
    else
        selectionZone = FrameRange{0, 0};
}

void FadeController::start(bool resetPosition)
{
    if (resetPosition)
        position = 0;
    jobQueue.clear();
    trackSelectionEnd = true;
    silent = true;
    // The fade-in pushed next carries no jump target, so reading begins wherever readPosition
    // stands.
    readPosition = position;
    pushFadeIn(-1, -1, true, 0);
    active = true;
}

// A fade-out already running is kept and pushFadeIn redirects its target, so the sound does not
// ramp down twice. From silence no fade-out is queued and the fade-in makes the jump itself.
void FadeController::jumpTo(int frame, int sessionIdArg, int fadeInLength)
{
    dropPendingJobs();
    if (jobQueue.empty() || !jobQueue.back().type->isFadeOut())
        pushFadeOut(0, frame, true);
    pushFadeIn(frame, sessionIdArg, true, fadeInLength);
    // position shows the target at once; process must not overwrite it with readPosition while the
    // old place is still fading out.
    trackSelectionEnd = false;
    position = frame;
}

int FadeController::stopWithFade()
{
    dropPendingJobs();
    // Counters and curve position live in the job, so changing the type mid-fade continues the
    // ramp where it is and adds the stop at its end.
    if (!jobQueue.empty() && jobQueue.back().type->isFadeOut())
        jobQueue.back().type = &FadeJobTypes::FadeOutAndStop::instance;
    else
        pushStopFade();
    // Example: a running fade-in with 40 frames left plus a new stop fade of 100 gives 140; a
    // running fade-out with 60 left gives 60.
    int frames = 0;
    for (int i = 0; i < jobQueue.size(); ++i)
        frames += std::max(0, jobQueue[i].remaining);
    return frames;
}

void FadeController::pushStopFade()
{
    FadeJob job;
    job.sessionId = -1;
    // Reading goes on during the fade, but afterwards both positions return to the place where the
    // stop was requested.
    job.jumpTo = position;
    job.remaining = silent ? 0 : fadeLength;
    job.curvePosition = 0;
    job.applyCurve = true;
    job.type = &FadeJobTypes::StopPlaybackAndFadeOut::instance;
    jobQueue.push_back(job);
}

void FadeController::pushFadeOut(int kind, int jumpFrame, bool applyCurveFlag)
{
    if (silent)
        return;
    FadeJob job;
    job.sessionId = -1;
    job.jumpTo = jumpFrame;
    job.remaining = fadeLength;
    job.curvePosition = 0;
    job.applyCurve = applyCurveFlag;
    // These numbers are local to this method and differ from what kind() returns: 0, 1 and 2 here
    // select the types whose kind() is 2, 3 and 4.
    switch (kind) {
    case 0: job.type = &FadeJobTypes::FadeOut::instance; break;
    case 1: job.type = &FadeJobTypes::FadeOutAndStop::instance; break;
    case 2: job.type = &FadeJobTypes::StopPlaybackAndFadeOut::instance; break;
    default: job.type = &FadeJobTypes::NoFading::instance; break;
    }
    jobQueue.push_back(job);
}

void FadeController::pushFadeIn(int jumpFrame, int sessionIdArg, bool applyCurveFlag, int length)
{
    // The job before this one must land where the fade-in starts. Jobs without a jump, such as a
    // lead-in, keep -1.
    if (!jobQueue.empty() && jobQueue.back().jumpTo != -1)
        jobQueue.back().jumpTo = jumpFrame;
    const int l = length > 0 ? length : fadeLength;
    FadeJob job;
    job.sessionId = sessionIdArg;
    job.jumpTo = jumpFrame;
    job.remaining = l;
    // A table for 100 frames has 200 entries: a fade-out walks 0..99, a fade-in 100..199. Starting
    // at l therefore hits the second half only if the curve in use was built for l frames, which
    // matters when a jump brings its own fade length.
    job.curvePosition = l;
    job.applyCurve = applyCurveFlag;
    job.type = &FadeJobTypes::FadeIn::instance;
    jobQueue.push_back(job);
}

// Started jobs sit at the front and stay, since cutting one off in mid-ramp would be audible as a
// click.
void FadeController::dropPendingJobs()
{
    int firstPending = 0;
    while (firstPending < jobQueue.size() && jobQueue[firstPending].started)
        ++firstPending;
    jobQueue.truncate(firstPending);
}

// Returns true when the window touches the zone, even if silence kept the fade-out from being
// queued; the caller checks the queue itself.
bool FadeController::scheduleAtZone(const FrameRange& window, const FrameRange& zone, const FrameRange& range)
{
    const int overlapStart = std::max(window.start, zone.start);
    const int overlapEnd = std::min(window.end, zone.end);
    if (overlapEnd <= overlapStart)
        return false;
    // Example: window 4700..5212 and zone 4900..5000 give a lead-in of 200 frames before the
    // fade-out. If the window starts inside the zone, the fade begins at once.
    if (window.start < zone.start && zone.start < window.end) {
        FadeJob leadIn;
        leadIn.sessionId = -1;
        leadIn.jumpTo = -1;
        leadIn.remaining = zone.start - window.start;
        leadIn.curvePosition = 0;
        leadIn.applyCurve = false;
        leadIn.type = &FadeJobTypes::NoFading::instance;
        jobQueue.push_back(leadIn);
    }
    if (loopSelection) {
        pushFadeOut(0, range.start, true);
        pushFadeIn(range.start, -1, true, 0);
    } else {
        // The target is the range's start, so after the stop position is back at the beginning of
        // the selection or file.
        pushFadeOut(1, range.start, true);
    }
    return true;
}

bool FadeController::readSource(float* buffer, int frames, int blockChannels)
{
    const int samples = frames * blockChannels;
    if (!source) {
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(samples));
        return false;
    }
    // The controller itself sets readPosition only for starts and jumps; moving it on during
    // playback is left to the source, through this argument.
    return source->readForPlayback(buffer, samples, readPosition);
}

void FadeController::applyCurveGains(float* buffer, int frames, int curvePosition)
{
    // Only curve entries that exist are applied: a fade-in made for another session's longer
    // fade must not read past the table before the switch reconfigured it.
    const int tableSize = 2 * curve.count;
    if (!source || curvePosition < 0 || curvePosition >= tableSize)
        return;
    frames = std::min(frames, tableSize - curvePosition);
    if (frames > 0)
        source->applyFadeCurve(buffer, frames, curvePosition, curve);
}

// Plays as much of the front job as fits into the block and removes it when done. Returns true
// while the same call may go on with the next job; a job with no frames, such as a stop from
// silence, finishes without reading.
bool FadeController::runFrontJob(Block& block)
{
    FadeJob& job = jobQueue.front();
    job.type->begin(job, *this);
    const int n = std::min(job.remaining, block.framesLeft);
    if (n > 0) {
        block.more = readSource(block.buffer + block.offset, n, block.channels);
        if (job.applyCurve)
            job.type->apply(*this, block.buffer + block.offset, n, job.curvePosition);
    }
    const bool finished = job.type->step(job, *this, block, std::max(n, 0));
    bool stopped = false;
    if (finished) {
        bool switched = false;
        if (jobQueue.size() > 1) {
            // A session of -1 means the current one, so fades made inside a session cause no
            // switch.
            const int nextSession = jobQueue[1].sessionId;
            if (nextSession != -1 && nextSession != sessionId) {
                sessionId = nextSession;
                switched = true;
            }
        }
        // Removed before the listener is called, so a listener that reconfigures the controller
        // finds the next session's job at the front.
        if (!jobQueue.empty())
            jobQueue.pop_front();
        if (switched && listener) {
            // A copy: the listener may set the new format before it compares.
            const PlaybackFormat previous = audioFormat;
            if (listener->onSessionSwitch(previous)) {
                active = false;
                stopped = true;
            }
        }
    }
    if (n > 0) {
        block.framesLeft -= n;
        block.offset += n * block.channels;
    }
    // After a switch to another channel count the rest of this block would mix two layouts:
    // it stays silent and the new format plays from the next call.
    if (!stopped && channels != block.channels) {
        std::memset(block.buffer + block.offset, 0, sizeof(float) * static_cast<size_t>(block.framesLeft * block.channels));
        block.offset += block.framesLeft * block.channels;
        block.framesLeft = 0;
        block.more = true;
    }
    return !stopped && block.framesLeft > 0;
}

// Fills the whole buffer in every case, with silence where nothing plays. Returns true while
// playback is active and has more data or queued jobs.
bool FadeController::process(float* buffer, unsigned sampleCount, unsigned)
{
    const int p0 = position;
    bool more = false;
    if (!active) {
        // Never hand the back end an uninitialised buffer.
        std::memset(buffer, 0, sizeof(float) * sampleCount);
        return false;
    }

    // The channel count is fixed for the whole call: a listener may reconfigure the controller
    // in the middle of the block, but the buffer still has the layout it was handed with.
    Block block;
    block.buffer = buffer;
    block.channels = channels;
    block.framesLeft = static_cast<int>(sampleCount) / block.channels;
    block.offset = 0;
    block.more = true;
    // A sample count that is no whole number of frames leaves a tail no frame covers.
    const int tail = static_cast<int>(sampleCount) - block.framesLeft * block.channels;
    if (tail > 0)
        std::memset(buffer + block.framesLeft * block.channels, 0, sizeof(float) * static_cast<size_t>(tail));
    // One block can hold several phases, for instance plain audio, a loop's fade-out and its
    // fade-in; the zones are checked again whenever the queue has run empty with frames left.
    while (block.framesLeft > 0) {
        if (!active) {
            std::memset(buffer + block.offset, 0, sizeof(float) * static_cast<size_t>(block.framesLeft * block.channels));
            more = false;
            break;
        }
        const FrameRange window{readPosition, readPosition + block.framesLeft};
        if (jobQueue.empty()) {
            // The selection's zone takes precedence; the file's end is looked at only when the
            // window does not touch it.
            if (!(selectionZoneEnabled && scheduleAtZone(window, selectionZone, selection)) && fileEndZoneEnabled)
                scheduleAtZone(window, fileEndZone, wholeRange);
            if (jobQueue.empty()) {
                more = readSource(buffer + block.offset, block.framesLeft, block.channels);
                break;
            }
        }
        while (!jobQueue.empty() && runFrontJob(block)) {
        }
        if (block.framesLeft <= 0)
            more = block.more;
    }

    if (trackSelectionEnd) {
        position = readPosition;
        // Catches a selection end that was passed without position having gone back, and then
        // loops or stops from here. The stop sets position first, because pushStopFade takes it as
        // the place to return to.
        if (p0 < selection.end && selection.end <= readPosition) {
            if (loopSelection) {
                jumpTo(selection.start, sessionId, 0);
            } else {
                position = selection.start;
                dropPendingJobs();
                if (!jobQueue.empty() && jobQueue.back().type->isFadeOut())
                    jobQueue.back().type = &FadeJobTypes::FadeOutAndStop::instance;
                else
                    pushStopFade();
            }
        }
        // Also reports the loop jump just above, since jumpTo has already set position to the
        // selection's start.
        if (listener && position < p0)
            listener->onPositionJumpedBack();
    }

    // Applied after the fades, to the whole buffer. A gain of 1 or more leaves the samples
    // unchanged, so this can lower the level but not raise it.
    if (gain < 1.0f)
        qdk::mulC_32f_I(gain, buffer, static_cast<int>(sampleCount));
    return active && (more || !jobQueue.empty());
}

void FadeController::onFinished(int reason)
{
    if (listener)
        listener->onPlaybackFinished(reason);
}

// ---------------------------------------------------------------------------------------------

WavePlaybackFadeBuffer::WavePlaybackFadeBuffer(PlaybackControllerListener* listenerArg)
    : listener(listenerArg)
{
}

void WavePlaybackFadeBuffer::reserve(int n)
{
    samples.reserve(static_cast<size_t>(std::max(0, n)));
}

// Restarts reading at the front and returns the memory the caller has to fill with n samples. The
// pointer is valid until the vector is resized or reserved again.
float* WavePlaybackFadeBuffer::prepare(int n, int tailSamples)
{
    remaining = std::max(0, n);
    readOffset = 0;
    samples.resize(static_cast<size_t>(remaining));
    tail = tailSamples;
    return samples.data();
}

// Example: 300 samples with a tail of 500, in blocks of 256. The second block carries the last 44
// samples and 212 of silence, leaving a tail of 288; the third leaves 32; the fourth uses it up
// and returns false.
bool WavePlaybackFadeBuffer::process(float* buffer, unsigned sampleCount, unsigned)
{
    const int count = static_cast<int>(sampleCount);
    const int n = std::min(count, remaining);
    if (n > 0)
        qdk::copy_32f(samples.data() + readOffset, buffer, n);
    const int s = count - std::max(n, 0);
    if (s > 0)
        std::memset(buffer + std::max(n, 0), 0, sizeof(float) * static_cast<size_t>(s));
    readOffset += std::max(n, 0);
    remaining -= std::max(n, 0);
    if (remaining > 0)
        return true;
    if (tail < 1)
        return false;
    // Only the silence written in this block counts against the tail; if the samples end exactly
    // with the block, the tail is still whole.
    tail -= s;
    return tail > 0;
}

void WavePlaybackFadeBuffer::onFinished(int reason)
{
    if (listener)
        listener->onPlaybackFinished(reason);
}
