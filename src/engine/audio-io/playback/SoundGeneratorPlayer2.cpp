/*
 * Turns blocks of generated tone into a looped, faded playback stream.
 * SoundGeneratorPlayer2::start settles the output rate without the mutex, then takes it, begins
 * the sound anew and passes the loop length to the output. While playing, the player pulls from
 * the fade controller, which reads the data source, which renders a new block when its current one
 * is used up. The controller reports the end of a fade-out and jumps back to the player object,
 * which then begins the tone again. A stop renders the fade-out in advance into a buffer that
 * takes the controller's place as the player's source.
 */
#include "engine/audio-io/playback/SoundGeneratorPlayer2.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/PlayerFactory.h"
#include "kit/KitArith.h"
#include "options/ToneGeneratorOptions.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

// ---- SoundGeneratorDataSource

SoundGeneratorDataSource::SoundGeneratorDataSource(Options::ToneGeneratorOptions& profileArg) : profile(profileArg)
{
    // With no factory installed stream stays null, so every use of it below tests it first.
    if (GeneratedSoundFactory* factory = generatedSoundFactory()) {
        // Real-time filtering: blocks of one hop, and filter changes blend in while playing.
        stream = factory->createStream(true);
        if (stream) {
            stream->setLoop(true);
            stream->setMaxPartials(SoundGeneratorPlayer2::kMaxPartials);
        }
    }
}

SoundGeneratorDataSource::~SoundGeneratorDataSource() = default;

int SoundGeneratorDataSource::frameCount()
{
    // The tone has no length of its own; a loop comes from the selection that
    // SoundGeneratorOutput::start sets on the controller.
    return INT_MAX;
}

void SoundGeneratorDataSource::readFrames(float*, int, int, bool, bool)
{
    // The sound exists only as it is played: views have nothing to read.
}

int SoundGeneratorDataSource::sampleRate()
{
    return static_cast<int>(profile.samplingRate);
}

// Hands the stream the profile as it is now, with its rate and seed, so settings changed since the
// last start take effect; resetStream replays without passing them.
void SoundGeneratorDataSource::restartStream()
{
    if (stream)
        stream->restart(profile, profile.samplingRate, static_cast<uint32_t>(profile.rngSeedValue));
    // Drops what is left of the old block, so that the next read renders a fresh one instead of
    // playing the tail of the old sound.
    blockRemaining = 0;
    framesSinceStart = 0;
}

void SoundGeneratorDataSource::resetStream()
{
    if (stream)
        stream->replay();
    blockRemaining = 0;
    framesSinceStart = 0;
}

// Mono, so samples and frames are the same count. Blocks need not match the request: with 200
// frames left and 512 wanted, it copies 200, renders a block and takes up to 312 from it, keeping
// the rest for the next call.
bool SoundGeneratorDataSource::readForPlayback(float* buffer, int sampleCount, int& position)
{
    if (!stream) {
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(std::max(sampleCount, 0)));
        return false;
    }
    int wanted = sampleCount;
    int emptyBlocks = 0;
    while (wanted > 0) {
        if (blockRemaining == 0) {
            blockRemaining = std::max(stream->renderBlock(), 0);
            blockPosition = 0;
            if (blockRemaining == 0) {
                // A stream that does not loop has ended here: the rest of the buffer is silenced
                // and position stays at the last frame of sound.
                if (!stream->isLooping()) {
                    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(wanted));
                    return false;
                }
                // A tone that yields nothing even after starting its next segment would hold the
                // callback here for ever: play silence instead.
                if (++emptyBlocks > 2) {
                    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(wanted));
                    position += wanted;
                    return true;
                }
                // The first two empty blocks in a row each lead here for another try; the third
                // gives silence instead.
                stream->restartLoop();
                continue;
            }
            emptyBlocks = 0;
        }
        const int n = std::min(wanted, blockRemaining);
        qdk::copy_32f(stream->output() + blockPosition, buffer, n);
        buffer += n;
        blockPosition += n;
        position += n;
        framesSinceStart += n;
        blockRemaining -= n;
        wanted -= n;
    }
    return true;
}

// ---- SoundGeneratorOutput

SoundGeneratorOutput::SoundGeneratorOutput(DeviceOptionsManager* options, SoundGeneratorDataSource* sourceArg,
                                           int playerNumber, PlaybackControllerListener* listener)
    : deviceOptions(options), source(sourceArg), controller(listener), fadeBuffer(listener)
{
    player = createPlayer(deviceOptions, &mutex, playerNumber, 0);
    if (player)
        player->setSource(&controller);
    controller.source = source;
}

// Members are destroyed in reverse order of declaration, so controller and fadeBuffer go before
// player; the player must have let go of them by then.
SoundGeneratorOutput::~SoundGeneratorOutput()
{
    if (player) {
        player->stop(true);
        player->setSource(nullptr);
    }
}

// Takes the mutex itself, and only after the stream has stopped, so the caller must not hold it.
void SoundGeneratorOutput::setSampleRate(int rate)
{
    if (rate != sampleRate && player && player->isActive(true)) {
        player->stop(true);
        player->waitUntilStopped();
    }
    sampleRate = rate;
    const int latency = deviceOptions ? deviceOptions->outputLatencyMs() : 100;
    std::lock_guard<std::mutex> lock(mutex);
    controller.setFormat(PlaybackFormat{rate, 1, 32}, latency, 512);
}

void SoundGeneratorOutput::start(int fadeTimeMs, int loopLength)
{
    // The caller has already moved the output to this rate (setSampleRate, before it took the
    // mutex: stopping a stream of another rate must not wait for a callback that waits for it).
    const int r = sampleRate > 0 ? sampleRate : (deviceOptions ? deviceOptions->toneGeneratorOutputRate() : 44100);
    controller.setFormat(PlaybackFormat{r, 1, 32}, deviceOptions ? deviceOptions->outputLatencyMs() : 100, 512);
    controller.gain = deviceOptions ? deviceOptions->playbackVolume() : 1.0f;
    // Milliseconds become frames at the output rate: 50 ms at 44100 gives 2205.
    controller.setFadeLength(static_cast<int>(std::lround(fadeTimeMs / 1000.0 * r)));
    if (loopLength > 0)
        controller.setSelection(FrameRange{0, loopLength});
    controller.setFileLength(INT_MAX);
    controller.setLoop(true);
    controller.start(true);
    if (player) {
        // An earlier stop may have left fadeBuffer as the player's source.
        player->setSource(&controller);
        player->moreData.store(1);
        player->start(false);
    }
}

// The fade is rendered here at once, n frames of c channels, with the mutex held so that the
// callback cannot advance the controller meanwhile. With keepOpen, ten seconds of silence follow:
// 441000 samples for mono at 44100. With neither fade nor tail the source is left as it is.
void SoundGeneratorOutput::stop(bool keepOpen)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int n = controller.stopWithFade();
    const int c = controller.channelCount();
    const int tail = keepOpen ? c * sampleRate * 10 : 0;
    const int s = n * c;
    if (s + tail >= 1) {
        float* samples = fadeBuffer.prepare(s, tail);
        if (s > 0)
            controller.process(samples, static_cast<unsigned>(s), static_cast<unsigned>(n));
        if (player)
            player->setSource(&fadeBuffer);
    }
}

// ---- SoundGeneratorPlayer2

SoundGeneratorPlayer2::SoundGeneratorPlayer2(DeviceOptionsManager* deviceOptions, Options::ToneGeneratorOptions& profile)
    : source(profile), output(deviceOptions, &source, PlayerOutputSoundGenerator, this)
{
}

SoundGeneratorPlayer2::~SoundGeneratorPlayer2() = default;

void SoundGeneratorPlayer2::applyProfile()
{
    std::lock_guard<std::mutex> lock(output.mutex);
    if (source.stream)
        source.stream->changeFundamental(source.profile);
}

void SoundGeneratorPlayer2::applyFilterSettings()
{
    std::lock_guard<std::mutex> lock(output.mutex);
    if (source.stream)
        source.stream->updateFilter(source.profile);
}

// Only asks the controller to jump; the stream begins anew in onFadeOutFinished, once the old
// sound has faded.
void SoundGeneratorPlayer2::restart()
{
    std::lock_guard<std::mutex> lock(output.mutex);
    output.controller.jumpTo(0, -1, 0);
}

void SoundGeneratorPlayer2::start(int latencyMs, int fadeTimeMs)
{
    (void)latencyMs; // the output takes the device's own output latency
    // Must come before the lock: setSampleRate locks the same mutex, which is not recursive.
    output.setSampleRate(output.deviceOptions ? output.deviceOptions->toneGeneratorOutputRate() : 44100);
    std::lock_guard<std::mutex> lock(output.mutex);
    source.restartStream();
    const Options::ToneGeneratorOptions& p = source.profile;
    int loopLength = 0;
    if (p.fundamentalType != 0) {
        // Rounded up to whole frames, so 0.3333 s at 44100 (14698.53) loops after 14699. The clamp
        // keeps the conversion to int in range. Type 0 skips this and leaves loopLength at 0, for
        // no selection.
        const double frames = std::ceil(p.duration * p.samplingRate);
        loopLength = static_cast<int>(std::clamp(frames, 0.0, static_cast<double>(INT_MAX)));
    }
    output.start(fadeTimeMs, loopLength);
}

// Runs with the mutex already held, so it must not lock. The sound is silent at this point, which
// hides the break in the waveform.
void SoundGeneratorPlayer2::onFadeOutFinished()
{
    source.restartStream();
}

void SoundGeneratorPlayer2::onPositionJumpedBack()
{
    // A loop or a jump fades out first, and the end of that fade began the sound anew already,
    // within the block just played: resetting it again would start the tone a second time in
    // the middle of the fade-in.
    if (source.framesSinceStart <= static_cast<long long>(std::max(output.controller.position, 0)))
        return;
    // Reached when more frames have sounded than the new position accounts for, such as 44100
    // delivered with the position back at 0: the old sound ran on through the jump.
    source.resetStream();
}
