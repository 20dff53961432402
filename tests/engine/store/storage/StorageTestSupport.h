// Helpers of the storage tests: sound files written in the test, read back whole.
#pragma once

#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundFile.h"

#include <QString>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace StorageTest {

// Writes frames of interleaved float samples into a new file of the given format.
inline bool writeSoundFile(const QString& path, int format, int channels, int rate, const std::vector<float>& samples)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

// The whole file as interleaved floats (empty when it cannot be opened); info receives its info.
inline std::vector<float> readSoundFile(const QString& path, SF_INFO* infoOut = nullptr)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_READ, &info);
    if (infoOut)
        *infoOut = info;
    if (!f)
        return {};
    std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(f, samples.data(), info.frames);
    samples.resize(static_cast<size_t>(got) * info.channels);
    sf_close(f);
    return samples;
}

inline std::vector<short> readSoundFileShorts(const QString& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<short> samples(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_short(f, samples.data(), info.frames);
    samples.resize(static_cast<size_t>(got) * info.channels);
    sf_close(f);
    return samples;
}

// A distinct, exactly representable value for frame i of file tag.
inline float marker(int tag, int i)
{
    return static_cast<float>(tag * 100000 + i) / 1048576.0f;
}

inline std::wstring wide(const QString& s)
{
    return s.toStdWString();
}

} // namespace StorageTest
