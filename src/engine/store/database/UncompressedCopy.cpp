// Uncompressed copies of imported sound files: a WAV decoded once into the cache folder and
// reused while the source is unchanged.
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/CacheFileDB.h"
#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/MediaConverter.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundFile.h"
#include "foundation/Log.h"

#include <QFileInfo>

#include <vector>

namespace uncompressed_detail {

// Frames per read and write round. Progress is reported and a cancel noticed once per round, so
// this also sets how quickly a cancel takes effect.
constexpr int kBlockFrames = 8192;
constexpr unsigned kDecodingStringId = 67;  // "Decoding compressed file"

// Answers 0 for a missing file and for a folder, which decodeToCache takes as "no copy".
std::int64_t fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

} // namespace uncompressed_detail

// Probes the source, then makes sure its copy exists. The out parameters may be null and keep
// their values when the probe fails or there is no converter. comment is filled only by a decode,
// so it also stays unchanged when a valid copy is reused.
bool CacheFileStore::prepareUncompressed(CacheFileRecord& record, WaveViewLoadListener* progress, bool* hasVideo,
                                         int* width, int* height, std::string* comment, double* duration)
{
    double probedDuration = 0.0;
    if (m_converter) {
        MediaConverter::ProbeResult probe;
        if (m_converter->probeMediaFile(record.path, probe)) {
            probedDuration = probe.duration;
            if (duration)
                *duration = probe.duration;
            if (hasVideo)
                *hasVideo = probe.hasVideo;
            if (width)
                *width = probe.width;
            if (height)
                *height = probe.height;
        }
    }
    // The target path is built from this name, so the name has to exist first.
    if (record.uncompressedName.isEmpty())
        ensureCacheNames(record);
    const QString target = cacheFolder() + record.uncompressedName;
    if (record.isUncompressedValid())
        return true;
    if (decodeToCache(record, progress, comment, target, probedDuration)) {
        if (record.db)
            record.db->refreshFileStamp(record.fileId);
        record.valid = true;
        return true;
    }
    // A cancelled or failed decode can leave part of a file, which must not be taken for a copy
    // later.
    deleteFile(target);
    return false;
}

bool CacheFileStore::decodeToCache(CacheFileRecord& record, WaveViewLoadListener* progress, std::string* comment,
                                   const QString& target, double duration)
{
    using uncompressed_detail::fileSize;
    // The record and its database row say there is no copy until finish() has measured the new
    // one, so a decode that stops half way does not leave an old size standing for it.
    record.uncompressedOk = false;
    if (record.db)
        record.db->updateCacheFileSize(record.fileId, CacheKindUncompressed, 0);
    record.decodedBitDepth = 0;
    makePrivateFolder(QFileInfo(target).path());

    auto finish = [&]() {
        const std::int64_t size = fileSize(target);
        record.uncompressedOk = size > 0;
        if (record.db)
            record.db->updateCacheFileSize(record.fileId, CacheKindUncompressed, size);
        return true;
    };

    // The sound-file library reads these itself (MP3 through its mpg123 decoder), so they need no
    // media converter.
    const QString suffix = QFileInfo(record.path).suffix();
    if (suffix == QLatin1String("ogg") || suffix == QLatin1String("oga") || suffix == QLatin1String("flac")
        || suffix == QLatin1String("mp3")) {
        int bits = 0;
        if (decodeWithSoundFileLibrary(record.path, target, progress, comment, &bits)) {
            // Only a width of 16 is kept; 24, 32 or an unreported width all become 0.
            record.decodedBitDepth = bits == 16 ? 16 : 0;
            return finish();
        }
        // A cancel also makes the library decode answer false. Without this test the converter
        // would start on a file the user has given up on.
        if (progress && progress->isCancelled())
            return false;
        // The converter writes its own file; a partial copy must not stay behind.
        deleteFile(target);
    }
    if (!m_converter) {
        logError(QStringLiteral("No media converter to decode '%1'.").arg(record.path));
        return false;
    }
    if (!m_converter->convertFile(record.path, target, duration, progress, QStringList()))
        return false;
    return finish();
}

bool CacheFileStore::decodeWithSoundFileLibrary(const QString& source, const QString& target,
                                                WaveViewLoadListener* progress, std::string* comment, int* bits)
{
    using namespace uncompressed_detail;
    SoundFile in;
    if (!in.open(source, SoundFile::ReadMode))
        return false;
    // Nothing is sized or written from a header the program would refuse to open.
    if (const QString problem = soundHeaderProblem(in.sampleRate(), in.channels(), in.frames()); !problem.isEmpty()) {
        logError(QStringLiteral("'%1' is not decoded: %2").arg(source, problem));
        return false;
    }
    const std::string sourceComment = in.commentString();
    if (!sourceComment.empty() && comment)
        *comment = sourceComment;
    if (QFileInfo(target).exists())
        deleteFile(target);

    int width = 0;
    bool isFloat = false;
    // Only a WAV container reports its sample width here; FLAC and Ogg sources become float copies.
    const bool knownWidth = (in.format() & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && in.bitDepth(width, isFloat);
    if (knownWidth && bits)
        *bits = width;
    // Integer 16-bit samples fit a 16-bit copy without loss. Any other source, a 24-bit WAV for
    // instance, is read and written as float.
    const bool asShort = knownWidth && width == 16 && !isFloat;
    const int channels = in.channels();
    const std::int64_t total = in.frames();

    SoundFile out;
    out.info().samplerate = in.sampleRate();
    out.info().channels = channels;
    out.info().format = asShort ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The channel test runs first, so no target file is created for a source without channels.
    if (channels <= 0 || !out.open(target, SoundFile::WriteMode))
        return false;

    if (progress)
        progress->startWithStringId(kDecodingStringId);
    const std::size_t samples = static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(channels);
    std::vector<short> shorts(asShort ? samples : 0);
    std::vector<float> floats(asShort ? 0 : samples);
    std::int64_t done = 0;
    while (done < total) {
        // The last round is cut to what remains: 20000 frames are read as 8192, 8192 and 3616.
        const std::int64_t want = std::min<std::int64_t>(kBlockFrames, total - done);
        const std::int64_t got = asShort ? in.readf_short(shorts.data(), want) : in.readf_float(floats.data(), want);
        if (got <= 0)
            break;  // the source ends before its reported length
        const std::int64_t written = asShort ? out.writef_short(shorts.data(), got) : out.writef_float(floats.data(), got);
        if (written < got)
            return false;
        done += got;
        // total is above zero inside the loop, so the division is defined. A listener that answers
        // false ends the copy.
        if (progress && !progress->progress(100.0 * static_cast<double>(done) / static_cast<double>(total)))
            return false;
    }
    // A copy shorter than the header promised counts as a failure, so decodeToCache deletes it and
    // tries the converter instead.
    if (done < total) {
        logError(QStringLiteral("Decoding '%1' ended after %2 of %3 frames.")
                     .arg(source)
                     .arg(done)
                     .arg(total));
        return false;
    }
    if (!sourceComment.empty())
        out.setCommentString(sourceComment);
    // Closing completes the header and writes out what is buffered, before the caller measures the
    // file.
    out.close();
    in.close();
    return true;
}
