/*
 * Reads, records and copies sound frames for one pairing of sample type and channel layout, both
 * fixed at compile time. Reads for playback and the typed reads meet in readThrough, which has the
 * owner walk a block list and fills the caller's buffer piece by piece. Recording goes the other
 * way, from raw input bytes to the file of the owner's record entry, while copyFrames moves frames
 * between two files it is handed. Buffers for intermediate samples come from the ScratchBuffer
 * that the caller passes in.
 */
#include "engine/store/storage/FileManagerPolicy.h"

#include "engine/store/audio/FadeCurve.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace FileManagerPolicyDetail {

// Overloading on the buffer type lets the templates below write readf or writef once and get the
// library call that fits their sample type.
inline int64_t readf(SoundFile& file, short* buffer, int64_t frames)
{
    return file.readf_short(buffer, frames);
}
inline int64_t readf(SoundFile& file, float* buffer, int64_t frames)
{
    return file.readf_float(buffer, frames);
}
inline int64_t writef(SoundFile& file, const short* buffer, int64_t frames)
{
    return file.writef_short(buffer, frames);
}
inline int64_t writef(SoundFile& file, const float* buffer, int64_t frames)
{
    return file.writef_float(buffer, frames);
}

// Mean of two samples: floats exactly, 16-bit computed in float and rounded half away from zero.
inline float average(float l, float r)
{
    return (l + r) * 0.5f;
}
inline short average(short l, short r)
{
    // A float holds the sum of two 16-bit values exactly, and the mean always fits a short again.
    // For example, 3 and 4 give 4, and -3 and -4 give -4.
    return static_cast<short>(std::lround((static_cast<float>(l) + static_cast<float>(r)) * 0.5f));
}

} // namespace FileManagerPolicyDetail

// The base versions leave the buffer untouched; they do not even fill it with silence.
void FileManagerPolicy::readFloat(float*, int, int, bool, ScratchBuffer&, const BlockList*) {}

void FileManagerPolicy::readShort(short*, int, int, bool, ScratchBuffer&, const BlockList*) {}

namespace FileManagerPolicies {

template <class Sample, class CH>
int FileManagerPolicyImpl<Sample, CH>::bitsPerSample() const
{
    return std::is_same_v<Sample, short> ? 16 : 32;
}

template <class Sample, class CH>
int FileManagerPolicyImpl<Sample, CH>::soundFileFormat() const
{
    return std::is_same_v<Sample, short> ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// T is the type the caller wants, not necessarily that of the file: playback reads floats under a
// 16-bit policy too and relies on the library to convert.
template <class Sample, class CH>
template <class T>
void FileManagerPolicyImpl<Sample, CH>::readThrough(T* buffer, int start, int count, bool average, ScratchBuffer& scratch,
                                                     const BlockList* list, bool playbackHandles)
{
    using namespace FileManagerPolicyDetail;
    // Without a list of its own, a read follows the owner's main list.
    const BlockList& blocks = list ? *list : m_owner->dataManager().main;
    // Channels the file must have for this policy's reads.
    constexpr int fileChannels = CH::picked >= 0 ? 2 : CH::storedChannels;
    T* out = buffer;
    m_owner->walkBlocks(blocks, start, count, playbackHandles, [&](SoundFile& file, int k) {
        // A picked channel or an average yields one value per frame, plain stereo two interleaved
        // ones. The buffer must have room for count times this number, and out moves on by k times
        // it for each piece, whatever was really read.
        const int valuesPerFrame = (CH::picked >= 0 || average) ? 1 : CH::storedChannels;
        if (file.isOpen() && file.channels() != fileChannels) {
            // A file of another layout would be read past the buffer: deliver silence instead.
            logPrintf(LogError, "Soundfile has %i channels where %i are expected.", file.channels(), fileChannels);
            std::fill(out, out + static_cast<size_t>(k) * valuesPerFrame, T(0));
            out += static_cast<size_t>(k) * valuesPerFrame;
            return;
        }
        int64_t got = 0;
        if constexpr (CH::picked >= 0) {
            // The library delivers whole interleaved frames, so both channels are read first. With
            // picked 1, the values kept are tmp[1], tmp[3], tmp[5] and so on.
            T* tmp = scratch.as<T>(2 * static_cast<size_t>(k));
            // A negative result counts as nothing read; otherwise the silence fill below would
            // start in front of out.
            got = std::max<int64_t>(0, readf(file, tmp, k));
            for (int64_t i = 0; i < got; ++i)
                out[i] = tmp[2 * i + CH::picked];
        } else if (CH::storedChannels == 1) {
            // With one stored channel there is nothing to average, so the average flag makes no
            // difference here.
            got = std::max<int64_t>(0, readf(file, out, k));
            if (got < k)
                logPrintf(LogError, "Reading from Soundfile returned %li frames instead of the requested %i.",
                          static_cast<long>(got), k);
        } else if (!average) {
            got = std::max<int64_t>(0, readf(file, out, k));
        } else {
            T* tmp = scratch.as<T>(2 * static_cast<size_t>(k));
            got = std::max<int64_t>(0, readf(file, tmp, k));
            for (int64_t i = 0; i < got; ++i)
                out[i] = FileManagerPolicyDetail::average(tmp[2 * i], tmp[2 * i + 1]);
        }
        // Frames the library did not deliver (a damaged file's end) read as silence, and the
        // buffer keeps its place in the sequence.
        std::fill(out + got * valuesPerFrame, out + static_cast<int64_t>(k) * valuesPerFrame, T(0));
        out += static_cast<size_t>(k) * valuesPerFrame;
    });
}

template <class Sample, class CH>
int FileManagerPolicyImpl<Sample, CH>::readForPlayback(float* buffer, int frames, int start, ScratchBuffer& scratch)
{
    // Answers the requested count, not the number of frames the files delivered.
    readThrough<float>(buffer, start, frames, false, scratch, nullptr, true);
    return frames;
}

template <class Sample, class CH>
void FileManagerPolicyImpl<Sample, CH>::readFloat(float* buffer, int start, int count, bool average, ScratchBuffer& scratch,
                                                  const BlockList* list)
{
    // Under a 16-bit policy this does nothing and the buffer keeps its old contents; readShort
    // mirrors it for float policies.
    if constexpr (std::is_same_v<Sample, float>)
        readThrough<float>(buffer, start, count, average, scratch, list, false);
}

template <class Sample, class CH>
void FileManagerPolicyImpl<Sample, CH>::readShort(short* buffer, int start, int count, bool average, ScratchBuffer& scratch,
                                                  const BlockList* list)
{
    if constexpr (std::is_same_v<Sample, short>)
        readThrough<short>(buffer, start, count, average, scratch, list, false);
}

template <class Sample, class CH>
void FileManagerPolicyImpl<Sample, CH>::applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve)
{
    const bool stereo = CH::storedChannels == 2;
    const std::vector<float>& gains = stereo ? curve.stereoCurve : curve.curve;
    // The stereo curve is indexed by sample, two entries per frame, so a frame position has to be
    // doubled.
    const size_t first = static_cast<size_t>(curvePosition) * (stereo ? 2 : 1);
    if (curvePosition < 0 || first >= gains.size())
        return;
    // Samples past the end of the curve keep their level. In stereo, 512 frames at position 10 of
    // a curve with 1000 entries start at entry 20, and min(1024, 980) scales 980 samples and
    // leaves the last 44 alone.
    const size_t count = std::min(static_cast<size_t>(frames) * (stereo ? 2 : 1), gains.size() - first);
    const float* g = gains.data() + first;
    for (size_t i = 0; i < count; ++i)
        samples[i] *= g[i];
}

template <class Sample, class CH>
int FileManagerPolicyImpl<Sample, CH>::writeRaw(const void* raw, int byteCount, ScratchBuffer& scratch)
{
    const int n = rawFrameCount(byteCount);
    SoundFile& file = m_owner->recordEntry().file;
    const auto* samples = static_cast<const Sample*>(raw);
    // The raw input is interleaved stereo here, but the record file receives only the picked
    // channel. The result counts frames written and is below n when the write fell short.
    if constexpr (CH::picked >= 0) {
        Sample* one = scratch.as<Sample>(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            one[i] = samples[2 * i + CH::picked];
        return static_cast<int>(std::max<int64_t>(0, FileManagerPolicyDetail::writef(file, one, n)));
    } else {
        return static_cast<int>(std::max<int64_t>(0, FileManagerPolicyDetail::writef(file, samples, n)));
    }
}

template <class Sample, class CH>
void FileManagerPolicyImpl<Sample, CH>::rawToFloat(const void* raw, int, float* out, int frames)
{
    const auto* s = static_cast<const Sample*>(raw);
    if constexpr (std::is_same_v<Sample, short>) {
        if constexpr (CH::picked >= 0) {
            for (int i = 0; i < frames; ++i)
                out[i] = static_cast<float>(s[2 * i + CH::picked] * (1.0 / 32767.0));
        } else if constexpr (CH::rawChannels == 2) {
            // Stereo is mixed down to one value per frame. The sum is formed in int, where it
            // cannot overflow, and dividing by 65534 averages and scales in one step: 32767 on
            // both sides gives 1.0.
            for (int i = 0; i < frames; ++i)
                out[i] = static_cast<float>((static_cast<int>(s[2 * i]) + s[2 * i + 1]) * (1.0 / 65534.0));
        } else {
            for (int i = 0; i < frames; ++i)
                out[i] = static_cast<float>(s[i] * (1.0 / 32767.0));
        }
    } else {
        if constexpr (CH::picked >= 0) {
            for (int i = 0; i < frames; ++i)
                out[i] = s[2 * i + CH::picked];
        } else if constexpr (CH::rawChannels == 2) {
            for (int i = 0; i < frames; ++i)
                out[i] = (s[2 * i] + s[2 * i + 1]) * 0.5f;
        } else {
            std::memcpy(out, s, static_cast<size_t>(frames) * sizeof(float));
        }
    }
}

template <class Sample, class CH>
int64_t FileManagerPolicyImpl<Sample, CH>::copyFrames(SoundFile& source, SoundFile& target, int64_t frames,
                                                      TransferProgress* progress, ScratchBuffer& scratch,
                                                      bool silenceForMissing, int64_t* missing)
{
    // Bounds the buffer whatever the length of the copy: 200000 frames go through as 80000, 80000
    // and 40000.
    constexpr int64_t chunk = 80000;
    const int channels = source.channels();
    if (frames <= 0)
        return 0;
    // Samples are passed on interleaved as they were read, so a differing channel count would
    // shift them between channels.
    if (channels <= 0 || channels != target.channels()) {
        logPrintf(LogError, "Cannot copy frames between sound files of %i and %i channels.", channels, target.channels());
        return 0;
    }
    Sample* buffer = scratch.as<Sample>(static_cast<size_t>(chunk) * static_cast<size_t>(channels));
    int64_t copied = 0;
    while (copied < frames) {
        const int64_t k = std::min(frames - copied, chunk);
        int64_t got = std::max<int64_t>(0, FileManagerPolicyDetail::readf(source, buffer, k));
        // Filling up the chunk keeps the target at its full length. If 50000 of 80000 frames
        // arrive, 30000 silent ones follow and missing grows by 30000. As missing is added to, the
        // caller has to set its starting value.
        if (got < k && silenceForMissing) {
            std::fill(buffer + got * channels, buffer + k * channels, Sample(0));
            if (missing)
                *missing += k - got;
            got = k;
        }
        if (got <= 0)
            break;
        const int64_t written = std::max<int64_t>(0, FileManagerPolicyDetail::writef(target, buffer, got));
        copied += written;
        if (progress)
            progress->add(static_cast<int>(written));
        // Any short chunk ends the copy, after the frames that did arrive have been written and
        // counted. The caller recognises this by a result below frames.
        if (written != got || got != k)
            break;
    }
    return copied;
}

// The member templates are defined in this source file, so other sources can link only against the
// pairings instantiated here. A new sample type or channel layout needs its own line.
template class FileManagerPolicyImpl<short, ChannelFormatMono>;
template class FileManagerPolicyImpl<short, ChannelFormatStereo>;
template class FileManagerPolicyImpl<short, ExtractSingleChannel<0>>;
template class FileManagerPolicyImpl<short, ExtractSingleChannel<1>>;
template class FileManagerPolicyImpl<float, ChannelFormatMono>;
template class FileManagerPolicyImpl<float, ChannelFormatStereo>;
template class FileManagerPolicyImpl<float, ExtractSingleChannel<0>>;
template class FileManagerPolicyImpl<float, ExtractSingleChannel<1>>;

} // namespace FileManagerPolicies
