/*
 * Passes one player's output blocks to the recording client as 32-bit floats, cutting the take to
 * the time between start and stop. start resets the frame counters and stamps the time; the
 * player's audio thread then calls onPlayerData, which forwards or converts each block and counts
 * its frames. stop works out how many frames the elapsed time is worth and waits briefly for the
 * rest before it ends the take. The mutex orders start, stop and attachSource among themselves;
 * the audio thread shares only atomics with them, so it is never blocked.
 */
#include "engine/audio-io/devices/ToneGeneratorRecorder.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/signal/dsp/ShutdownDeadline.h"
#include "foundation/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace ToneGeneratorRecorderDetail {

// How long Stop waits at most for the frames still owed to the take, and how recent the last
// block must be for any to be waited for (an output that is not playing owes nothing).
constexpr int kOwedFramesWaitMs = 500;
constexpr long long kPlayingWithinNs = 200'000'000;

long long steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ToneGeneratorRecorderDetail

ToneGeneratorRecorder::ToneGeneratorRecorder(DeviceOptionsManager* options) : deviceOptions(options)
{
    // Sized here, so that the audio thread never allocates.
    buffer.assign(2 * kChunkFrames, 0.0f);
}

ToneGeneratorRecorder::~ToneGeneratorRecorder()
{
    std::lock_guard<std::mutex> lock(mutex);
    recording.store(false);
}

bool ToneGeneratorRecorder::acceptsApi(int)
{
    return false;
}

bool ToneGeneratorRecorder::isFormatSupported(const RecordingFormat& format)
{
    // The rate must match exactly, since blocks are converted between mono and stereo but never
    // resampled. Without options no format is supported.
    return deviceOptions && format.sampleRate == deviceOptions->toneGeneratorOutputRate();
}

bool ToneGeneratorRecorder::start()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (RecorderClient* c = client.load()) {
        const AudioFormat format = c->audioFormat();
        // onPlayerData handles one or two channels only, so other counts are brought into that
        // range.
        streamChannels.store(std::clamp(format.streamChannelCount(), 1, 2));
        bytesPerFrame = format.streamBytesPerFrame();
        if (!quiet) {
            const QByteArray name = deviceOptions ? deviceOptions->inputDeviceName().toUtf8() : QByteArray();
            const double latency = deviceOptions ? deviceOptions->inputLatencyMs() / 1000.0 : 0.0;
            logPrintf(LogMessage, "starting recording on '%s' with %i Hz, sampleformat %lu, %i channels, latency %.3f",
                      name.constData(), format.sampleRate, static_cast<unsigned long>(format.portAudioSampleFormat()),
                      streamChannels.load(), latency);
        }
        // Needs no atomic: only start and stop use it, both under the mutex. While it is 0, stop
        // skips the wait for owed frames.
        sampleRate = format.sampleRate;
    }
    // The counters are reset before recording becomes true, because the audio thread ignores
    // blocks until then and must not count into old values.
    wantedFrames.store(-1);
    deliveredFrames.store(0);
    lastDeliveryNs.store(0);
    startNs = ToneGeneratorRecorderDetail::steadyNs();
    recording.store(true);
    return true;
}

void ToneGeneratorRecorder::stop(bool restart)
{
    // start locks the same non-recursive mutex, so a restart has to branch off before the lock is
    // taken here.
    if (restart) {
        start();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    using namespace ToneGeneratorRecorderDetail;
    const long long now = steadyNs();
    if (recording.load() && sampleRate > 0 && now - lastDeliveryNs.load() < kPlayingWithinNs) {
        // Elapsed time becomes a frame count: 1.5 s at 44100 Hz gives 66150 frames wanted.
        const long long wanted = std::llround(double(now - startNs) * 1e-9 * sampleRate);
        wantedFrames.store(wanted);
        const long long until = now + 1'000'000LL * ShutdownDeadline::boundedWait(kOwedFramesWaitMs);
        // onPlayerData takes no lock, so it can go on delivering while this loop holds the mutex.
        // The deadline ends the wait if the output stalls.
        while (deliveredFrames.load() < wanted && steadyNs() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Cleared before wantedFrames returns to -1; the other way round, a block arriving in between
    // would pass without a limit.
    recording.store(false);
    wantedFrames.store(-1);
}

void ToneGeneratorRecorder::attachSource(PlayerBase* player)
{
    std::lock_guard<std::mutex> lock(mutex);
    source.store(player);
}

void ToneGeneratorRecorder::onPlayerData(PlayerBase* player, const float* samples, unsigned sampleCount,
                                         unsigned frameCount)
{
    RecorderClient* c = client.load();
    if (!c || !recording.load() || player != source.load() || frameCount == 0)
        return;
    // The player's layout is read off the counts: 1024 samples for 512 frames is stereo, 512 for
    // 512 is mono.
    const bool stereoPlayer = sampleCount != frameCount;
    // Past Stop only the frames still owed to the take.
    if (const long long wanted = wantedFrames.load(); wanted >= 0) {
        const long long owed = wanted - deliveredFrames.load();
        if (owed <= 0)
            return;
        // With 66150 wanted and 65850 delivered, 300 frames are owed, so a stereo block of 512
        // frames is cut to 300 frames or 600 samples.
        if (owed < frameCount) {
            frameCount = static_cast<unsigned>(owed);
            sampleCount = stereoPlayer ? 2 * frameCount : frameCount;
        }
    }
    const int channels = streamChannels.load();
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    // Counted once the client has the frames: Stop waits for the count, then the take is closed.
    if ((channels == 1 && !stereoPlayer) || (channels == 2 && stereoPlayer))
        c->onAudioData(bytes, static_cast<int>(sampleCount * sizeof(float)), 0.0);
    else
        convertAndDeliver(c, samples, frameCount, channels);
    deliveredFrames.fetch_add(frameCount);
    lastDeliveryNs.store(ToneGeneratorRecorderDetail::steadyNs());
}

void ToneGeneratorRecorder::convertAndDeliver(RecorderClient* c, const float* samples, unsigned frameCount, int channels)
{
    // A block of 20000 frames goes out as 8192, 8192 and 3616. The stereo case fills two floats
    // per frame, which is why the buffer holds twice kChunkFrames.
    for (unsigned done = 0; done < frameCount;) {
        const unsigned n = std::min<unsigned>(frameCount - done, kChunkFrames);
        if (channels == 1) {
            // A stereo player recorded in mono: the mean of both channels.
            const float* in = samples + 2 * done;
            for (unsigned i = 0; i < n; ++i)
                buffer[i] = (in[2 * i] + in[2 * i + 1]) * 0.5f;
            c->onAudioData(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<int>(n * sizeof(float)), 0.0);
        } else {
            // A mono player recorded in stereo: the same sample on both sides.
            const float* in = samples + done;
            for (unsigned i = 0; i < n; ++i)
                buffer[2 * i] = buffer[2 * i + 1] = in[i];
            c->onAudioData(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<int>(2 * n * sizeof(float)),
                           0.0);
        }
        done += n;
    }
}
