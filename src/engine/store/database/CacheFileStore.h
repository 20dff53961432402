// Cache files of recordings: uncompressed copies of imported sound, waveform summaries and pitch
// tracks, kept in one private cache folder and listed in the marker database so that a later
// run finds them again. CacheFileStore (one per engine) owns the folder and the naming;
// CacheFileRecord (one per file session) holds one file's cache names and their state.
// GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class CacheFileDB;
class CacheFileRecord;
class CacheGeneratorBase;
class MediaConverter;
class WaveViewLoadListener;

enum CacheFileKind : int
{
    CacheKindUncompressed = 0,
    CacheKindPeak = 1,
    CacheKindPitch = 2,
};

class CacheFileStore
{
public:
    static constexpr int kDefaultCachedFiles = 25;
    static const char* kindEnding(int kind);

    // cachedFileCount answers the option "numCachedConvertedFiles" (25 when empty).
    explicit CacheFileStore(CacheFileDB* db = nullptr, std::function<int()> cachedFileCount = {});

    void setDatabase(CacheFileDB* db) { m_db = db; }
    CacheFileDB* database() const { return m_db; }
    void setMediaConverter(MediaConverter* converter) { m_converter = converter; }
    MediaConverter* mediaConverter() const { return m_converter; }

    // The folder the cache folder lives in (the recording temporary folder; empty: the private
    // per-user temporary folder).
    void setBaseFolder(const QString& folder);
    QString baseFolder() const { return m_baseFolder; }
    // Base folder + "kelmar-qmwp-Cache/".
    QString cacheFolder() const;
    // Cache folder + "temp/".
    QString downloadFolder() const;

    // A new unique name for one kind, stored in name and in the database.
    void makeCacheFileName(CacheFileRecord& record, QString& name, int kind);
    // True when the record has an uncompressed name afterwards.
    bool ensureCacheNames(CacheFileRecord& record);
    // Loads the generator's cache file, or builds it and saves it. True when the data is there.
    bool loadOrBuild(CacheFileRecord& record, CacheGeneratorBase& generator, WaveViewLoadListener* progress);
    void saveCache(CacheFileRecord& record, CacheGeneratorBase& generator);
    void deleteFile(const QString& file);
    // At shutdown: keeps the cache files of the most recently used files (all go with removeAll).
    void prune(bool removeAll);
    bool clearAll();

    // ---- Uncompressed copies of imported sound files

    // True when the record's uncompressed copy is ready to be opened (made now or reused).
    bool prepareUncompressed(CacheFileRecord& record, WaveViewLoadListener* progress, bool* hasVideo, int* width,
                             int* height, std::string* comment, double* duration);
    bool decodeToCache(CacheFileRecord& record, WaveViewLoadListener* progress, std::string* comment,
                       const QString& target, double duration);
    bool decodeWithSoundFileLibrary(const QString& source, const QString& target, WaveViewLoadListener* progress,
                                    std::string* comment, int* bits);

    // Creates a folder (with missing parents) private to the user.
    static bool makePrivateFolder(const QString& folder);

private:
    int cachedFileCount() const;

    CacheFileDB* m_db = nullptr;
    std::function<int()> m_cachedFileCount;
    MediaConverter* m_converter = nullptr;
    QString m_baseFolder;
    mutable QString m_cacheFolder;
};

class CacheFileRecord
{
public:
    CacheFileRecord(const QString& path = QString(), CacheFileStore* store = nullptr, CacheFileDB* db = nullptr);
    CacheFileRecord(const std::wstring& path, CacheFileStore* store, CacheFileDB* db);

    void reset(const QString& path);
    bool ensureNames();

    QString uncompressedPath() const;
    QString peakPath() const;
    QString pitchPath() const;
    QString pathOfKind(int kind) const;
    bool isUncompressedValid() const;
    bool isPeakValid() const;
    bool isPitchValid() const;
    bool isKindValid(int kind) const;
    QString newUncompressedPath();
    void saveCacheFile(CacheGeneratorBase& generator, const QString& path);
    // After the file manager wrote a WAV copy while saving in a compressed format.
    bool registerUncompressed(bool trustExisting);

    // Filled by the database.
    void setFileId(std::int64_t id, bool isValid);
    void setUncompressedFile(const QString& name, std::int64_t storedSize);
    void setPeakFile(const QString& name, std::int64_t storedSize);
    void setPitchFile(const QString& name, std::int64_t storedSize);
    void clearNames();

    void setKindOk(int kind, bool ok);
    bool kindOk(int kind) const;
    QString& nameOfKind(int kind);
    const QString& nameOfKind(int kind) const;

    QString path;
    std::int64_t fileId = -1;
    // The database entered the file when its names were looked up (it did not know it before).
    bool enteredNow = false;
    bool valid = false;
    bool tolerant = false;
    bool trustExisting = false;
    QString uncompressedName;
    QString peakName;
    QString pitchName;
    std::int32_t decodedBitDepth = 0;
    bool uncompressedOk = false;
    bool peakOk = false;
    bool pitchOk = false;
    CacheFileStore* store = nullptr;
    CacheFileDB* db = nullptr;

private:
    void setKindFile(int kind, const QString& name, std::int64_t storedSize);
};
