#pragma once
// Copies every frame of one recording into another recording at a new sampling rate and with one
// or two channels; the file-format dialog runs it from the old session's sound into the new
// session's record file. Resampling uses libsamplerate's best sinc converter. Runs on the calling
// (GUI) thread; memory stays bounded by blocks of BlockFrames frames whatever the length.

#include <cstddef>
#include <string>

class AudioDestBase;
class WaveViewLoadListener;
class WaveViewModelDataSource;

class FormatConverter
{
public:
    static constexpr int BlockFrames = 4096;

    // Converts everything from source (read as interleaved floats) into target. bitDepthCode
    // (0 16-bit, 1 24-bit, 2 32-bit float) only names the target's width in the log; the target
    // stores the samples in its own format. progress may be null. Throws std::runtime_error with
    // the reason on failure or cancel; frames written before stay in the target.
    static void convert(WaveViewModelDataSource& source, AudioDestBase& target, int targetRate, int targetChannels,
                        int bitDepthCode, WaveViewLoadListener* progress);

    // convert, with every failure logged: the listener is finished with success or failure and
    // the answer is whether the conversion succeeded. reason (when given) receives the failure's
    // text.
    static bool tryConvert(WaveViewModelDataSource& source, AudioDestBase& target, int targetRate, int targetChannels,
                           int bitDepthCode, WaveViewLoadListener* progress, std::string* reason = nullptr);

    // Frames of the resampling buffer for a target/source ratio: one block's output at that
    // ratio (at least 2048 when shrinking) plus the converter's rounding slack.
    static std::size_t resampleBufferFrames(double ratio);
    // Ratios this close to 1 copy the frames without resampling.
    static bool needsResampling(double ratio);
};
