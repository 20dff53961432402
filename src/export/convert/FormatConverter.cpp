/*
 * Pulls a recording through in blocks of interleaved floats: read, resample if the rates differ,
 * map the channels, write. Resampling runs on the source's channel count and ChannelWriter changes
 * the count afterwards, so the converter state and its buffer are sized by the source. convert
 * reports trouble by throwing, and tryConvert turns that into a logged text, a false result and a
 * finished listener.
 */
#include "export/convert/FormatConverter.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/Log.h"

#include <samplerate.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace FormatConverterDetail {

// Ties the converter state to a unique_ptr, so src_delete also runs when convert leaves through
// one of its exceptions.
struct SrcStateDeleter
{
    void operator()(SRC_STATE* state) const { src_delete(state); }
};
using SrcStatePtr = std::unique_ptr<SRC_STATE, SrcStateDeleter>;

// Used for the log text alone; a code other than 1 or 2 reads as 16 bits.
int bitsOfCode(int code)
{
    switch (code) {
    case 1:
        return 24;
    case 2:
        return 32;
    default:
        return 16;
    }
}

// Maps frames of sourceChannels interleaved samples onto the target's channel count and writes
// them; the scratch buffer grows as needed.
class ChannelWriter
{
public:
    // Both channel counts must be 1 or 2, which convert checks before it builds a writer. The
    // target is held by reference and has to outlive the writer.
    ChannelWriter(AudioDestBase& target, int sourceChannels, int targetChannels)
        : m_target(target), m_sourceChannels(sourceChannels), m_targetChannels(targetChannels)
    {
        m_buffer.resize(static_cast<size_t>(targetChannels) * FormatConverter::BlockFrames);
    }

    // With differing counts only two cases remain: mono to stereo, where 0.2 becomes 0.2 on both
    // sides, and stereo to mono, where 0.5 and 0.1 average to 0.3. A target that takes fewer
    // frames than offered ends the conversion by exception.
    void write(const float* frames, int count)
    {
        // A pass of the converter can consume input without producing a frame, so a count of zero
        // is normal here.
        if (count <= 0)
            return;
        if (m_sourceChannels == m_targetChannels) {
            if (m_target.writeFrames(frames, count, false) < count)
                throw std::runtime_error("Error writing to target file");
            return;
        }
        // Resampling upwards yields more than BlockFrames frames at once: 4463 stereo frames need
        // 8926 floats, while the constructor reserved 8192.
        const size_t needed = static_cast<size_t>(m_targetChannels) * static_cast<size_t>(count);
        if (m_buffer.size() < needed)
            m_buffer.resize(needed);
        float* out = m_buffer.data();
        if (m_sourceChannels == 1) {
            for (int i = 0; i < count; ++i)
                out[2 * i] = out[2 * i + 1] = frames[i];
            if (m_target.writeFrames(out, count, false) < count)
                throw std::runtime_error("Error writing stereo data to target file");
        } else {
            for (int i = 0; i < count; ++i)
                out[i] = (frames[2 * i] + frames[2 * i + 1]) * 0.5f;
            if (m_target.writeFrames(out, count, false) < count)
                throw std::runtime_error("Error writing mono data to target file");
        }
    }

private:
    AudioDestBase& m_target;
    int m_sourceChannels;
    int m_targetChannels;
    std::vector<float> m_buffer;
};

} // namespace FormatConverterDetail

// The tolerance absorbs rounding in the division, not real differences: 44100 to 44101 Hz is off
// by about 2.3e-5 and is still resampled.
bool FormatConverter::needsResampling(double ratio)
{
    return std::fabs(ratio - 1.0) > 1e-6;
}

// From 44100 to 48000 Hz a block gives ceil(4458.2) = 4459 frames, plus 2 * 2 makes 4463. From
// 96000 to 44100 Hz the 1882 frames are raised to 2048, plus 2 * 3 makes 2054.
std::size_t FormatConverter::resampleBufferFrames(double ratio)
{
    auto frames = static_cast<std::size_t>(std::ceil(BlockFrames * ratio));
    if (ratio < 1.0) {
        frames = std::max<std::size_t>(frames, 2048);
        frames += 2 * static_cast<std::size_t>(std::ceil(1.0 / ratio));
    } else {
        frames += 2 * static_cast<std::size_t>(std::ceil(ratio));
    }
    return frames;
}

void FormatConverter::convert(WaveViewModelDataSource& source, AudioDestBase& target, int targetRate,
                              int targetChannels, int bitDepthCode, WaveViewLoadListener* progress)
{
    using namespace FormatConverterDetail;
    if (targetChannels != 1 && targetChannels != 2)
        throw std::runtime_error("Target channels must be 1 (mono) or 2 (stereo)");
    if (progress)
        progress->start(QStringLiteral("Converting audio format..."), false);

    const int c = source.channelCount();
    const int r = source.sampleRate();
    // A negative count is treated as an empty recording: the loop never runs and convert returns
    // normally with nothing written.
    const int n = std::max(0, source.frameCount());
    logPrintf(LogMessage, "FormatConverter: Converting to sampling rate %i Hz, %i channels, %i bits", targetRate,
              targetChannels, bitsOfCode(bitDepthCode));
    // Only mono and stereo recordings are opened; anything else has no mapping onto the target.
    if (c != 1 && c != 2)
        throw std::runtime_error("Source channels must be 1 (mono) or 2 (stereo)");
    if (r <= 0 || targetRate <= 0)
        throw std::runtime_error("Invalid sampling rate");

    const double ratio = static_cast<double>(targetRate) / static_cast<double>(r);
    const bool resample = needsResampling(ratio);
    // One state serves the whole conversion, because the sinc filter carries history from block to
    // block; a fresh state per block would break the signal at each seam.
    SrcStatePtr state;
    std::vector<float> resampled;
    size_t resampledFrames = 0;
    if (resample) {
        int error = 0;
        state.reset(src_new(SRC_SINC_BEST_QUALITY, c, &error));
        if (!state)
            throw std::runtime_error("Could not initialize sample rate converter");
        resampledFrames = resampleBufferFrames(ratio);
        resampled.resize(resampledFrames * static_cast<size_t>(c));
        logPrintf(LogDebug, "FormatConverter: Allocated resampling buffer for %zu frames (ratio: %.4f)", resampledFrames,
                  ratio);
    }

    std::vector<float> input(static_cast<size_t>(c) * BlockFrames);
    ChannelWriter writer(target, c, targetChannels);
    int done = 0;
    while (done < n) {
        // The last block may be shorter: 10000 frames are read as 4096, 4096 and 1808.
        const int k = std::min(BlockFrames, n - done);
        source.readFrames(input.data(), done, k, false, false);
        // The percentage counts the blocks finished before this one, so it starts at 0 and stays
        // below 100. A false answer from the listener is the cancel request.
        if (progress && !progress->progress(static_cast<double>(done) / static_cast<double>(n) * 100.0))
            throw std::runtime_error("Operation cancelled by user");
        done += k;
        if (!resample) {
            writer.write(input.data(), k);
            continue;
        }
        // The block is fed until the converter has taken all of it; after the last block the
        // converter is drained, so neither input frames nor its tail are lost.
        const bool last = done >= n;
        // Counts frames of this block already consumed; data_in is moved on by that many frames
        // times the channel count.
        long used = 0;
        for (;;) {
            SRC_DATA data{};
            data.data_in = input.data() + static_cast<size_t>(used) * static_cast<size_t>(c);
            data.input_frames = k - used;
            data.data_out = resampled.data();
            data.output_frames = static_cast<long>(resampledFrames);
            // Tells libsamplerate that no more input follows, which makes it release the frames
            // still held in its filter.
            data.end_of_input = last ? 1 : 0;
            data.src_ratio = ratio;
            const int error = src_process(state.get(), &data);
            if (error != 0)
                throw std::runtime_error(std::string("SRC error: ") + src_strerror(error));
            used += data.input_frames_used;
            writer.write(resampled.data(), static_cast<int>(data.output_frames_gen));
            // The way out for the last block: the loop goes on with no input left until a pass
            // neither consumes nor produces anything.
            if (data.input_frames_used == 0 && data.output_frames_gen == 0)
                break;
            if (used >= k && !last)
                break;
        }
    }
}

// A cancel arrives here as a runtime_error like other failures, so it too gives false and its text
// in reason. That class is caught before std::exception because it derives from it. On success
// reason is left untouched.
bool FormatConverter::tryConvert(WaveViewModelDataSource& source, AudioDestBase& target, int targetRate,
                                 int targetChannels, int bitDepthCode, WaveViewLoadListener* progress,
                                 std::string* reason)
{
    std::string failure;
    try {
        convert(source, target, targetRate, targetChannels, bitDepthCode, progress);
        if (progress)
            progress->finish(true);
        return true;
    } catch (const std::runtime_error& e) {
        failure = e.what();
        logPrintf(LogError, "Format conversion failed: %s", e.what());
    } catch (const std::exception& e) {
        failure = e.what();
        logPrintf(LogError, "Unexpected error during format conversion:: %s", e.what());
    } catch (...) {
        failure = "Unknown error during format conversion";
        logPrintf(LogError, "%s", failure.c_str());
    }
    if (reason)
        *reason = failure;
    if (progress)
        progress->finish(false);
    return false;
}
