/*
 * Wraps one libsndfile handle together with its SF_INFO, and separately mends the sizes in the
 * header of a WAV file by plain byte access. The two open paths fill the info from the library, or
 * take the format from it when writing; afterwards truncation and the writef calls keep its frame
 * count current by hand, because the library does not touch the caller's copy again. A failed open
 * saves its error text, so errorText can answer without a handle. Closing goes through
 * closeKeepInfo, also from the destructor, and leaves a null handle that the read, write, seek and
 * header methods check first.
 */
#include "engine/store/storage/SoundFile.h"

#include "engine/signal/dsp/FrameRange.h"
#include "foundation/IO.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace SoundFileDetail {

uint32_t littleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void putLittleEndian32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace SoundFileDetail

bool extendRecordingToFileLength(const QString& path)
{
    using namespace SoundFileDetail;
    // Walks the chunks from offset 12 until the data chunk. Everything behind that chunk's header
    // is counted as sound, so the caller must only pass files in which data comes last.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 fileSize = file.size();
    unsigned char riff[12];
    if (file.read(reinterpret_cast<char*>(riff), 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    uint32_t blockAlign = 0;
    qint64 pos = 12;
    while (pos + 8 <= fileSize) {
        unsigned char head[8 + 16];
        if (!file.seek(pos) || file.read(reinterpret_cast<char*>(head), 8) != 8)
            return false;
        const uint32_t size = littleEndian32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // Format tag, channels, rate, bytes per second, then the bytes per frame.
            if (size < 16 || file.read(reinterpret_cast<char*>(head + 8), 16) != 16)
                return false;
            // Two little-endian bytes at offset 12 of the format body: 16-bit stereo gives 4.
            blockAlign = uint32_t(head[8 + 12]) | (uint32_t(head[8 + 13]) << 8);
        } else if (std::memcmp(head, "data", 4) == 0) {
            const qint64 dataStart = pos + 8;
            // A data chunk ahead of the format chunk leaves blockAlign at 0 and is refused, since
            // whole frames could not be worked out.
            if (blockAlign == 0 || dataStart + qint64(size) >= fileSize)
                return blockAlign != 0; // the header covers the file: nothing to mend
            qint64 bytes = fileSize - dataStart;
            // Drops a frame cut off in the middle: with 4 bytes per frame, 1003 bytes count as
            // 1000. The odd bytes stay in the file but outside both sizes.
            bytes -= bytes % blockAlign;
            // The RIFF size counts from offset 8 to the end of the sound and must fit 32 bits. The
            // data size is smaller, so this one test covers both. With data at 44 and 1000 bytes
            // the value is 1036.
            if (dataStart + bytes - 8 > qint64(UINT32_MAX))
                return false;
            unsigned char value[4];
            putLittleEndian32(value, uint32_t(bytes));
            if (!file.seek(pos + 4) || file.write(reinterpret_cast<const char*>(value), 4) != 4)
                return false;
            putLittleEndian32(value, uint32_t(dataStart + bytes - 8));
            if (!file.seek(4) || file.write(reinterpret_cast<const char*>(value), 4) != 4)
                return false;
            return file.flush();
        }
        // Chunks are padded to an even length that their size field omits: a size of 5 advances 8
        // + 5 + 1 = 14 bytes. The 64-bit sum keeps a huge size from wrapping; it just ends the
        // loop.
        pos += 8 + qint64(size) + (size & 1);
    }
    return false;
}

SoundFile::SoundFile()
{
    std::memset(&m_info, 0, sizeof m_info);
}

SoundFile::~SoundFile()
{
    close();
}

bool SoundFile::open(const std::wstring& path, int mode)
{
    return open(QString::fromStdWString(path), mode);
}

bool SoundFile::open(const QString& path, int mode)
{
    if (m_handle) {
        // When writing, the info is the caller's request for rate, channels and format, so it must
        // survive the closing of the previous file.
        closeKeepInfo(false);
        if (mode != WriteMode)
            clearInfo();
    }
    m_openError.clear();
    if (mode == ReadMode && !IO::fileExists(path)) {
        m_openError = "File does not exist.";
        return false;
    }
    m_openFailureLog.clear();
    const QByteArray encoded = IO::nativePath(path);
    m_handle = sf_open(encoded.constData(), mode, &m_info);
    if (!m_handle) {
        // Copied at once, because without a handle the library keeps just one error text, which a
        // later failure elsewhere would replace.
        m_openError = sf_strerror(nullptr);
        // The library keeps the log of a refused header until its next failed open.
        m_openFailureLog.assign(16384, '\0');
        sf_command(nullptr, SFC_GET_LOG_INFO, m_openFailureLog.data(), static_cast<int>(m_openFailureLog.size()));
        m_openFailureLog.resize(std::strlen(m_openFailureLog.c_str()));
    }
    return m_handle != nullptr;
}

bool SoundFile::openVirtual(SF_VIRTUAL_IO* io, int mode, void* userData)
{
    if (m_handle) {
        closeKeepInfo(false);
        clearInfo();
    }
    m_openError.clear();
    m_openFailureLog.clear();
    // The library calls back into io's functions with userData until the handle is closed, so
    // userData must outlive this opening.
    m_handle = sf_open_virtual(io, mode, &m_info, userData);
    if (!m_handle)
        m_openError = sf_strerror(nullptr);
    return m_handle != nullptr;
}

void SoundFile::close()
{
    closeKeepInfo(true);
}

int SoundFile::closeKeepInfo(bool clear)
{
    int result = 0;
    if (m_handle) {
        // Closing can still write pending data and the final header, so this result matters to
        // writers; close and the destructor drop it.
        result = sf_close(m_handle);
        m_handle = nullptr;
    }
    if (clear)
        clearInfo();
    return result;
}

void SoundFile::clearInfo()
{
    std::memset(&m_info, 0, sizeof m_info);
}

std::string SoundFile::logInfo() const
{
    if (!m_handle)
        return {};
    std::string buffer(16384, '\0');
    sf_command(m_handle, SFC_GET_LOG_INFO, buffer.data(), static_cast<int>(buffer.size()));
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::string SoundFile::errorText() const
{
    if (m_handle)
        return sf_strerror(m_handle);
    return m_openError.empty() ? std::string(sf_strerror(nullptr)) : m_openError;
}

bool SoundFile::bitDepth(int& bits, bool& isFloat) const
{
    return bitDepthOfInfo(m_info, bits, isFloat);
}

bool SoundFile::bitDepthOfInfo(const SF_INFO& info, int& bits, bool& isFloat)
{
    // Tests a single bit, not the whole container type: WAV (0x010000) and WAVEX (0x130000) have
    // it, AIFF (0x020000) does not. On a false answer bits is left as it was.
    if (!(info.format & 0x10000))
        return false;
    isFloat = false;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        bits = 16;
        return true;
    case SF_FORMAT_PCM_24:
        bits = 24;
        return true;
    case SF_FORMAT_PCM_32:
        bits = 32;
        return true;
    case SF_FORMAT_FLOAT:
        bits = 32;
        isFloat = true;
        return true;
    default:
        return false;
    }
}

bool SoundFile::truncate(int64_t frames)
{
    if (!m_handle)
        return false;
    sf_count_t length = frames;
    // The library answers 0 on success.
    if (sf_command(m_handle, SFC_FILE_TRUNCATE, &length, sizeof length) != 0)
        return false;
    m_info.frames = frames;
    return true;
}

bool SoundFile::removeGaps(const std::vector<FrameRange>& gaps)
{
    if (gaps.empty())
        return true;
    if (!m_handle)
        return false;
    // Each stretch between two gaps is copied down to the write cursor w, then the tail is cut
    // off. With 100 frames and gaps [10,20) and [50,60), frames 20-49 move to 10-39 and 60-99 to
    // 40-79, and the file is cut to 80.
    const int channels = std::max(1, m_info.channels);
    constexpr int64_t chunkFrames = 100000;
    std::vector<float> buffer(static_cast<size_t>(chunkFrames) * channels);

    int64_t w = gaps.front().start;
    const int64_t length = sf_seek(m_handle, 0, SEEK_END | SFM_READ);
    if (length < 0)
        return false;
    int64_t remaining = length;
    for (size_t g = 0; g < gaps.size(); ++g) {
        const int64_t keepFrom = gaps[g].end;
        const int64_t keepTo = g + 1 < gaps.size() ? gaps[g + 1].start : length;
        // Touching gaps have nothing between them and give 0 here.
        int64_t toMove = std::max<int64_t>(0, keepTo - keepFrom);
        if (toMove > 0) {
            int64_t readPos = keepFrom;
            while (toMove > 0) {
                const int64_t k = std::min(toMove, chunkFrames);
                // Reads and writes alternate on one handle: reposition for each, as each moves
                // its own current position.
                if (sf_seek(m_handle, readPos, SEEK_SET | SFM_READ) != readPos)
                    return false;
                const int64_t got = sf_readf_float(m_handle, buffer.data(), k);
                if (got != k)
                    return false;
                // w stays below readPos by the total of the gaps passed so far, so a write cannot
                // overrun frames still to be read.
                if (sf_seek(m_handle, w, SEEK_SET | SFM_WRITE) != w)
                    return false;
                if (sf_writef_float(m_handle, buffer.data(), k) != k)
                    return false;
                readPos += k;
                w += k;
                toMove -= k;
            }
        }
        remaining -= gaps[g].end - gaps[g].start;
    }
    if (!truncate(remaining))
        return false;
    // The close also zeroes the info, so after a true result the caller must check isOpen before
    // using the file again.
    if (remaining == 0)
        close();
    return true;
}

bool SoundFile::updateHeader()
{
    if (!m_handle)
        return false;
    sf_command(m_handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    return sf_error(m_handle) == SF_ERR_NO_ERROR;
}

bool SoundFile::updateHeaderAndSync()
{
    if (!m_handle)
        return false;
    sf_command(m_handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    const bool headerOk = sf_error(m_handle) == SF_ERR_NO_ERROR;
    sf_write_sync(m_handle);
    return headerOk;
}

int64_t SoundFile::seek(int64_t frames, int whence)
{
    if (!m_handle)
        return -1;
    return sf_seek(m_handle, frames, whence);
}

int SoundFile::command(int cmd, void* data, int size)
{
    return sf_command(m_handle, cmd, data, size);
}

int64_t SoundFile::readf_short(short* buffer, int64_t frames)
{
    return m_handle ? sf_readf_short(m_handle, buffer, frames) : 0;
}

int64_t SoundFile::readf_float(float* buffer, int64_t frames)
{
    return m_handle ? sf_readf_float(m_handle, buffer, frames) : 0;
}

int64_t SoundFile::writef_short(const short* buffer, int64_t frames)
{
    if (!m_handle)
        return 0;
    const int64_t written = sf_writef_short(m_handle, buffer, frames);
    noteWritePosition();
    return written;
}

int64_t SoundFile::writef_float(const float* buffer, int64_t frames)
{
    if (!m_handle)
        return 0;
    const int64_t written = sf_writef_float(m_handle, buffer, frames);
    noteWritePosition();
    return written;
}

void SoundFile::noteWritePosition()
{
    // Keep the frame count in step with the library, which grows the file as it writes.
    const sf_count_t position = sf_seek(m_handle, 0, SEEK_CUR | SFM_WRITE);
    // The count only grows: in a file of 1000 frames, 100 frames written at 200 leave it alone,
    // while 100 written at 950 make it 1050. A failed seek gives -1 and changes nothing.
    if (position > m_info.frames)
        m_info.frames = position;
}

std::string SoundFile::commentString() const
{
    if (!m_handle)
        return {};
    const char* text = sf_get_string(m_handle, SF_STR_COMMENT);
    // The library owns the text, so it is copied before the handle can close.
    return text ? std::string(text) : std::string();
}

bool SoundFile::setCommentString(const std::string& text)
{
    return m_handle && sf_set_string(m_handle, SF_STR_COMMENT, text.c_str()) == 0;
}
