/*
 * Loads a test sound once as mono floats and then serves ranges of it, padded with silence
 * wherever a request reaches outside the playable part. The load step reads the file directly or,
 * failing that, through a converted temporary copy, and fills the members only at its end. The
 * read methods use the playable frame count as their limit, which can be cut below the number of
 * samples held, so loading has to come first.
 */
#include "system/check/SimpleAudioSource.h"

#include "engine/store/database/MediaConverter.h"
#include "engine/store/storage/SoundFile.h"
#include "foundation/IO.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

SimpleAudioSource::SimpleAudioSource(MediaConverter* converter) : m_converter(converter) {}

SimpleAudioSource::~SimpleAudioSource() = default;

bool SimpleAudioSource::load(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    SoundFile file;
    // A file the library cannot read is converted into a private temporary WAV file, which is
    // kept open (so no other process can take its name) until the sound is read, then removed.
    QTemporaryFile converted(QDir(IO::tempFolderPath()).filePath(QStringLiteral("XXXXXX.wav")));
    if (!file.open(path, SoundFile::ReadMode)) {
        if (!m_converter || !converted.open())
            return false;
        MediaConverter::ProbeResult probe;
        // The probe runs first because the conversion needs the duration it finds.
        m_converter->probeMediaFile(path, probe);
        if (!m_converter->convertFile(path, converted.fileName(), probe.duration, nullptr, {}))
            return false;
        if (!file.open(converted.fileName(), SoundFile::ReadMode)) {
            logError(QStringLiteral("The converted test sound '%1' could not be read").arg(converted.fileName()));
            return false;
        }
    }
    const SF_INFO info = file.info();
    FloatVector samples;
    const int64_t frames = std::max<int64_t>(info.frames, 0);
    if (info.channels == 1) {
        samples.resize(std::size_t(frames));
        // The second resize cuts the samples to what was really read, as a file may deliver fewer
        // frames than its header announces; a negative result counts as zero.
        samples.resize(std::size_t(std::max<int64_t>(file.readf_float(samples.data(), frames), 0)));
    } else if (info.channels == 2) {
        FloatVector both(std::size_t(frames) * 2);
        const int64_t read = std::max<int64_t>(file.readf_float(both.data(), frames), 0);
        samples.resize(std::size_t(read));
        for (int64_t i = 0; i < read; ++i)
            samples[std::size_t(i)] = (both[std::size_t(2 * i)] + both[std::size_t(2 * i + 1)]) * 0.5f;
    }
    file.close();
    m_info = info;
    m_sampleRate = info.samplerate;
    m_samples = std::move(samples);
    m_frameCount = int(m_samples.size());
    return true;
}

void SimpleAudioSource::readFrames(float* buffer, int start, int count, bool, bool)
{
    if (count <= 0)
        return;
    int written = 0;
    // With start -3, count 8 and 4 playable frames, 3 zeros come first, then frames 0 to 3, then 1
    // zero, so the buffer is filled whatever the range.
    if (start < 0) {
        const int zeros = int(std::min<int64_t>(-int64_t(start), count));
        std::fill(buffer, buffer + zeros, 0.f);
        written = zeros;
    }
    const int64_t from = std::max(start, 0);
    const int64_t to = std::min<int64_t>(int64_t(start) + count, m_frameCount);
    if (to > from) {
        std::memcpy(buffer + written, m_samples.data() + from, sizeof(float) * std::size_t(to - from));
        written += int(to - from);
    }
    std::fill(buffer + written, buffer + count, 0.f);
}

bool SimpleAudioSource::soundFileFormat(int* rate, int* channels, int* bits, bool* isFloat)
{
    if (rate)
        *rate = m_sampleRate;
    if (channels)
        *channels = m_info.channels;
    // Where the file is not WAV, or its sample type is not listed, bits and isFloat keep the
    // caller's values while the answer is still true.
    if (m_info.format & SF_FORMAT_WAV) {
        int b = 0;
        bool f = false;
        switch (m_info.format & 0xffff) {
        case SF_FORMAT_PCM_16: b = 16; break;
        case SF_FORMAT_PCM_24: b = 24; break;
        case SF_FORMAT_PCM_32: b = 32; break;
        case SF_FORMAT_FLOAT: b = 32; f = true; break;
        default: return true;
        }
        if (bits)
            *bits = b;
        if (isFloat)
            *isFloat = f;
    }
    return true;
}

bool SimpleAudioSource::readForPlayback(float* buffer, int sampleCount, int& position)
{
    readFrames(buffer, position, sampleCount, true, false);
    // Moves on by the full request, even past the end, where the buffer holds silence; false tells
    // that nothing is left.
    position += sampleCount;
    return position < m_frameCount;
}

int SimpleAudioSource::setLength(int frames)
{
    // The samples stay in memory, so a later call can lengthen the sound again.
    m_frameCount = std::clamp(frames, 0, int(m_samples.size()));
    return m_frameCount;
}
