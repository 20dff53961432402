// A thin handle around one libsndfile file, used by every part of the program that reads or
// writes sound files. Not thread-safe: the owner serialises access (the file manager holds its
// file lock around every call).
#pragma once

#include <sndfile.h>

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

struct FrameRange;

// For the program's own recordings, opened again after a crash: a WAV file whose last chunk is
// its data chunk and holds more bytes than its header says (the header was not rewritten before
// the crash) gets header sizes for every whole frame the file holds. False when the file is not
// such a WAV file or could not be changed; true when it needed nothing or was mended.
bool extendRecordingToFileLength(const QString& path);

class SoundFile {
public:
    // Open modes and seek position flags of the library.
    static constexpr int ReadMode = SFM_READ;      // 0x10
    static constexpr int WriteMode = SFM_WRITE;    // 0x20
    static constexpr int ReadWriteMode = SFM_RDWR; // 0x30

    SoundFile();
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Closes an open file first; for any mode but write the info is then zeroed (for write, and
    // when nothing was open, the info stays as the caller set it). A missing file is not handed
    // to the library for reading. True when a handle results.
    bool open(const std::wstring& path, int mode);
    bool open(const QString& path, int mode);
    // Opens sound in memory through the library's virtual I/O.
    bool openVirtual(SF_VIRTUAL_IO* io, int mode, void* userData);
    // Closes an open file and zeroes all fields.
    void close();
    // Closes an open file, zeroing the info only when asked; the library's close result (0 when
    // nothing was open).
    int closeKeepInfo(bool clearInfo);
    void clearInfo();

    bool isOpen() const { return m_handle != nullptr; }
    SNDFILE* handle() const { return m_handle; }
    SF_INFO& info() { return m_info; }
    const SF_INFO& info() const { return m_info; }
    int64_t frames() const { return m_info.frames; }
    int sampleRate() const { return m_info.samplerate; }
    int channels() const { return m_info.channels; }
    int format() const { return m_info.format; }

    // The library's log of the file.
    std::string logInfo() const;
    // The library's log of the header it refused at the last failed open (empty otherwise).
    const std::string& openFailureLog() const { return m_openFailureLog; }
    // The library's text for the last error of this handle (or of the last failed open).
    std::string errorText() const;
    // Bits per sample of a directly usable file (format bit 0x10000): 16, 24, 32, or 32 float.
    bool bitDepth(int& bits, bool& isFloat) const;
    static bool bitDepthOfInfo(const SF_INFO& info, int& bits, bool& isFloat);

    // Sets the file's length; the frames field becomes that length and the write position lies at
    // the new end. False when the library refused.
    bool truncate(int64_t frames);
    // Cuts the gaps (ascending, not overlapping, in the file's coordinates before the removal)
    // out of the file, moving later frames down; a file left empty is closed. False when a read,
    // write or the truncation fell short: the frames before the first affected gap stay intact.
    bool removeGaps(const std::vector<FrameRange>& gaps);
    // Rewrites the header now and flushes the file to disk. False when the library reports an
    // error or the flush failed.
    // Rewrites the header for the frames written so far, without flushing: after a crash the
    // file opens with every frame the system had taken.
    bool updateHeader();
    bool updateHeaderAndSync();
    // Library seek; whence may carry the read or write position flag.
    int64_t seek(int64_t frames, int whence);
    int command(int cmd, void* data, int size);

    int64_t readf_short(short* buffer, int64_t frames);
    int64_t readf_float(float* buffer, int64_t frames);
    // Writes keep frames() in step with the file's growth.
    int64_t writef_short(const short* buffer, int64_t frames);
    int64_t writef_float(const float* buffer, int64_t frames);

    // The comment string, empty when there is none.
    std::string commentString() const;
    bool setCommentString(const std::string& text);

private:
    void noteWritePosition();

    SNDFILE* m_handle = nullptr;
    SF_INFO m_info;
    std::string m_openError;
    std::string m_openFailureLog;
};
