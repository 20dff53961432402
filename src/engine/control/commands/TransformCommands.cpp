/*
 * Rewrites a range of frames as silence, with new gains, with a fade or through the spectral
 * filters. Each command's transformRange appends exactly as many frames as the range holds to the
 * file it is given, and returns false as soon as a block is not written in full. Except for
 * silence, the commands share one block loop and differ in how a block is read and what is done to
 * it. Two free functions supply the numbers: one turns measured peaks into gains, the other gives
 * a fade's gain for each frame.
 */
#include "engine/control/commands/TransformCommands.h"

#include "engine/store/audio/FadeCurve.h"
#include "engine/signal/dsp/SpectralFilter.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/StreamFilterCache.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <numbers>
#include <vector>

namespace FileManagerCommands {

namespace {
constexpr std::int32_t kSilenceNameId = 25;
constexpr std::int32_t kNormalizeNameId = 26;
constexpr std::int32_t kSpectralFilterNameId = 27;
constexpr std::int32_t kFadeInNameId = 28;
constexpr std::int32_t kFadeOutNameId = 29;

// Walks the range in blocks: reads each block, lets process change it and appends it.
template <typename Process>
bool rewriteTransformBlocks(const AudioFileTransformCommand& command, SoundFile& file, int channels, Process&& process,
                   const std::function<void(float*, std::int32_t, int)>& read)
{
    const FrameRange range = command.range();
    // Samples are interleaved, so a block needs room for its frames times the channels.
    std::vector<float> buffer(static_cast<size_t>(AudioFileTransformCommand::BlockFrames) * channels);
    // Frames finished so far, counted from the start of the range and not of the file; the fade
    // needs it to carry its curve on from block to block.
    std::int64_t done = 0;
    for (std::int32_t at = range.start; at < range.end;) {
        // The last block is cut to what is left, so the loop ends exactly at range.end. An empty
        // range writes nothing and counts as success.
        const int n = std::min(AudioFileTransformCommand::BlockFrames, range.end - at);
        read(buffer.data(), at, n);
        process(buffer.data(), n, done);
        if (file.writef_float(buffer.data(), n) != n)
            return false;
        at += n;
        done += n;
    }
    return true;
}
} // namespace

AudioFileReplaceWithSilenceCommand::AudioFileReplaceWithSilenceCommand(CommandSession& session, std::int32_t start,
                                                                       std::int32_t end)
    : AudioFileTransformCommand(session, kSilenceNameId, start, end)
{
}

bool AudioFileReplaceWithSilenceCommand::transformRange(SoundFile& file, int channels)
{
    // Nothing is read: one zeroed buffer is written over and over.
    const std::vector<short> zeros(static_cast<size_t>(BlockFrames) * channels, 0);
    // Counts down the frames still to write; the last block uses only the front part of the zero
    // buffer.
    for (std::int32_t left = m_range.length(); left > 0;) {
        const int n = std::min(BlockFrames, left);
        if (file.writef_short(zeros.data(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

// Equal gains switch the per-channel way off, so they work with any number of channels through the
// common loop. That loop applies the first gain alone.
AudioFileNormalizeCommand::AudioFileNormalizeCommand(CommandSession& session, std::int32_t start, std::int32_t end,
                                                     float first, float second, bool channelWise)
    : AudioFileTransformCommand(session, kNormalizeNameId, start, end), gainFirst(first), gainSecond(second),
      perChannel(channelWise && first != second)
{
}

bool AudioFileNormalizeCommand::transformRange(SoundFile& file, int channels)
{
    const auto read = [this](float* b, std::int32_t at, int n) { readRange(b, at, n); };
    if (channels != 1 && perChannel) {
        // Per-channel gains are defined for two channels only; other layouts are left unwritten.
        if (channels != 2)
            return false;
        return rewriteTransformBlocks(*this, file, channels,
                             [this](float* b, int n, std::int64_t) {
                                 // Frame i of a stereo block lies at 2 * i and 2 * i + 1: frame 3
                                 // is samples 6 and 7.
                                 for (int i = 0; i < n; ++i) {
                                     b[2 * i] *= gainFirst;
                                     b[2 * i + 1] *= gainSecond;
                                 }
                             },
                             read);
    }
    return rewriteTransformBlocks(*this, file, channels,
                         [this, channels](float* b, int n, std::int64_t) {
                             const int values = n * channels;
                             for (int i = 0; i < values; ++i)
                                 b[i] *= gainFirst;
                         },
                         read);
}

AudioFileFadeInOutCommand::AudioFileFadeInOutCommand(CommandSession& session, std::int32_t start, std::int32_t end,
                                                     bool in)
    : AudioFileTransformCommand(session, in ? kFadeInNameId : kFadeOutNameId, start, end), fadeIn(in)
{
}

bool AudioFileFadeInOutCommand::transformRange(SoundFile& file, int channels)
{
    const std::int32_t length = m_range.length();
    // The curve is addressed over twice the range: a fade out reads positions from 0 up to length,
    // a fade in those from length on. With 1000 frames, a fade in starts at position 1000 and its
    // last frame is 1999.
    const std::int64_t first = fadeIn ? length : 0;
    std::vector<float> gains(static_cast<size_t>(BlockFrames));
    return rewriteTransformBlocks(*this, file, channels,
                         [&](float* b, int n, std::int64_t done) {
                             // With more than two channels the frames are left as read but still
                             // written, so the range keeps its length.
                             if (channels > 2)
                                 return;
                             // Gains are worked out per frame, and every channel of a frame gets
                             // the same one, which keeps the stereo balance.
                             fadeGains(length, first + done, n, gains.data());
                             for (int i = 0; i < n; ++i)
                                 for (int c = 0; c < channels; ++c)
                                     b[i * channels + c] *= gains[static_cast<size_t>(i)];
                         },
                         [this](float* b, std::int32_t at, int n) { readRange(b, at, n); });
}

// The filters are copied before the session's own are disabled. The order matters: the copy keeps
// which of them were active, and transformRange works from it, so later changes to the session's
// filters do not alter this command.
AudioFileSpectralFilterCommand::AudioFileSpectralFilterCommand(CommandSession& session, std::int32_t start,
                                                               std::int32_t end)
    : AudioFileTransformCommand(session, kSpectralFilterNameId, start, end), filters(session.sliderData().filters)
{
    session.sliderData().filters.disableAll();
    session.updateFilterPreview();
}

bool AudioFileSpectralFilterCommand::transformRange(SoundFile& file, int channels)
{
    SpectralFilter filter(m_fileManager->sampleRate(), 4096);
    const std::vector<SpectralFilterBand> bands = activeFilterBands(filters);
    // The cache holds a pointer to the local filter, which therefore has to be declared first and
    // outlive it.
    StreamFilterCache cache(m_fileManager, &filter, BlockFrames, channels == 2);
    cache.setRounding(false);
    cache.setFilter(bands, filters.inclusive, filters.useCurve, m_range);
    // The frames come out of the cache already filtered, so the processing step is empty.
    return rewriteTransformBlocks(*this, file, channels, [](float*, int, std::int64_t) {},
                         [&cache](float* b, std::int32_t at, int n) { cache.readFrames(b, at, n, false, false); });
}

std::optional<NormalizeGains> normalizeGains(double targetDb, bool stereoPerChannel, float peakFirst,
                                             float peakSecond, float peak)
{
    // Decibels to linear amplitude: 0 dB gives 1.0, -20 dB gives 0.1.
    const double target = std::pow(10.0, targetDb * 0.05);
    NormalizeGains gains;
    double p = peak;
    if (stereoPerChannel) {
        // The louder channel decides below whether there is anything to do. At a target of 1.0,
        // peaks of 0.5 and 0.25 give gains of 2 and 4; a silent channel gets 0 instead of a
        // division by zero.
        p = std::max(peakFirst, peakSecond);
        gains.gainFirst = peakFirst > 0.0f ? static_cast<float>(target / peakFirst) : 0.0f;
        gains.gainSecond = peakSecond > 0.0f ? static_cast<float>(target / peakSecond) : 0.0f;
        // Gains this close count as equal, and the first then serves both channels.
        gains.perChannel = std::fabs(gains.gainFirst - gains.gainSecond) >= 1e-6f;
    } else if (p > 0.0) {
        gains.gainFirst = gains.gainSecond = static_cast<float>(target / p);
    }
    // No gains for a silent range or one whose peak is already at the target; the negated test
    // catches a NaN peak as well.
    if (!(p > 0.0) || std::fabs(target - p) < 1e-6)
        return std::nullopt;
    return gains;
}

// The position counts from the start of the whole curve, so consecutive blocks join without a
// step.
void fadeGains(std::int32_t length, std::int64_t position, int count, float* gains)
{
    raisedCosineGains(length, gains, static_cast<int>(position), count);
}

} // namespace FileManagerCommands
