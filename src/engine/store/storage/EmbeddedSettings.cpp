/*
 * Finds, reads and appends a settings text in sound files, walking the chunks of a RIFF WAVE image
 * itself instead of leaving that to a library. The same walk serves both directions: reading takes
 * the text from the dedicated chunk or falls back to the INFO comment, appending first checks that
 * no such chunk is there, then writes one at the end and corrects the RIFF size. A path is tried
 * as WAV first; only another format goes on to SoundFile. Failures come back as text for the
 * caller to show.
 */
#include "engine/store/storage/EmbeddedSettings.h"

#include "engine/store/storage/SoundFile.h"

#include "foundation/IO.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace EmbeddedSettingsDetail {

// Each byte goes through unsigned char first, so that one of 0x80 or more is not sign-extended
// over the higher bytes: 10 00 00 80 gives 0x80000010. Four bytes must be readable at p.
std::uint32_t readLE32(const char* p)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24);
}

// The inverse of readLE32: 300 (0x12C) becomes the bytes 2C 01 00 00, whatever the machine's own
// byte order.
QByteArray le32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A chunk found in a RIFF file: its id, where its data starts and how long it says it is.
struct Chunk
{
    QByteArray id;
    qint64 data = 0;
    // As the header states it, without the pad byte. The walk does not check it against the file,
    // so a visitor must do so before it reads the data.
    std::uint32_t size = 0;
};

// Walks the chunks of a RIFF WAVE file; visit answers false to stop. False when the file is no
// RIFF WAVE file.
template <typename Visit>
bool walkChunks(QIODevice& file, Visit visit)
{
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(12);
    // The four bytes between the two marks, the RIFF size, are not looked at: the walk goes by the
    // real length of the file.
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    const qint64 length = file.size();
    qint64 at = 12;
    // A header takes 8 bytes, so a shorter rest is no chunk. Each round moves at least 8 bytes on,
    // in 64 bits, so even a damaged size cannot make the walk loop or wrap.
    while (at + 8 <= length) {
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            break;
        // A chunk at 12 with size 5 has its data at 20, and the next chunk starts at 26: 20 + 5
        // and one pad byte.
        Chunk chunk{header.left(4), at + 8, readLE32(header.constData() + 4)};
        if (!visit(chunk))
            return true;
        // Chunks start at even offsets.
        at = chunk.data + static_cast<qint64>(chunk.size) + (chunk.size & 1u);
    }
    return true;
}

// The text of a chunk's data without the zero bytes that pad it.
std::string textOf(const QByteArray& data)
{
    qsizetype n = data.size();
    while (n > 0 && data[n - 1] == '\0')
        --n;
    return std::string(data.constData(), static_cast<std::size_t>(n));
}

// The comment ("ICMT") of an INFO list.
bool commentOfInfoList(QIODevice& file, const Chunk& list, std::string& text, QString& problem)
{
    if (!file.seek(list.data))
        return false;
    if (file.read(4) != "INFO")
        return false;
    // A list that claims to reach past the end of the file is searched as far as the file goes.
    const qint64 end = std::min<qint64>(list.data + list.size, file.size());
    qint64 at = list.data + 4;
    while (at + 8 <= end) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return false;
        const std::uint32_t size = readLE32(header.constData() + 4);
        if (header.startsWith("ICMT")) {
            // The problem is set only for a comment that is there but cannot be taken whole; a
            // list without one answers false and leaves it empty.
            if (at + 8 + static_cast<qint64>(size) > end || size > EmbeddedSettings::kMaxBytes) {
                problem = QStringLiteral("its comment is cut short");
                return false;
            }
            text = textOf(file.read(size));
            return true;
        }
        at += 8 + static_cast<qint64>(size) + (size & 1u);
    }
    return false;
}

} // namespace EmbeddedSettingsDetail

namespace EmbeddedSettings {

ReadResult readWav(QIODevice& file, bool* isWav)
{
    using namespace EmbeddedSettingsDetail;
    ReadResult result;
    bool own = false;
    std::string comment;
    bool hasComment = false;
    const bool riff = walkChunks(file, [&](const Chunk& chunk) {
        if (chunk.id == kChunkId) {
            // Set before the checks, so that a damaged chunk is told apart from a missing one.
            // Size and limit are checked before the read, so a wrong size never asks for that much
            // memory.
            own = true;
            if (chunk.data + static_cast<qint64>(chunk.size) > file.size()) {
                result.problem = QStringLiteral("its settings chunk is cut short");
            } else if (chunk.size > kMaxBytes) {
                result.problem = QStringLiteral("its settings chunk is too large (%1 bytes)").arg(chunk.size);
            } else {
                const QByteArray data = file.seek(chunk.data) ? file.read(chunk.size) : QByteArray();
                if (data.size() != static_cast<qsizetype>(chunk.size))
                    result.problem = QStringLiteral("its settings chunk could not be read: %1").arg(file.errorString());
                else
                    result.xml = textOf(data);
            }
            // The first settings chunk ends the walk. A LIST behind it is not seen, so only a
            // comment ahead of it can stand in for a damaged chunk.
            return false;
        }
        if (chunk.id == "LIST" && !hasComment) {
            QString problem;
            hasComment = commentOfInfoList(file, chunk, comment, problem);
            if (!problem.isEmpty())
                result.problem = problem;
        }
        return true;
    });
    if (isWav)
        *isWav = riff;
    // A damaged chunk of our own leaves the comment, which may hold an older copy.
    if (riff && (!own || !result.problem.isEmpty()) && hasComment)
        result.xml = comment;
    return result;
}

ReadResult read(const QString& path)
{
    // By the name's bytes: a command-line name need not be valid UTF-8.
    const int fd = ::open(IO::nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, since later calls may change errno.
        const int error = errno;
        ReadResult result;
        result.problem = QString::fromLocal8Bit(std::strerror(error));
        return result;
    }
    QFile file;
    // On success the QFile owns the descriptor and closes it; after a failed open it is still ours
    // to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ReadResult result;
        result.problem = file.errorString();
        return result;
    }
    bool wav = false;
    ReadResult result = readWav(file, &wav);
    // A WAV file without settings ends here too, with an empty text.
    if (wav)
        return result;
    file.close();
    SoundFile sound;
    if (sound.open(path.toStdWString(), SoundFile::ReadMode))
        result.xml = sound.commentString();
    return result;
}

bool appendToWav(const QString& path, const std::string& xml, QString* error)
{
    using namespace EmbeddedSettingsDetail;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The reader's own limit, so nothing is written that readWav would refuse.
    if (xml.size() > kMaxBytes)
        return fail(QStringLiteral("the settings are too large (%1 bytes)").arg(xml.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return fail(file.errorString());
    bool hasChunk = false;
    if (!walkChunks(file, [&](const Chunk& chunk) {
            hasChunk = chunk.id == kChunkId;
            return !hasChunk;
        }))
        return fail(QStringLiteral("it is no RIFF WAVE file"));
    if (hasChunk)
        return fail(QStringLiteral("it already carries settings"));

    const std::uint32_t size = static_cast<std::uint32_t>(xml.size());
    QByteArray chunk;
    // The previous chunk may end on an odd byte without its pad byte.
    if (file.size() & 1)
        chunk.append('\0');
    chunk.append(kChunkId, 4);
    chunk.append(le32(size));
    chunk.append(xml.data(), static_cast<qsizetype>(xml.size()));
    if (size & 1u)
        chunk.append('\0');
    // With 1001 bytes in the file and a text of 5, the chunk is 1 + 8 + 5 + 1 = 15 bytes, the new
    // length 1016 and the RIFF size 1008, as that leaves out the first 8 bytes.
    const qint64 newLength = file.size() + chunk.size();
    if (newLength - 8 > static_cast<qint64>(UINT32_MAX))
        return fail(QStringLiteral("the file would grow past the size a WAV file can have"));
    // The chunk goes in first and the RIFF size after it, so until the last step the header still
    // describes the file as it was.
    if (!file.seek(file.size()) || file.write(chunk) != chunk.size() || !file.seek(4) ||
        file.write(le32(static_cast<std::uint32_t>(newLength - 8))) != 4 || !file.flush())
        return fail(file.errorString());
    return true;
}

bool isSettingsChunkLine(const QString& logLine)
{
    return logLine.contains(QStringLiteral("*** %1 :").arg(QLatin1String(kChunkId)));
}

} // namespace EmbeddedSettings
