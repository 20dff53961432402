// Saving the session's sound as WAV, Ogg Vorbis, FLAC or MP3.
//
// The user's file is never written in place: the sound goes into a new file beside the target,
// which is flushed to disk and then renamed over the target. A full disk, a cancel or any other
// failure before the rename leaves the target as it was; the session's sound stays readable
// (from its old files, or from the new file when the edit list was already switched to it) and
// the save answers false, so the session stays modified.
#include "engine/store/storage/FileManager.h"

#include "engine/store/database/CacheFileStore.h"
#include "engine/store/storage/EmbeddedSettings.h"
#include "engine/store/storage/SoundFileEncoders.h"
#include "engine/store/storage/SoundFileReader.h"
#include "foundation/IO.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace SoundFileSavingDetail {

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

QString absoluteTarget(const std::wstring& path)
{
    QFileInfo info(QString::fromStdWString(path));
    // Saving over a link writes the file it points to, not a new file in place of the link.
    if (info.isSymLink() && info.exists())
        return info.canonicalFilePath();
    return info.absoluteFilePath();
}

// Flushes a file (or a folder's entries) to disk.
bool syncPath(const QString& path, bool folder)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The permissions a newly saved file gets: those of the file it replaces, else what the user's
// file-creation mask allows of read and write for everyone.
void applyTargetPermissions(const QString& file, const QString& target)
{
    if (QFileInfo::exists(target)) {
        QFile::setPermissions(file, QFile::permissions(target));
        return;
    }
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = static_cast<mode_t>(value);
            }
        }
    }
    ::chmod(QFile::encodeName(file).constData(), 0666 & ~mask);
}

// A new empty file beside the target (same folder, so the rename stays on one file system);
// empty when the folder cannot be written.
QString fileBeside(const QString& target, QString& problem)
{
    const QFileInfo where(target);
    if (!IO::makeParentFolder(target.toStdWString()))
        logError(QStringLiteral("Could not create the folder of '%1'.").arg(target));
    errno = 0;
    const QString name =
        IO::tempFileName(where.absolutePath() + QStringLiteral("/.") + where.fileName() + QStringLiteral(".XXXXXX"));
    if (name.isEmpty()) {
        const int error = errno;
        problem = QStringLiteral("No file can be created in the folder \"%1\": %2.")
                      .arg(where.absolutePath(), QString::fromLocal8Bit(std::strerror(error ? error : EACCES)));
        logError(QStringLiteral("Could not save '%1': no file can be created in its folder (%2).")
                     .arg(target, QString::fromLocal8Bit(std::strerror(error ? error : EACCES))));
    }
    return name;
}

// An existing target the user made read-only is not replaced.
bool targetWritable(const QString& target, QString& problem)
{
    const QFileInfo info(target);
    if (!info.exists())
        return true;
    if (info.isDir()) {
        problem = QStringLiteral("\"%1\" is a folder.").arg(target);
        logError(QStringLiteral("Could not save '%1': it is a folder.").arg(target));
        return false;
    }
    QFile probe(target);
    if (!probe.open(QIODevice::ReadWrite)) {
        problem = QStringLiteral("\"%1\" cannot be written: %2.").arg(target, probe.errorString());
        logError(QStringLiteral("Could not save '%1': %2").arg(target, probe.errorString()));
        return false;
    }
    probe.close();
    return true;
}

// Flushes the finished file and renames it over the target; the folder entry is flushed too.
bool replaceTarget(const QString& file, const QString& target, QString& problem)
{
    if (!syncPath(file, false)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        problem = QStringLiteral("\"%1\" could not be written to disk: %2.").arg(file, reason);
        logError(QStringLiteral("Could not flush '%1' to disk: %2").arg(file, reason));
        return false;
    }
    applyTargetPermissions(file, target);
    errno = 0;
    if (!IO::renameFile(file.toStdWString(), target.toStdWString(), true)) {
        const int error = errno;
        problem = QStringLiteral("\"%1\" could not be replaced: %2.")
                      .arg(target, QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
        return false;
    }
    syncPath(QFileInfo(target).absolutePath(), true);
    return true;
}

// Free space below which a failed save is put down to a full disk.
constexpr qint64 kFullDiskBytes = qint64(1) << 20;

// The longest comment string the sound-file library reads back from a WAV file.
constexpr std::size_t kReadableCommentBytes = 2047;

// Puts the settings into a finished file and reads them back: a WAV file gets its settings
// chunk; any file must then give back exactly what was written. False (logged) otherwise.
bool writeAndCheckSettings(const QString& file, const QString& target, const std::string& xml, bool wav)
{
    QString error;
    if (wav && !EmbeddedSettings::appendToWav(file, xml, &error)) {
        logError(QStringLiteral("Could not store the settings (markers, sliders) in '%1': %2").arg(target, error));
        return false;
    }
    const EmbeddedSettings::ReadResult back = EmbeddedSettings::read(file);
    if (back.xml != xml) {
        logError(QStringLiteral("The settings (markers, sliders) written to '%1' do not read back%2.")
                     .arg(target, back.problem.isEmpty() ? QString() : QStringLiteral(": ") + back.problem));
        return false;
    }
    return true;
}

// Why a save failed in writing a file, for the user: the file being saved (target), the folder
// that refused and the file written there (path), and the reason: the library's, or the
// system's (error, the errno right after the failure) where the library noted none.
QString writeProblem(const QString& target, const std::wstring& path, const SoundFile& file, int error = 0)
{
    QString reason = QString::fromStdString(file.errorText()).trimmed();
    if ((reason.isEmpty() || reason.startsWith(QStringLiteral("No Error"))) && error != 0)
        reason = QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
    else if (reason.startsWith(QStringLiteral("No Error")))
        reason.clear();
    const QFileInfo written(QString::fromStdWString(path));
    return QStringLiteral("\"%1\" could not be saved: the folder \"%2\" refused the file \"%3\"%4")
        .arg(target, written.absolutePath(), written.fileName(),
             reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason);
}

// A row a save keeps in the session's files for as long as a crash meanwhile needs it: the new
// file while it is only that (so that no file is left that nobody knows of), the target of its
// rename while that may be under way (so that the session's file is found under either name).
class SaveRow
{
public:
    SaveRow(FilePairListener* listener, std::int64_t id) : m_listener(listener), m_id(id) {}
    ~SaveRow() { done(); }
    SaveRow(const SaveRow&) = delete;
    SaveRow& operator=(const SaveRow&) = delete;

    void done()
    {
        if (m_listener && m_id != 0)
            m_listener->onSaveFileDone(m_id);
        m_id = 0;
    }

private:
    FilePairListener* m_listener;
    std::int64_t m_id;
};

int wavFormatFor(const SF_INFO& info)
{
    SF_INFO probe = info;
    probe.format = SF_FORMAT_WAV | (info.format & SF_FORMAT_SUBMASK);
    if (sf_format_check(&probe))
        return probe.format;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

} // namespace SoundFileSavingDetail

using SaveLocker = std::lock_guard<std::recursive_mutex>;

int FileManager::createFileAt(const std::wstring& path, bool wavFormat, bool owned)
{
    SaveLocker lock(m_fileLock);
    SoundFileEntry* reference = currentSoundEntry();
    if (!reference)
        return -1;
    SF_INFO info = reference->file.info();
    info.frames = 0;
    if (wavFormat)
        info.format = SoundFileSavingDetail::wavFormatFor(info);
    IO::makeParentFolder(path);
    const int n = m_nextFileNumber++;
    SoundFileEntry& entry = entryFor(n);
    entry.isSourceFile = false;
    entry.ownsFile = owned;
    entry.converted = false;
    entry.file.info() = info;
    errno = 0;
    if (!entry.file.open(path, SoundFile::ReadWriteMode)) {
        const int error = errno;
        logErrorWithReason(L"Could not create sound file", path.c_str(), entry.file.errorText().c_str());
        m_saveProblem = SoundFileSavingDetail::writeProblem(m_saveTarget, path, entry.file, error);
        m_files.erase(n);
        return -1;
    }
    entry.file.command(SFC_SET_CLIPPING, nullptr, SF_TRUE);
    entry.path = path;
    if (entry.listener)
        entry.listener->onFilePairOpened(entry);
    return n;
}

void FileManager::eraseFiles(int n, bool keepOnDisk)
{
    SaveLocker lock(m_fileLock);
    const auto it = m_files.find(n);
    if (it == m_files.end() || !it->second)
        return;
    if (keepOnDisk)
        it->second->ownsFile = false;
    it->second->reset();
    m_files.erase(it);
}

bool FileManager::save(const std::wstring& path, CacheFileRecord* cacheRecord, WaveViewLoadListener* progress,
                       const std::string& settingsXml)
{
    SaveLocker lock(m_fileLock);
    m_saveProblem.clear();
    const std::wstring target = path.empty() ? m_path : path;
    if (!hasSourceFile() && !hasRecordFile()) {
        m_path = target;
        return true;
    }
    if (target.empty()) {
        logError("Could not save: the file has no name.");
        return false;
    }
    const bool ok = QString::fromStdWString(IO::fileSuffix(target)).toLower() == QStringLiteral("wav")
                        ? saveAsWav(target, progress, settingsXml)
                        : saveEncoded(target, cacheRecord, progress, settingsXml);
    if (ok) {
        m_path = target;
    } else if (m_saveProblem.isEmpty()) {
        // The encoders do not say why they stopped: a full disk is the usual reason.
        const QString folder = QFileInfo(QString::fromStdWString(target)).absolutePath();
        const QStorageInfo disk(folder);
        if (disk.isValid() && disk.bytesAvailable() < SoundFileSavingDetail::kFullDiskBytes)
            m_saveProblem = QStringLiteral("The disk holding \"%1\" is full.").arg(folder);
    }
    return ok;
}

bool FileManager::save(CacheFileRecord& record, WaveViewLoadListener* progress, const std::string& settingsXml)
{
    return save(record.path.toStdWString(), &record, progress, settingsXml);
}

bool FileManager::saveInPlace(WaveViewLoadListener* progress, const std::string& settingsXml)
{
    SaveLocker lock(m_fileLock);
    m_saveProblem.clear();
    if (!hasSourceFile())
        return false;
    return saveAsWav(m_path, progress, settingsXml);
}

bool FileManager::saveAsWav(const std::wstring& targetPath, WaveViewLoadListener* progress, const std::string& settingsXml)
{
    using namespace SoundFileSavingDetail;
    SaveLocker lock(m_fileLock);
    const QString target = absoluteTarget(targetPath);
    m_saveTarget = target;
    if (!currentSoundEntry() || !targetWritable(target, m_saveProblem))
        return false;
    const QString temp = fileBeside(target, m_saveProblem);
    if (temp.isEmpty())
        return false;
    SaveRow unfinished(this, onSaveFileCreated(temp.toStdWString()));
    // Until it has replaced the target, the new file is ours to delete.
    const int n = createFileAt(temp.toStdWString(), true, true);
    if (n < 0) {
        IO::removeFile(temp);
        return false;
    }
    errno = 0;
    if (!m_dataManager.consolidate(n, progress)) {
        const int error = errno;
        logError(QStringLiteral("Could not write the sound of '%1'.").arg(target));
        m_saveProblem = writeProblem(target, entryFor(n).path, entryFor(n).file, error);
        discardFile(n);
        return false;
    }
    // From here the session's sound is the new file, whatever happens to the target.
    unfinished.done();
    const int previous = m_sourceFileNumber;
    m_sourceFileNumber = n;
    SoundFileEntry& saved = entryFor(n);
    saved.isSourceFile = true;
    onSaveSoundMoved();
    // The settings go into a chunk of their own once the library is done with the file; a copy in
    // the comment string, when short enough to be read back from there, serves earlier versions.
    if (!settingsXml.empty() && settingsXml.size() <= kReadableCommentBytes &&
        !saved.file.setCommentString(settingsXml))
        logError("Failed to write metadata to output file");

    // Files the session is done with: the former source, and any file of the target's path,
    // whose frames undo may still need and which must not be read by path after the rename.
    std::vector<int> retired;
    for (const auto& [number, entry] : m_files) {
        if (number == n || !entry || !entry->file.isOpen())
            continue;
        if (number == previous || (!entry->path.empty() && absoluteTarget(entry->path) == target))
            retired.push_back(number);
    }
    for (int number : retired) {
        if (!m_dataManager.releaseFile(number)) {
            logError(QStringLiteral("Could not keep the undo data of '%1'; '%2' was not replaced.")
                         .arg(QString::fromStdWString(findEntry(number).path), target));
            return false;
        }
    }
    if (!saved.file.updateHeaderAndSync()) {
        logErrorWithReason(L"Could not write the header of", saved.path.c_str(), saved.file.errorText().c_str());
        m_saveProblem = writeProblem(target, saved.path, saved.file);
        return false;
    }
    saved.playbackFile.close();
    saved.file.closeKeepInfo(false);
    SaveRow rename(this, onSaveRenameStarting(n, target.toStdWString()));
    if ((!settingsXml.empty() && !writeAndCheckSettings(temp, target, settingsXml, true)) ||
        !replaceTarget(temp, target, m_saveProblem)) {
        logError(QStringLiteral("Could not replace '%1'; the file was left as it was.").arg(target));
        if (saved.file.open(saved.path, SoundFile::ReadWriteMode))
            saved.file.command(SFC_SET_CLIPPING, nullptr, SF_TRUE);
        else
            logErrorWithReason(L"Could not reopen", saved.path.c_str(), saved.file.errorText().c_str());
        return false;
    }
    for (int number : retired) {
        const bool samePath = absoluteTarget(findEntry(number).path) == target;
        eraseFiles(number, samePath);
    }
    // The entry now stands for the target (its database row follows the path).
    if (saved.listener)
        saved.listener->onFilePairClosed(saved);
    saved.path = target.toStdWString();
    saved.ownsFile = false;
    saved.converted = false;
    // Only read from now on (a later save writes a new file): the library would rewrite the
    // header when closing a file opened for writing, dropping the settings chunk.
    bool ok = saved.file.open(saved.path, SoundFile::ReadMode);
    if (ok)
        saved.file.command(SFC_SET_CLIPPING, nullptr, SF_TRUE);
    else
        logErrorWithReason(L"Could not reopen", saved.path.c_str(), saved.file.errorText().c_str());
    if (saved.listener)
        saved.listener->onFilePairOpened(saved);
    rename.done();
    m_headerWritable = true;
    forgetSourceLoss();
    logPrintf(LogMessage, "Saved %s", utf8(saved.path).c_str());
    return ok;
}

bool FileManager::saveEncoded(const std::wstring& targetPath, CacheFileRecord* record, WaveViewLoadListener* progress,
                              const std::string& settingsXml)
{
    using namespace SoundFileSavingDetail;
    SaveLocker lock(m_fileLock);
    const QString target = absoluteTarget(targetPath);
    m_saveTarget = target;
    const QString suffix = QFileInfo(target).suffix().toLower();
    const bool mp3 = suffix == QStringLiteral("mp3");
    const bool ogg = suffix == QStringLiteral("ogg") || suffix == QStringLiteral("oga");
    const bool flac = suffix == QStringLiteral("flac");
    if (!mp3 && !ogg && !flac) {
        logError(QStringLiteral("Could not save '%1': files ending in '%2' cannot be written.").arg(target, suffix));
        return false;
    }
    if (!currentSoundEntry() || !targetWritable(target, m_saveProblem))
        return false;
    if (!record || !record->store || !record->store->ensureCacheNames(*record)) {
        logError(QStringLiteral("Could not save '%1': no cache copy can be made.").arg(target));
        return false;
    }

    // The WAV copy in the cache that the encoders read, and that the session goes on working on.
    const int previous = m_sourceFileNumber;
    const std::wstring copyPath = record->uncompressedPath().toStdWString();
    int chosen = -1;
    SoundFileEntry& source = findEntry(previous);
    if (source.file.isOpen() && IO::isSamePath(source.path, copyPath)) {
        chosen = previous;
        if (!source.openForWriting()) {
            if (source.converted)
                source.ownsFile = true;
            chosen = createFileAt(record->newUncompressedPath().toStdWString(), true);
        }
    } else {
        if (QFileInfo::exists(QString::fromStdWString(copyPath)))
            IO::removeFile(copyPath);
        chosen = createFileAt(copyPath, true);
    }
    if (chosen < 0)
        return false;
    errno = 0;
    if (!m_dataManager.consolidate(chosen, progress)) {
        const int error = errno;
        logError(QStringLiteral("Could not write the sound of '%1'.").arg(target));
        m_saveProblem = writeProblem(target, entryFor(chosen).path, entryFor(chosen).file, error);
        if (chosen != previous)
            discardFile(chosen);
        return false;
    }
    m_sourceFileNumber = chosen;
    SoundFileEntry& copy = entryFor(chosen);
    copy.isSourceFile = true;
    copy.converted = true;
    copy.ownsFile = false;
    onSaveSoundMoved();
    if (chosen != previous && findEntry(previous).file.isOpen() && m_dataManager.releaseFile(previous))
        eraseFiles(previous, false);
    if (!settingsXml.empty() && !copy.file.setCommentString(settingsXml))
        logError("Failed to write metadata to output file");
    if (!copy.file.updateHeaderAndSync()) {
        logErrorWithReason(L"Could not write the header of", copy.path.c_str(), copy.file.errorText().c_str());
        m_saveProblem = writeProblem(target, copy.path, copy.file);
        return false;
    }

    const QString temp = fileBeside(target, m_saveProblem);
    if (temp.isEmpty())
        return false;
    SaveRow unfinished(this, onSaveFileCreated(temp.toStdWString()));
    SoundFileReader reader(copy.file);
    const int64_t frames = m_dataManager.main.endFrame;
    bool ok = mp3 ? encodeMp3(temp, reader, frames, m_encoderSettings.mp3PresetMode, progress)
                  : encodeWithSoundFileLibrary(temp, reader, frames, ogg, ogg ? m_encoderSettings.oggQuality : 0.0,
                                               progress, settingsXml);
    // The copy's handle goes on serving reads from where the encoder left it.
    reader.rewind();
    if (ok && !mp3 && !settingsXml.empty())
        ok = writeAndCheckSettings(temp, target, settingsXml, false);
    if (ok)
        ok = replaceTarget(temp, target, m_saveProblem);
    if (!ok) {
        logError(QStringLiteral("Could not save '%1'; the file was left as it was.").arg(target));
        IO::removeFile(temp);
        return false;
    }
    record->registerUncompressed(true);
    logPrintf(LogMessage, "Saved %s", target.toUtf8().constData());
    return true;
}
