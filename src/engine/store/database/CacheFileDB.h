// The database side of the cache-file store: what CacheFileStore and CacheFileRecord need of the
// marker database. Implemented by MarkerDB. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <set>

class CacheFileRecord;

class CacheFileDB
{
public:
    virtual ~CacheFileDB() = default;
    virtual bool isOpen() const = 0;
    // Fills the record's file id, validity and cache names; true when the file was known already.
    virtual bool getCacheFiles(CacheFileRecord& record) = 0;
    // kind 0 uncompressed copy, 1 waveform summary, 2 pitch track.
    virtual bool setCacheFileName(std::int64_t fileId, const QString& name, int kind) = 0;
    // Stores the file's current size and time when they changed; true when the file exists.
    virtual bool refreshFileStamp(std::int64_t fileId) = 0;
    virtual bool getMostRecentFiles(unsigned count, std::set<std::int64_t>& ids) = 0;
    virtual bool updateCacheFileSize(std::int64_t fileId, int kind, std::int64_t size) = 0;
    virtual bool clearCacheFilesTable() = 0;
};
