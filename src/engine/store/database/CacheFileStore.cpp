// The cache-file store and records: folder, names, validation against the database, loading,
// building, saving and pruning of cache files.
#include "engine/store/database/CacheFileStore.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/CacheFileDB.h"
#include "engine/signal/dsp/CacheGeneratorBase.h"
#include "foundation/IO.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace cachestore_detail {

// Both names end in a slash, so that folder and file names can be joined by plain concatenation.
const char* const kCacheFolderName = "kelmar-qmwp-Cache/";
const char* const kDownloadFolderName = "temp/";

// A WAV (or RF64) header: "RIFF"/"RF64", length, "WAVE".
bool hasWaveHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    // All 12 bytes are needed, so a shorter file fails. The length field in bytes 4 to 7 is not
    // compared.
    return head.size() == 12 && (head.startsWith("RIFF") || head.startsWith("RF64")) && head.mid(8, 4) == "WAVE";
}

// A real folder (not a link) owned by this user; what we delete in must be one.
bool isOwnFolder(const QString& folder)
{
    struct stat st {};
    // cleanPath drops the trailing slash that cacheFolder carries. With the slash, lstat would
    // follow a link to a folder instead of reporting the link itself.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace cachestore_detail

// prune recognises cache files by these endings. A new ending must also go into its pattern, or
// prune deletes such files as unknown.
const char* CacheFileStore::kindEnding(int kind)
{
    switch (kind) {
    case CacheKindUncompressed:
        return ".wav";
    case CacheKindPeak:
        return ".pf.bin";
    case CacheKindPitch:
        return ".pc.bin";
    default:
        return "";
    }
}

CacheFileStore::CacheFileStore(CacheFileDB* db, std::function<int()> cachedFileCount)
    : m_db(db)
    , m_cachedFileCount(std::move(cachedFileCount))
{
}

int CacheFileStore::cachedFileCount() const
{
    return m_cachedFileCount ? m_cachedFileCount() : kDefaultCachedFiles;
}

void CacheFileStore::setBaseFolder(const QString& folder)
{
    // Records hold bare file names, so after this call their paths point into the new folder;
    // files in the old one are not moved.
    m_baseFolder = folder;
    m_cacheFolder.clear();
    cacheFolder();
}

QString CacheFileStore::cacheFolder() const
{
    // Computed on first use and then kept, which is why setBaseFolder has to clear it.
    if (m_cacheFolder.isEmpty()) {
        const QString base = m_baseFolder.isEmpty() ? IO::tempFolderPath() : m_baseFolder;
        m_cacheFolder = IO::withTrailingSeparator(base) + QLatin1String(cachestore_detail::kCacheFolderName);
    }
    return m_cacheFolder;
}

QString CacheFileStore::downloadFolder() const
{
    return cacheFolder() + QLatin1String(cachestore_detail::kDownloadFolderName);
}

bool CacheFileStore::makePrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QString clean = QDir::cleanPath(folder);
    const QByteArray native = QFile::encodeName(clean);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        // Only a real folder of our own is used: a link or someone else's folder could redirect
        // what we write and delete there.
        if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
            logPrintf(LogError, "Cache folder '%s' is not a private folder of this user; it is not used.",
                      native.constData());
            return false;
        }
        // A folder of our own that is open to others is narrowed: mode 0755 has 055 left under the
        // mask and becomes 0700.
        if ((st.st_mode & 077) != 0)
            ::chmod(native.constData(), 0700);
        return true;
    }
    // Missing parents get the default permissions; only the last folder is created with 0700.
    const QString parent = QFileInfo(clean).path();
    if (!QDir().mkpath(parent))
        return false;
    // EEXIST is accepted because another process may have created the folder since the first
    // lstat. The check below then decides whether what is there now may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        logPrintf(LogError, "Could not create folder '%s': %s", native.constData(), std::strerror(errno));
        return false;
    }
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode) &&
           st.st_uid == ::getuid();
}

void CacheFileStore::makeCacheFileName(CacheFileRecord& record, QString& name, int kind)
{
    const QString folder = cacheFolder();
    if (!makePrivateFolder(folder)) {
        // No cache without a private folder: nothing is written where others could redirect it.
        name.clear();
        return;
    }
    // The file id goes just before the ending, where prune looks for it: "talk.mp3" with id 12
    // gives the template "talk.XXXXXX.12.wav" for the uncompressed copy. Ids below 1 are written
    // as 0.
    QString templ = folder + QFileInfo(record.path).completeBaseName() + QStringLiteral(".XXXXXX");
    templ += record.fileId >= 1 ? QStringLiteral(".") + QString::number(record.fileId) : QStringLiteral(".0");
    templ += QLatin1String(kindEnding(kind));
    QString bare;
    const QString made = IO::tempFileName(templ, &bare);
    // Only the name is wanted now; the file is written later under it.
    if (!made.isEmpty())
        QFile::remove(made);
    name = bare;
    // A record the database has not numbered yet (fileId -1) keeps its name in memory only.
    if (record.db && record.fileId >= 0)
        record.db->setCacheFileName(record.fileId, name, kind);
}

bool CacheFileStore::ensureCacheNames(CacheFileRecord& record)
{
    // The lookup comes first so that names from an earlier run are reused; the loop then makes
    // only those still empty.
    if (record.db)
        record.db->getCacheFiles(record);
    for (int kind = CacheKindUncompressed; kind <= CacheKindPitch; ++kind) {
        QString& name = record.nameOfKind(kind);
        if (name.isEmpty())
            makeCacheFileName(record, name, kind);
    }
    return !record.uncompressedName.isEmpty();
}

// Tries the cheap way first: a valid cache file is loaded. If there is none, or loading fails, the
// generator computes the data and the result is saved under the same name for next time.
bool CacheFileStore::loadOrBuild(CacheFileRecord& record, CacheGeneratorBase& generator,
                                 WaveViewLoadListener* progress)
{
    const int kind = generator.kind();
    bool usable = record.isKindValid(kind);
    if (!usable) {
        if (!record.store || record.path.isEmpty())
            return false;
        ensureCacheNames(record);
        // Asked again because the lookup in ensureCacheNames may have found a usable file from an
        // earlier run.
        usable = record.isKindValid(kind);
    }
    // Must follow the lookup, which fills in the file id used here.
    if (record.db)
        record.db->refreshFileStamp(record.fileId);
    const QString path = record.pathOfKind(kind);
    if (usable && generator.loadCache(path))
        return true;
    bool deferred = false;
    if (!generator.generate(&deferred, progress))
        return false;
    // With deferred generation nothing is saved here, yet the call counts as a success.
    if (deferred) {
        record.valid = true;
        return true;
    }
    // A cancelled run may have left incomplete data, so it is neither saved nor reported as
    // present.
    if (progress && progress->isCancelled())
        return false;
    record.saveCacheFile(generator, path);
    record.valid = true;
    return true;
}

// Saves data the generator already holds, without loading or generating. Unlike loadOrBuild it
// does not set the record's valid flag.
void CacheFileStore::saveCache(CacheFileRecord& record, CacheGeneratorBase& generator)
{
    if (!record.store || record.path.isEmpty())
        return;
    ensureCacheNames(record);
    record.saveCacheFile(generator, record.pathOfKind(generator.kind()));
}

void CacheFileStore::deleteFile(const QString& file)
{
    QFile f(file);
    // isFile follows links, so a dangling link needs the second test. For a link, remove deletes
    // the link and not its target; real folders are left alone.
    if (!QFileInfo(file).isFile() && !QFileInfo(file).isSymLink())
        return;
    if (f.remove())
        logMessage(QStringLiteral("Deleted file '%1'.").arg(file));
    else
        logError(QStringLiteral("Failed to delete file '%1' - %2.").arg(file, f.errorString()));
}

void CacheFileStore::prune(bool removeAll)
{
    logMessage("prune cache");
    const QString folder = cacheFolder();
    if (!cachestore_detail::isOwnFolder(folder))
        return;
    // This also removes the download folder inside. The selective path below lists files only and
    // leaves subfolders untouched.
    if (removeAll) {
        IO::removeFolderRecursively(folder);
        return;
    }
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (files.isEmpty() || !m_db)
        return;
    std::set<std::int64_t> recent;
    const int count = cachedFileCount();
    // Stopping here matters: with an empty set of recent ids the loop below would delete every
    // file. The test for count also keeps a negative value from turning into a huge unsigned one.
    if (count <= 0 || !m_db->getMostRecentFiles(static_cast<unsigned>(count), recent))
        return;
    // From "talk.a1B2c3.12.pf.bin" this captures 12, and the file stays if 12 is among the recent
    // ids. Names that do not match, or whose number overflows, are deleted.
    static const QRegularExpression idPattern(QStringLiteral("(\\d++)\\.(wav|pf\\.bin|pc\\.bin)$"));
    for (const QFileInfo& info : files) {
        const QRegularExpressionMatch match = idPattern.match(info.fileName());
        bool keep = false;
        if (match.hasMatch()) {
            bool ok = false;
            const qlonglong id = match.captured(1).toLongLong(&ok);
            keep = ok && recent.count(id) > 0;
        }
        if (!keep)
            deleteFile(info.filePath());
    }
}

bool CacheFileStore::clearAll()
{
    const QString folder = cacheFolder();
    // A folder that does not exist counts as removed. With a database, the answer comes from
    // clearing its table instead.
    const bool removed = !QFileInfo::exists(folder) ||
                         (cachestore_detail::isOwnFolder(folder) && IO::removeFolderRecursively(folder));
    if (m_db)
        return m_db->clearCacheFilesTable();
    return removed;
}

// ---- CacheFileRecord ---------------------------------------------------------------------------

CacheFileRecord::CacheFileRecord(const QString& p, CacheFileStore* s, CacheFileDB* d)
    : path(p)
    , store(s)
    , db(d)
{
}

CacheFileRecord::CacheFileRecord(const std::wstring& p, CacheFileStore* s, CacheFileDB* d)
    : CacheFileRecord(QString::fromStdWString(p), s, d)
{
}

// Only store and db survive. Everything else returns to its default, including the id (-1), the
// names and the tolerant and trustExisting flags.
void CacheFileRecord::reset(const QString& newPath)
{
    *this = CacheFileRecord(newPath, store, db);
}

bool CacheFileRecord::ensureNames()
{
    if (!store || path.isEmpty())
        return false;
    // The names may still be empty afterwards, for instance when the cache folder was refused;
    // true only says that the lookup was made.
    store->ensureCacheNames(*this);
    return true;
}

// Any kind other than uncompressed or peak selects the pitch name. The reference lets
// makeCacheFileName write straight into the record.
QString& CacheFileRecord::nameOfKind(int kind)
{
    return kind == CacheKindUncompressed ? uncompressedName : (kind == CacheKindPeak ? peakName : pitchName);
}

const QString& CacheFileRecord::nameOfKind(int kind) const
{
    return kind == CacheKindUncompressed ? uncompressedName : (kind == CacheKindPeak ? peakName : pitchName);
}

void CacheFileRecord::setKindOk(int kind, bool ok)
{
    (kind == CacheKindUncompressed ? uncompressedOk : (kind == CacheKindPeak ? peakOk : pitchOk)) = ok;
}

bool CacheFileRecord::kindOk(int kind) const
{
    return kind == CacheKindUncompressed ? uncompressedOk : (kind == CacheKindPeak ? peakOk : pitchOk);
}

QString CacheFileRecord::pathOfKind(int kind) const
{
    // With an empty name this is the cache folder itself, so isKindValid tests the name before it
    // looks at the path.
    return store ? store->cacheFolder() + nameOfKind(kind) : QString();
}

QString CacheFileRecord::uncompressedPath() const
{
    return pathOfKind(CacheKindUncompressed);
}

QString CacheFileRecord::peakPath() const
{
    return pathOfKind(CacheKindPeak);
}

QString CacheFileRecord::pitchPath() const
{
    return pathOfKind(CacheKindPitch);
}

// The flags alone are not enough, since the file can disappear after it was checked; the disk is
// therefore asked on each call, after the cheaper tests.
bool CacheFileRecord::isKindValid(int kind) const
{
    return fileId >= 0 && valid && kindOk(kind) && !nameOfKind(kind).isEmpty() && QFileInfo(pathOfKind(kind)).isFile();
}

bool CacheFileRecord::isUncompressedValid() const
{
    return isKindValid(CacheKindUncompressed);
}

bool CacheFileRecord::isPeakValid() const
{
    return isKindValid(CacheKindPeak);
}

bool CacheFileRecord::isPitchValid() const
{
    return isKindValid(CacheKindPitch);
}

QString CacheFileRecord::newUncompressedPath()
{
    if (!store)
        return QString();
    // Replaces the name even when one is set, and the database entry with it.
    store->makeCacheFileName(*this, uncompressedName, CacheKindUncompressed);
    return uncompressedPath();
}

void CacheFileRecord::saveCacheFile(CacheGeneratorBase& generator, const QString& target)
{
    CacheFileStore::makePrivateFolder(QFileInfo(target).path());
    generator.saveCache(target);
    const QFileInfo info(target);
    // A target that is missing or empty counts as size 0, which marks the kind as not usable, so a
    // later loadOrBuild generates it again.
    const std::int64_t size = info.isFile() ? info.size() : 0;
    if (db && db->isOpen())
        db->updateCacheFileSize(fileId, generator.kind(), size);
    setKindOk(generator.kind(), size > 0);
}

// Has to run before the set...File calls: they compare sizes according to valid, and clearNames
// would wipe what they stored.
void CacheFileRecord::setFileId(std::int64_t id, bool isValid)
{
    fileId = id;
    valid = isValid;
    clearNames();
}

void CacheFileRecord::clearNames()
{
    uncompressedName.clear();
    peakName.clear();
    pitchName.clear();
    uncompressedOk = peakOk = pitchOk = false;
}

// Takes over a name from the database and decides whether the file behind it may be used. A file
// that is rejected is deleted at once, while its name stays in the record for the next save.
void CacheFileRecord::setKindFile(int kind, const QString& name, std::int64_t storedSize)
{
    nameOfKind(kind) = name;
    setKindOk(kind, false);
    if (name.isEmpty() || !store)
        return;
    const QString file = pathOfKind(kind);
    const QFileInfo info(file);
    if (!info.isFile())
        return;
    const std::int64_t size = info.size();
    bool ok = false;
    // Take a file of 5000 bytes. A stored size of 5000 is accepted when the record is valid. A
    // tolerant record also accepts a stored 0, meaning no size was noted yet, but a stored 4000
    // only with trustExisting.
    if (valid && storedSize == size)
        ok = true;
    else if (!tolerant)
        ok = false;
    else if (storedSize == 0 && size > 0)
        ok = true;
    else if (trustExisting)
        ok = true;
    // An uncompressed copy must at least look like a WAV file.
    if (ok && kind == CacheKindUncompressed && !cachestore_detail::hasWaveHeader(file))
        ok = false;
    if (ok)
        setKindOk(kind, true);
    else
        store->deleteFile(file);
}

void CacheFileRecord::setUncompressedFile(const QString& name, std::int64_t storedSize)
{
    setKindFile(CacheKindUncompressed, name, storedSize);
}

void CacheFileRecord::setPeakFile(const QString& name, std::int64_t storedSize)
{
    setKindFile(CacheKindPeak, name, storedSize);
}

void CacheFileRecord::setPitchFile(const QString& name, std::int64_t storedSize)
{
    setKindFile(CacheKindPitch, name, storedSize);
}

bool CacheFileRecord::registerUncompressed(bool trust)
{
    if (!store || !db || !QFileInfo(path).exists())
        return false;
    // The lookup goes into a separate record because it may replace names, and uncompressedName is
    // still needed below. The flags must be set before it, as setKindFile reads them while the
    // names are filled in.
    CacheFileRecord fresh(path, store, db);
    fresh.tolerant = true;
    fresh.trustExisting = trust;
    db->getCacheFiles(fresh);
    fileId = fresh.fileId;
    // A name the database already holds is left as it is; ours is entered only when there is none.
    if (fresh.uncompressedName.isEmpty())
        db->setCacheFileName(fileId, uncompressedName, CacheKindUncompressed);
    if (!fresh.valid)
        db->refreshFileStamp(fileId);
    valid = true;
    if (trust) {
        // The size is measured now and stored, so that the comparison in setKindFile succeeds on a
        // later lookup. A missing or empty copy stores 0 and is marked not usable.
        const QFileInfo info(uncompressedPath());
        const std::int64_t size = info.isFile() ? info.size() : 0;
        uncompressedOk = size > 0;
        db->updateCacheFileSize(fileId, CacheKindUncompressed, size);
    }
    return true;
}
