// Commands that rewrite the samples of a range without changing the file's length: silence,
// normalise, fade in or out, and the overtone-slider layout's frequency filters. Markers and
// sliders are not touched. Also the computation of the normalisation gains.
#pragma once

#include "engine/control/commands/AudioFileCommandBase.h"
#include "options/FrequencyFilterData.h"

#include <cstdint>
#include <optional>

namespace FileManagerCommands {

class AudioFileReplaceWithSilenceCommand : public AudioFileTransformCommand
{
public:
    AudioFileReplaceWithSilenceCommand(CommandSession& session, std::int32_t start, std::int32_t end);

protected:
    bool transformRange(SoundFile& file, int channels) override;
};

class AudioFileNormalizeCommand : public AudioFileTransformCommand
{
public:
    // Equal gains turn the per-channel mode off.
    AudioFileNormalizeCommand(CommandSession& session, std::int32_t start, std::int32_t end, float gainFirst,
                              float gainSecond, bool perChannel);

    float gainFirst;
    float gainSecond;
    bool perChannel;

protected:
    bool transformRange(SoundFile& file, int channels) override;
};

class AudioFileFadeInOutCommand : public AudioFileTransformCommand
{
public:
    AudioFileFadeInOutCommand(CommandSession& session, std::int32_t start, std::int32_t end, bool fadeIn);

    bool fadeIn;

protected:
    bool transformRange(SoundFile& file, int channels) override;
};

class AudioFileSpectralFilterCommand : public AudioFileTransformCommand
{
public:
    // Takes the session's frequency filters and disables them in the session, so that the
    // preview does not apply them a second time.
    AudioFileSpectralFilterCommand(CommandSession& session, std::int32_t start, std::int32_t end);

    FrequencyFilterData filters;

protected:
    bool transformRange(SoundFile& file, int channels) override;
};

// The gains of a normalisation to targetDb (dB of full scale).
struct NormalizeGains
{
    float gainFirst = 0.0f;
    float gainSecond = 0.0f;
    bool perChannel = false;
};

// From the peaks of the range (per channel for stereo, and the overall peak): none when the range
// is silent or already peaks at the target within 1e-6.
std::optional<NormalizeGains> normalizeGains(double targetDb, bool stereoPerChannel, float peakFirst,
                                             float peakSecond, float peak);

// Gains of frames [position, position + count) of a raised-cosine fade over length frames: a fade
// out starts at position 0 with gain 1, a fade in is the same curve from position length on.
void fadeGains(std::int32_t length, std::int64_t position, int count, float* gains);

} // namespace FileManagerCommands
