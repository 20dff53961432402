// An object that owns one cache file of a recording (kind 1 waveform summary ".pf.bin", kind 2
// pitch track ".pc.bin"); the cache-file store loads, builds and saves it through this interface,
// and keeps the record of the file (its name and validity) by the kind. GUI thread.
#pragma once

#include <QString>

#include <cstdint>

class WaveViewLoadListener;

class CacheGeneratorBase
{
public:
    virtual int kind() const = 0;
    virtual ~CacheGeneratorBase() = default;
    // Builds the data; *deferred is set when the result is produced in the background.
    // False on failure or cancel.
    virtual bool generate(bool* deferred, WaveViewLoadListener* progress) = 0;
    virtual bool loadCache(const QString& path) = 0;
    virtual void saveCache(const QString& path) = 0;
};

// Whether count elements of elementBytes each fit into the bytes left in a cache file; readers
// check every count they read before they allocate for it.
inline bool cacheCountFits(std::int64_t count, std::int64_t elementBytes, std::int64_t bytesLeft)
{
    return count >= 0 && elementBytes > 0 && bytesLeft >= 0 && count <= bytesLeft / elementBytes;
}
