// Sound on the system clipboard: a WAV file image under "audio/wav", with the copied sliders and
// markers as a settings text in its comment and a 64-bit cookie in its last eight bytes, by which
// the program recognises its own copy. The image is built and read in memory through the
// sound-file library's virtual I/O. Content from other programs is read defensively: never past
// its end, and a copy that ends before its frames is reported as incomplete. GUI thread only.
#pragma once

#include <sndfile.h>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>

class FileManager;
class SoundFile;
struct FrameRange;

// The image grows no larger than this.
constexpr int64_t kMaxSoundClipboardBytes = 214748364;

// A file in memory for the sound-file library.
struct MemorySoundFile {
    int64_t position = 0;
    int64_t length = 0;   // bytes written so far, or the content size when reading
    int64_t capacity = 0; // the buffer size
    char* data = nullptr;
};
// The callbacks (length, seek, read, write, tell) over a MemorySoundFile given as user data.
SF_VIRTUAL_IO& memorySoundFileIo();

// A new cookie: the 64-bit hash of a fresh UUID.
uint64_t newSoundClipboardCookie();

// The "audio/wav" image of frames [range) of the file manager's sound: the size is fixed in
// advance (frames x channels x 4 + text + 144 bytes), the cookie fills the last eight bytes.
// False for an empty range, an image above the limit or a file manager without sound.
bool makeSoundClipboardImage(FileManager& files, const FrameRange& range, uint64_t cookie, const std::string& text,
                             QByteArray& image);

// Clears the clipboard, then puts the image of [range) on it; cookie (may be null) receives the
// new cookie. False without a clipboard or when no image could be made (the clipboard stays empty).
bool writeSoundClipboard(FileManager& files, const FrameRange& range, uint64_t* cookie, const std::string& text);

// True when the clipboard holds "audio/wav"; cookie is its last eight bytes (0 when shorter).
bool readClipboardCookie(uint64_t& cookie);

// The "audio/wav" content of the clipboard opened for reading; one per paste.
class ClipboardSoundFile {
public:
    ClipboardSoundFile();
    ~ClipboardSoundFile();
    ClipboardSoundFile(const ClipboardSoundFile&) = delete;
    ClipboardSoundFile& operator=(const ClipboardSoundFile&) = delete;

    // From the clipboard; false (logged) when it holds no sound the program can paste.
    bool open();
    // From the bytes of an "audio/wav" entry.
    bool openBytes(const QByteArray& bytes);
    const SF_INFO& info() const;
    uint64_t cookie() const;
    std::string comment() const;
    // False when a WAV's data chunk announces more bytes than the content holds (cut short or
    // lying); the sound-file library would quietly read only what is there.
    bool complete() const;
    const SoundFile& soundFile() const { return *m_file; }
    // Appends every frame to the target (an open file of the same channel count), then rewrites
    // its header and flushes it. False when the content ended before its frames or the target
    // took fewer than given; what was copied stays in the target.
    bool importInto(SoundFile& target);

private:
    QByteArray m_bytes;
    MemorySoundFile m_state;
    std::unique_ptr<SoundFile> m_file;
};
