/*
 * Copies a range of a session's sound to the system clipboard as a WAV image held in memory, and
 * reads such an image back. Both directions run libsndfile over a MemorySoundFile through the same
 * virtual I/O callbacks, so no temporary file is needed. The image ends in an eight-byte cookie,
 * which can be read without opening the sound. ClipboardSoundFile holds the bytes it reads from,
 * and importInto copies its frames to an open file. Nothing reaches the clipboard until
 * setSystemClipboard has been called.
 */
#include "engine/store/storage/SoundClipboard.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/store/storage/EmbeddedSettings.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundFile.h"
#include "engine/store/storage/SystemClipboard.h"
#include "foundation/Log.h"

#include <QBuffer>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <vector>

namespace SoundClipboardDetail {

const QString& mimeType()
{
    static const QString type = QStringLiteral("audio/wav");
    return type;
}

constexpr int kChunkFrames = 4096;

MemorySoundFile& state(void* user)
{
    // The pointer is the one given when the virtual file was opened, so that MemorySoundFile must
    // stay in place until the file is closed.
    return *static_cast<MemorySoundFile*>(user);
}

sf_count_t memoryLength(void* user)
{
    return state(user).length;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    MemorySoundFile& s = state(user);
    switch (whence) {
    case SEEK_SET:
        s.position = offset;
        break;
    case SEEK_CUR:
        s.position += offset;
        break;
    case SEEK_END:
        s.position = offset + s.length;
        break;
    default:
        break;
    }
    return s.position;
}

// A seek may have put the position anywhere; only bytes inside the content are ever copied.
sf_count_t memoryRead(void* ptr, sf_count_t count, void* user)
{
    MemorySoundFile& s = state(user);
    if (count <= 0 || s.position < 0 || s.position >= s.length || !s.data)
        return 0;
    const sf_count_t n = std::min(count, s.length - s.position);
    std::memcpy(ptr, s.data + s.position, static_cast<size_t>(n));
    s.position += n;
    return n;
}

sf_count_t memoryWrite(const void* ptr, sf_count_t count, void* user)
{
    MemorySoundFile& s = state(user);
    if (count <= 0 || s.position < 0 || s.position >= s.capacity || !s.data)
        return 0;
    sf_count_t n = count;
    // A write past the end is cut to the space left, and the smaller count tells the library that
    // it fell short.
    if (s.position + n > s.capacity) {
        logWarning("ClipboardManager write exceeded buffer length");
        n = s.capacity - s.position;
    }
    std::memcpy(s.data + s.position, ptr, static_cast<size_t>(n));
    s.position += n;
    // Going back to rewrite the header must not shorten the content, so the length only grows.
    s.length = std::max(s.length, s.position);
    return n;
}

sf_count_t memoryTell(void* user)
{
    return state(user).position;
}

// Not owned: nothing here deletes it. Null until set, which the functions below treat as having no
// clipboard.
SystemClipboard* g_systemClipboard = nullptr;

// The last eight bytes, little-endian; 0 for content of fewer than minimumSize bytes.
uint64_t cookieOf(const QByteArray& bytes, qsizetype minimumSize)
{
    if (bytes.size() < minimumSize)
        return 0;
    uint64_t value = 0;
    // Starts at the last byte, the most significant. The bytes 02 01 followed by six zeros give
    // 0x0102, the reverse of the loop in makeSoundClipboardImage.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[bytes.size() - 8 + i]);
    return value;
}

} // namespace SoundClipboardDetail

SystemClipboard* systemClipboard()
{
    return SoundClipboardDetail::g_systemClipboard;
}

void setSystemClipboard(SystemClipboard* clipboard)
{
    SoundClipboardDetail::g_systemClipboard = clipboard;
}

SF_VIRTUAL_IO& memorySoundFileIo()
{
    using namespace SoundClipboardDetail;
    // One table serves every memory file, because the callbacks find their state through the user
    // pointer.
    static SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    return io;
}

uint64_t newSoundClipboardCookie()
{
    return static_cast<uint64_t>(qHash(QUuid::createUuid(), 0));
}

bool makeSoundClipboardImage(FileManager& files, const FrameRange& range, uint64_t cookie, const std::string& text,
                             QByteArray& image)
{
    image.clear();
    if (range.end <= range.start)
        return false;
    int rate = 0;
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    if (!files.soundFileFormat(&rate, &channels, &bits, &isFloat) || channels < 1)
        return false;
    const int64_t frames = static_cast<int64_t>(range.end) - range.start;
    // Four bytes a sample cover the widest format chosen below. 1000 stereo frames without text
    // give 8000 + 144 = 8144 bytes. The 64-bit sum keeps a long range from overflowing before the
    // limit is checked.
    const int64_t size = frames * channels * 4 + static_cast<int64_t>(text.size()) + 144;
    if (size > kMaxSoundClipboardBytes)
        return false;
    // The array keeps this size even when the WAV needs less, as with 16-bit samples. The rest
    // stays zero and the cookie is found by counting from the end.
    image = QByteArray(static_cast<qsizetype>(size), '\0');
    for (int i = 0; i < 8; ++i)
        image[image.size() - 8 + i] = static_cast<char>((cookie >> (8 * i)) & 0xFF);

    MemorySoundFile state;
    state.capacity = size;
    state.data = image.data();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (bits == 24 ? SF_FORMAT_PCM_24 : bits == 32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    SNDFILE* out = sf_open_virtual(&memorySoundFileIo(), SFM_WRITE, &info, &state);
    if (!out) {
        logPrintf(LogError, "Could not open soundfile for clipboard: %s", sf_strerror(nullptr));
        image.clear();
        return false;
    }
    std::vector<float> buffer(static_cast<size_t>(SoundClipboardDetail::kChunkFrames) * channels);
    bool ok = true;
    // A range of 10000 frames goes out as 4096, 4096 and 1808. After a short write the loop still
    // runs to the end; the image is then kept and the error logged.
    for (int position = range.start; position < range.end;) {
        const int k = std::min(SoundClipboardDetail::kChunkFrames, range.end - position);
        files.readFrames(buffer.data(), position, k, false, false);
        if (sf_writef_float(out, buffer.data(), k) != k)
            ok = false;
        position += k;
    }
    if (!text.empty())
        sf_set_string(out, SF_STR_COMMENT, text.c_str());
    // Closing completes the header through the callbacks, so it has to happen while state and
    // image are alive and before the image is used.
    sf_close(out);
    if (!ok)
        logError("The sound on the clipboard is incomplete.");
    return true;
}

bool writeSoundClipboard(FileManager& files, const FrameRange& range, uint64_t* cookie, const std::string& text)
{
    SystemClipboard* board = systemClipboard();
    // Cleared before anything can fail, so that an empty range or a failed copy doesn't leave the
    // previous content to be pasted.
    if (board)
        board->clear();
    if (range.end <= range.start)
        return false;
    const uint64_t value = newSoundClipboardCookie();
    // Handed out before the image is made: the caller has a new cookie even when false follows,
    // except for an empty range.
    if (cookie)
        *cookie = value;
    if (!board)
        return false;
    QByteArray image;
    if (!makeSoundClipboardImage(files, range, value, text, image))
        return false;
    board->setData(SoundClipboardDetail::mimeType(), image);
    return true;
}

bool readClipboardCookie(uint64_t& cookie)
{
    cookie = 0;
    const SystemClipboard* board = systemClipboard();
    QByteArray bytes;
    if (!board || !board->data(SoundClipboardDetail::mimeType(), bytes))
        return false;
    // Content too short for a cookie still answers true, with cookie 0; false means that there is
    // no sound content at all.
    cookie = SoundClipboardDetail::cookieOf(bytes, 8);
    return true;
}

// ---- ClipboardSoundFile ---------------------------------------------------------------------

ClipboardSoundFile::ClipboardSoundFile() : m_file(std::make_unique<SoundFile>()) {}

ClipboardSoundFile::~ClipboardSoundFile()
{
    // The open handle reads through m_state and m_bytes, so it is closed before any member is
    // destroyed.
    m_file->close();
}

bool ClipboardSoundFile::open()
{
    const SystemClipboard* board = systemClipboard();
    QByteArray bytes;
    if (!board || !board->data(SoundClipboardDetail::mimeType(), bytes))
        return false;
    return openBytes(bytes);
}

bool ClipboardSoundFile::openBytes(const QByteArray& bytes)
{
    // The old handle must go first, since the bytes and state it points to are replaced next.
    m_file->close();
    m_bytes = bytes;
    m_state = MemorySoundFile{};
    m_state.length = m_bytes.size();
    m_state.capacity = m_bytes.size();
    // The non-const data() gives m_bytes its own copy if it shares the caller's, so the pointer
    // holds for as long as m_bytes isn't changed.
    m_state.data = m_bytes.data();
    if (!m_file->openVirtual(&memorySoundFileIo(), SoundFile::ReadMode, &m_state)) {
        logPrintf(LogError, "Could not open soundfile from clipboard: %s", m_file->errorText().c_str());
        return false;
    }
    // The program's sessions hold one or two channels.
    const SF_INFO& i = m_file->info();
    if (i.channels < 1 || i.channels > 2 || !SoundRates::isSupported(i.samplerate) || i.frames < 0) {
        logPrintf(LogError, "Could not open soundfile from clipboard: %i channels at %i Hz cannot be pasted", i.channels,
                  i.samplerate);
        m_file->close();
        return false;
    }
    return true;
}

const SF_INFO& ClipboardSoundFile::info() const
{
    return m_file->info();
}

uint64_t ClipboardSoundFile::cookie() const
{
    // Taken from the kept bytes, so it also works when openBytes refused the content as sound.
    return SoundClipboardDetail::cookieOf(m_bytes, 9);
}

std::string ClipboardSoundFile::comment() const
{
    // Read from the image itself: the sound-file library gives back no comment of 2048 bytes or
    // more, and copies with many markers have longer ones.
    QBuffer image;
    image.setData(m_bytes);
    if (image.open(QIODevice::ReadOnly)) {
        bool wav = false;
        EmbeddedSettings::ReadResult settings = EmbeddedSettings::readWav(image, &wav);
        if (wav && !settings.xml.empty())
            return std::move(settings.xml);
    }
    return m_file->commentString();
}

// Walks the RIFF chunks to the data chunk and checks that all the bytes it announces are present.
// A data chunk at 36 announcing 8000 bytes needs at least 8044. A WAV without a data chunk counts
// as incomplete.
bool ClipboardSoundFile::complete() const
{
    const auto u32 = [this](qsizetype at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(m_bytes[at + i]);
        return v;
    };
    const qsizetype n = m_bytes.size();
    if (n < 12 || !m_bytes.startsWith("RIFF") || m_bytes.mid(8, 4) != "WAVE")
        return true; // another container: the library's own checks apply
    qsizetype at = 12;
    while (at + 8 <= n) {
        const int64_t size = u32(at + 4);
        if (m_bytes.mid(at, 4) == "data")
            return at + 8 + size <= n;
        // Chunks are padded to an even length: one of 5 bytes at 12 is followed by the next at 26.
        at += 8 + size + (size & 1);
    }
    return false;
}

bool ClipboardSoundFile::importInto(SoundFile& target)
{
    // Frames are copied interleaved as they are, so the channel counts must match. The sampling
    // rate is neither compared nor converted here.
    if (!m_file->isOpen() || !target.isOpen() || target.channels() != m_file->channels())
        return false;
    const int channels = m_file->channels();
    std::vector<float> buffer(static_cast<size_t>(SoundClipboardDetail::kChunkFrames) * channels);
    const int64_t total = m_file->frames();
    int64_t copied = 0;
    bool ok = true;
    while (copied < total) {
        const int64_t k = std::min<int64_t>(SoundClipboardDetail::kChunkFrames, total - copied);
        const int64_t got = m_file->readf_float(buffer.data(), k);
        if (got <= 0) {
            // Content from another program may end before the frames its header announces.
            logPrintf(LogError, "The sound on the clipboard ends after %lli of %lli frames.", static_cast<long long>(copied),
                      static_cast<long long>(total));
            ok = false;
            break;
        }
        // A read may give fewer frames than asked; just those are written and the loop asks again
        // for the rest.
        if (target.writef_float(buffer.data(), got) != got) {
            logError("Could not write the sound from the clipboard.");
            ok = false;
            break;
        }
        copied += got;
    }
    // Done after a failure too, so the header matches the frames that did arrive; they stay in the
    // target.
    target.command(SFC_UPDATE_HEADER_NOW, nullptr, 0);
    sf_write_sync(target.handle());
    return ok;
}

bool FileManager::writeSoundClipboard(const FrameRange& range, uint64_t* cookie, const std::string& text)
{
    // The leading :: is needed: without it the name would find this member instead of the free
    // function.
    return ::writeSoundClipboard(*this, range, cookie, text);
}
