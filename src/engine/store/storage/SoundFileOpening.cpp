// Opening and checking sound files, the sequential reader and the file-dialog filters.
#include "engine/store/audio/AudioFormat.h"
#include "engine/store/storage/EmbeddedSettings.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundFileReader.h"

#include "foundation/IO.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SoundFileOpeningDetail {

// A chunk the library does not understand; it would drop it when it rewrites the header.
const QRegularExpression& unknownMarkerPattern()
{
    // Built once, on the first call, and shared from then on. With the multiline option ^ and $
    // match at each line of the log, so a line must fit as a whole, as "*** abcd : 12 (unknown
    // marker)" does.
    static const QRegularExpression pattern(QStringLiteral(R"(^\*\*\*\s\w{4}\s:\s\d+\s\(unknown marker\)$)"),
                                            QRegularExpression::MultilineOption);
    return pattern;
}

// The line of the library's log that names an unknown chunk, or an empty text. The settings
// chunk of this program's own files is no unknown chunk: the file is written anew on every save.
QString unknownMarkerLine(const std::string& log)
{
    // Goes through the matches in turn, since the first unknown chunk may be the program's own
    // settings while a later one is foreign.
    QRegularExpressionMatchIterator it = unknownMarkerPattern().globalMatch(QString::fromStdString(log));
    while (it.hasNext()) {
        const QString line = it.next().captured(0);
        if (!EmbeddedSettings::isSettingsChunkLine(line))
            return line;
    }
    return QString();
}

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// The most channels the sound-file library reads (its SF_MAX_CHANNELS).
constexpr std::int64_t kLibraryMaxChannels = 1024;

// Seconds with one decimal, for the user.
QString seconds(double s)
{
    return QString::number(s, 'f', 1);
}

} // namespace SoundFileOpeningDetail

// Works out the reason after an opening has failed, asking the system first and the library after
// it, so the plainest cause is named. The last text is reached when the library opens the file and
// finds frames in it, so the failure came from a later step.
QString soundFileOpenProblem(const std::wstring& path)
{
    const QByteArray name = IO::nativePath(path);
    // A folder can be opened read-only too, so it passes here and is told apart by its mode below.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, because the calls that build the text may change errno.
        const int error = errno;
        return QCoreApplication::translate("FileManager", "The file cannot be read: %1.")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info{};
    // When fstat fails, the folder and size checks are skipped and the library's answer decides.
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (known && S_ISDIR(info.st_mode))
        return QCoreApplication::translate("FileManager", "It is a folder, not a file.");
    if (known && info.st_size == 0)
        return QCoreApplication::translate("FileManager", "The file is empty (0 bytes).");
    SoundFile probe;
    if (!probe.open(path, SoundFile::ReadMode))
        return QCoreApplication::translate("FileManager", "It is not a sound file that can be read: %1")
            .arg(QString::fromStdString(probe.errorText()).trimmed());
    if (probe.frames() <= 0)
        return QCoreApplication::translate("FileManager", "The sound file holds no sound.");
    return QCoreApplication::translate("FileManager", "The sound in the file could not be decoded.");
}

// Estimates the announced length from the ratio of the two sizes, so the bytes per frame need not
// be known. With 1000000 announced, 250000 present and 62500 frames read, the header stands for
// 250000 frames; at 48000 Hz that is 5.2 s against 1.3 s. An empty text means there is nothing to
// tell.
QString truncatedSoundNotice(const std::string& log, std::int64_t frames, int rate)
{
    // The library notes a data chunk longer than the file as "data : <header> (should be <read>)"
    // (WAV and its relatives; "SSND" for AIFF) and reads what is there.
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:data|SSND) : (\d+) \(should be (\d+)\))"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pattern.match(QString::fromStdString(log));
    if (!m.hasMatch() || frames <= 0 || rate <= 0)
        return QString();
    const double announced = m.captured(1).toDouble();
    const double present = m.captured(2).toDouble();
    // A present size of 0 would divide by zero below, and a header announcing less than was found
    // is no early end.
    if (!(present > 0.0 && announced > present))
        return QString();
    const auto announcedFrames = static_cast<std::int64_t>(std::llround(frames * (announced / present)));
    return QCoreApplication::translate("FileManager",
                                       "The file ends early: its header announces %1 s (%2 frames), but only "
                                       "%3 s (%4 frames) are in the file. The part that is there was opened.")
        .arg(SoundFileOpeningDetail::seconds(double(announcedFrames) / rate))
        .arg(announcedFrames)
        .arg(SoundFileOpeningDetail::seconds(double(frames) / rate))
        .arg(frames);
}

// Checks channels, then rate, then frames, and answers with the first problem, or an empty text
// when none is found. A value given as kHeaderValueUnknown skips its check, so callers can pass
// just what they know.
QString soundHeaderProblem(std::int64_t rate, std::int64_t channels, std::int64_t frames)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("FileManager", text); };
    // Headers hold the rate as an unsigned 32-bit number, which the library reads (and prints)
    // as a signed one: the user is told the number the header holds.
    if (rate != kHeaderValueUnknown && rate < 0 && rate >= std::numeric_limits<std::int32_t>::min())
        rate += std::int64_t(1) << 32;
    if (channels != kHeaderValueUnknown && (channels < 1 || channels > SoundFileOpeningDetail::kLibraryMaxChannels))
        return tr("The file's header gives %1 channels; only files of 1 to %2 channels can be read.")
            .arg(channels)
            .arg(SoundFileOpeningDetail::kLibraryMaxChannels);
    // A rate of 3000000000 arrives as -1294967296; with 2^32 added above, both this check and the
    // message use 3000000000.
    if (rate != kHeaderValueUnknown && !SoundRates::isSupported(rate))
        return tr("The file's header gives a sample rate of %1 Hz; only rates from %2 Hz to %3 Hz can be analysed.")
            .arg(rate)
            .arg(SoundRates::kMinSoundRate)
            .arg(SoundRates::kMaxSoundRate);
    // 2147483647 frames still pass and 2147483648 do not: openForReading casts the count to int
    // for the edit list.
    if (frames != kHeaderValueUnknown && frames >= 0x80000000LL)
        return tr("The file's header gives %1 frames; at most %2 frames can be opened.").arg(frames).arg(0x7FFFFFFF);
    return QString();
}

// Serves files the library refused to open, where the log is the source of the header's numbers.
// An empty answer means that the numbers found, if there were any, give no reason for the refusal.
QString refusedSoundHeaderProblem(const std::string& failureLog)
{
    // The library's log of a header: "  Channels      : 10000", "  Sample Rate   : 0" (its
    // summary after a refusal spells "Sample rate").
    static const QRegularExpression channels(QStringLiteral(R"(^\s*Channels\s*:\s*(-?\d+)\s*$)"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression rate(QStringLiteral(R"(^\s*Sample Rate\s*:\s*(-?\d+)\s*$)"),
                                         QRegularExpression::MultilineOption);
    const QString log = QString::fromStdString(failureLog);
    const auto value = [&log](const QRegularExpression& pattern) -> std::int64_t {
        const QRegularExpressionMatch m = pattern.match(log);
        bool ok = false;
        // ok stays false without a match and becomes false for a number too long for 64 bits; both
        // then count as unknown.
        const qlonglong v = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        return ok ? static_cast<std::int64_t>(v) : kHeaderValueUnknown;
    };
    return soundHeaderProblem(value(rate), value(channels), kHeaderValueUnknown);
}

// Has three outcomes. True means the file can be read directly; false with headerProblem left
// alone means a decoder may still manage it; false with headerProblem filled means the header
// rules the file out. The output pointers may be null, and duration and headerWritable are written
// just on the way to true.
bool checkSoundFile(const std::wstring& path, double* duration, bool* headerWritable, QString* headerProblem)
{
    using namespace SoundFileOpeningDetail;
    logPrintf(LogMessage, "Checking soundfile %s", utf8(path).c_str());
    const QString ext = QString::fromStdWString(IO::fileSuffix(path)).toLower();
    static const QSet<QString> alwaysConverted = {QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("oga"),
                                                  QStringLiteral("flac"), QStringLiteral("wma")};
    // Decided by the lower-cased suffix before the file is touched, so "Song.MP3" goes to the
    // decoder even if the library could read it.
    if (alwaysConverted.contains(ext))
        return false;
    const auto refuse = [&](const QString& problem) {
        logError(QStringLiteral("The file %1 cannot be opened: %2").arg(QString::fromStdWString(path), problem));
        if (headerProblem)
            *headerProblem = problem;
        return false;
    };
    SoundFile file;
    if (!file.open(path, SoundFile::ReadMode)) {
        // An empty problem must stay a plain false, or openForReading would give up without trying
        // the decoder.
        const QString problem = refusedSoundHeaderProblem(file.openFailureLog());
        return problem.isEmpty() ? false : refuse(problem);
    }
    // Ends like a file the library cannot open: no problem is noted, so the decoder gets its turn.
    if (!(file.format() & 0x10000))
        return false;
    if (file.frames() >= 0x80000000LL) {
        logPrintf(LogError, "The file %s cannot be opened because it is too large.", utf8(path).c_str());
        // The channel and rate checks run first in there, so the text may name one of those
        // instead of the length.
        if (headerProblem)
            *headerProblem = soundHeaderProblem(file.sampleRate(), file.channels(), file.frames());
        return false;
    }
    if (const QString problem = soundHeaderProblem(file.sampleRate(), file.channels(), file.frames());
        !problem.isEmpty())
        return refuse(problem);
    // For example, 441000 frames at 44100 Hz give 10.0 s.
    if (duration)
        *duration = file.sampleRate() > 0 ? static_cast<double>(file.frames()) / file.sampleRate() : 0.0;
    if (headerWritable) {
        const QString line = unknownMarkerLine(file.logInfo());
        if (!line.isEmpty()) {
            logMessage(QStringLiteral("Found unknown header: '%1'. Opening file as read-only.").arg(line));
            *headerWritable = false;
        } else {
            *headerWritable = true;
        }
    }
    file.close();
    return true;
}

// Turns the open source from reading to reading and writing. Entries that are not the source, or
// are not open, are left alone and answer true. On false, saveEncoded makes a new copy to write to
// instead.
bool SoundFileEntry::openForWriting()
{
    using namespace SoundFileOpeningDetail;
    if (!isSourceFile || !file.isOpen())
        return true;
    // The attempt is made on a second handle, so a refusal or an unknown chunk leaves the first
    // one open for reading.
    SoundFile second;
    if (!second.open(path, SoundFile::ReadWriteMode)) {
        logErrorWithReason(L"Could not open file for writing:", path.c_str(), second.errorText().c_str());
        return false;
    }
    const QString line = unknownMarkerLine(second.logInfo());
    if (!line.isEmpty()) {
        logMessage(QStringLiteral("Found unknown header: '%1'. Opening file as read-only.").arg(line));
        second.close();
        return false;
    }
    second.close();
    // From here the reading handle is gone, so the result below also tells whether the entry has
    // an open file at all.
    file.close();
    return file.open(path, SoundFile::ReadWriteMode);
}

// Checks the file, has the decoder make an uncompressed copy if needed, then opens whichever of
// the two is readable as the session's source. The path stays the user's file throughout, while
// openPath may become the copy. Media with a picture but no readable sound gets an empty record
// file instead.
bool FileManager::openForReading(const std::wstring& path, bool loaded, MediaDecoder* decoder, WaveViewLoadListener* progress,
                                 std::string* settingsXml)
{
    using namespace SoundFileOpeningDetail;
    m_openProblem.clear();
    m_openNotice.clear();
    if (!IO::fileExists(path)) {
        m_openProblem = QCoreApplication::translate("FileManager", "The file does not exist.");
        return false;
    }
    bool headerWritable = false;
    m_sourceBitsPerSample = 0;
    m_hasVideo = false;
    std::string xml;
    double duration = 0.0;
    std::wstring openPath = path;
    bool converted = false;
    bool videoOnly = false;
    QString headerProblem;
    if (!checkSoundFile(path, &duration, &headerWritable, &headerProblem)) {
        // A header problem is final: the decoder is not asked to convert a file whose numbers were
        // refused.
        if (!headerProblem.isEmpty()) {
            m_openProblem = headerProblem;
            return false;
        }
        if (!decoder) {
            m_openProblem = soundFileOpenProblem(path);
            return false;
        }
        MediaDecoder::Result decoded;
        if (!decoder->prepareUncompressed(QString::fromStdWString(path), progress, settingsXml != nullptr, decoded)) {
            m_openProblem = soundFileOpenProblem(path);
            return false;
        }
        m_hasVideo = decoded.hasVideo;
        m_videoWidth = decoded.videoWidth;
        m_videoHeight = decoded.videoHeight;
        duration = decoded.durationSeconds;
        if (settingsXml)
            xml = decoded.settingsXml;
        double copyDuration = 0.0;
        if (checkSoundFile(decoded.uncompressedPath.toStdWString(), &copyDuration, &headerWritable, &headerProblem)) {
            openPath = decoded.uncompressedPath.toStdWString();
            converted = true;
            duration = std::min(duration, copyDuration);
            m_sourceBitsPerSample = decoded.bitsPerSample;
        } else if (!headerProblem.isEmpty()) {
            m_openProblem = headerProblem;
            return false;
        } else if (m_hasVideo && duration > 0.0 && duration <= 2147483647.0) {
            // Reached when the decoded copy fails its check without a header problem, but there is
            // a picture of known length.
            videoOnly = true;
        } else {
            // Asks about the user's file, not the copy, because the text is shown for the file the
            // user chose.
            m_openProblem = soundFileOpenProblem(path);
            return false;
        }
    }

    // Taken after the checking and decoding, so that work does not hold up other users of the
    // lock.
    std::lock_guard<std::recursive_mutex> lock(m_fileLock);
    // Carried across the reset, so the decoder's answer survives whatever reset() does to the
    // flag.
    const bool hadVideo = m_hasVideo;
    reset(false);
    m_hasVideo = hadVideo;
    if (videoOnly) {
        // A picture without sound: an empty record file under an edit list of the media's length.
        ensureRecordFile();
        // Rounded up so the last part of a frame is covered: 2.00001 s at 48000 Hz is 96000.48 and
        // becomes 96001 frames.
        const int frames = static_cast<int>(std::ceil(sampleRate() * duration));
        m_dataManager.resetToFile(m_recordFileNumber, frames);
        m_loaded = true;
        return true;
    }
    m_headerWritable = headerWritable;
    SoundFileEntry& source = entryFor(m_sourceFileNumber);
    source.reset();
    source.isSourceFile = true;
    source.ownsFile = false;
    source.converted = false;
    source.file.clearInfo();
    if (!source.file.open(openPath, SoundFile::ReadMode)) {
        logErrorWithReason(L"Could not open file for reading:", openPath.c_str(), source.file.errorText().c_str());
        m_openProblem = soundFileOpenProblem(openPath);
        return false;
    }
    // Makes the library clip values beyond the integer range when it converts floats, instead of
    // letting them wrap around.
    source.file.command(SFC_SET_CLIPPING, nullptr, SF_TRUE);
    source.path = openPath;
    // The path is set before this call because the listener is handed the whole entry.
    if (source.listener)
        source.listener->onFilePairOpened(source);
    logMessage(QStringLiteral("Opened file %1.\nSndfile Log: %2")
                   .arg(QString::fromStdWString(openPath), QString::fromStdString(source.file.logInfo())));
    // This refusal and the next are shown through showWarning and do not fill m_openProblem.
    if (source.file.frames() > 0x7FFFFFFF) {
        showWarning(57u);
        return false;
    }
    // The header check lets up to 1024 channels through, but the session handles just mono and
    // stereo.
    if (source.file.channels() > 2) {
        showWarning(58u);
        return false;
    }
    // The file may have changed since it was checked; nothing is sized from an unchecked header.
    if (const QString problem = soundHeaderProblem(source.file.sampleRate(), source.file.channels(), kHeaderValueUnknown);
        !problem.isEmpty()) {
        logError(QStringLiteral("The file %1 cannot be opened: %2").arg(QString::fromStdWString(openPath), problem));
        m_openProblem = problem;
        return false;
    }
    logPrintf(LogMessage, "Opened file %s", utf8(path).c_str());
    // A decoded copy is skipped, since its log describes the copy's header and not the user's. The
    // notice does not stop the opening.
    if (!converted) {
        m_openNotice = truncatedSoundNotice(source.file.logInfo(), source.file.frames(), source.file.sampleRate());
        if (!m_openNotice.isEmpty())
            logWarning(QStringLiteral("%1: %2").arg(QString::fromStdWString(path), m_openNotice).toUtf8().constData());
    }
    // No step from here on makes the opening fail, so m_path and the edit list change together.
    m_loaded = loaded;
    m_path = path;
    source.converted = converted;
    m_channels = source.file.channels();
    // The cast cannot overflow, as longer files were turned away above.
    m_dataManager.resetToFile(m_sourceFileNumber, static_cast<int>(source.file.frames()));
    if (settingsXml) {
        // Read from the user's file itself (a decoded copy carries no settings of its own), whole.
        if (xml.empty()) {
            // Used when the decoder delivered no settings or was not needed. A read problem is
            // just logged: the sound still opens.
            EmbeddedSettings::ReadResult stored = EmbeddedSettings::read(QString::fromStdWString(path));
            if (!stored.problem.isEmpty())
                logWarning(QStringLiteral("The settings (markers, sliders) stored in '%1' cannot be read: %2")
                               .arg(QString::fromStdWString(path), stored.problem)
                               .toUtf8()
                               .constData());
            xml = std::move(stored.xml);
        }
        *settingsXml = xml;
    }
    // Must stay ahead of the next line, which picks the channel format from m_audioFormat.
    formatFromOpenFile();
    setChannelFormat(m_audioFormat.channelCount == 2 ? ChannelFormat::Stereo : ChannelFormat::Mono);
    selectWritePolicy();
    forgetSourceLoss();
    return true;
}

QString openFileFilter(const QStringList& converterExtensions)
{
    std::set<QString> extensions = {QStringLiteral("mp3"), QStringLiteral("wma"), QStringLiteral("ogg"),
                                    QStringLiteral("oga"), QStringLiteral("vis"), QStringLiteral("hxpr")};
    // Stays 0 if the library does not answer, and the loop is then skipped.
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The library takes the index in this field and overwrites the structure with the format's
        // details.
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.extension)
            extensions.insert(QString::fromLatin1(info.extension));
    }
    for (const QString& e : converterExtensions)
        extensions.insert(e);
    static const char* const notSound[] = {
        "bmp", "css", "dds", "doc",  "docx", "eps",  "exr", "gif", "hdr", "html", "ico", "j2k", "jp2", "jpeg", "jpg",
        "jxl", "ljpg", "mpo", "pam", "pbm",  "pcx",  "pdf", "pfm", "pgm", "pgmyuv", "phm", "pic", "png", "ppm", "psd",
        "qoi", "rtf", "sgi", "svg", "tga",  "tif",  "tiff", "txt", "vbn", "webp", "xbm", "xml", "xpm", "xwd"};
    // Done after both sources are merged, so an extension listed here is dropped wherever it came
    // from.
    for (const char* e : notSound)
        extensions.erase(QString::fromLatin1(e));
    QStringList parts;
    for (const QString& e : extensions)
        parts << QStringLiteral("*.") + e.toLower();
    return parts.join(QLatin1Char(' '));
}

// Gives "*.flac *.mp3 *.oga *.ogg *.wav". These match the suffixes FileManager::save can write, so
// a new format has to be added in both places.
QString saveFileFilter(const QString& extension, bool* isSaveFormat)
{
    static const std::set<QString> formats = {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"),
                                              QStringLiteral("ogg"), QStringLiteral("oga")};
    // The comparison is exact: "wav" is found, while "WAV" and ".wav" are not.
    if (isSaveFormat)
        *isSaveFormat = formats.count(extension) > 0;
    QStringList parts;
    for (const QString& e : formats)
        parts << QStringLiteral("*.") + e;
    return parts.join(QLatin1Char(' '));
}

// ---- SoundFileReader ------------------------------------------------------------------------

int SoundFileReader::sampleRate()
{
    return m_file.sampleRate();
}

int SoundFileReader::channelCount()
{
    return m_file.channels();
}

int SoundFileReader::bitsPerSample()
{
    int bits = 0;
    bool isFloat = false;
    // An unknown depth becomes 0, as the interface promises; whether the samples are floats is not
    // passed on.
    return SoundFile::bitDepthOfInfo(m_file.info(), bits, isFloat) ? bits : 0;
}

void SoundFileReader::setFloatIntScaling(bool on)
{
    // Does nothing for a closed file or for samples other than 32-bit floats. Without scaling, a
    // float of 0.25 read as a 16-bit integer would become 0.
    if (m_file.isOpen() && (m_file.format() & 0x10000) && (m_file.format() & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
        m_file.command(SFC_SET_SCALE_FLOAT_INT_READ, nullptr, on ? SF_TRUE : SF_FALSE);
}

void SoundFileReader::rewind()
{
    // Moves the position of the SoundFile itself, which the reader shares with its owner.
    // saveEncoded calls this after encoding because the handle goes on serving reads.
    m_file.seek(0, SEEK_SET);
}

int64_t SoundFileReader::readFloat(float* buffer, int64_t frames)
{
    // Counts are in frames, so the buffer needs room for frames times channelCount() values: 1024
    // stereo frames take 2048 floats. Each call goes on where the last one stopped.
    return m_file.readf_float(buffer, frames);
}

int64_t SoundFileReader::readShort(short* buffer, int64_t frames)
{
    // Uses the same position as readFloat, so mixing the two continues through the file rather
    // than reading a part twice.
    return m_file.readf_short(buffer, frames);
}
