/*
 * Decodes a sound file through one reused cache record. The record is pointed at the requested
 * path only when it holds a different one; the store then prepares the uncompressed copy, and the
 * result is filled from the record and the store's output values.
 */
#include "engine/store/database/CacheMediaDecoder.h"

#include "engine/store/database/CacheFileStore.h"
#include "foundation/IO.h"

CacheMediaDecoder::CacheMediaDecoder(CacheFileStore& store, CacheFileRecord& record)
    : m_store(store)
    , m_record(record)
{
}

bool CacheMediaDecoder::prepareUncompressed(const QString& path, WaveViewLoadListener* progress, bool wantSettings,
                                            Result& result)
{
    // Comparing absolute native paths lets two spellings of one file keep the record instead of
    // resetting it.
    if (m_record.path.isEmpty() || IO::absoluteNativePath(m_record.path) != IO::absoluteNativePath(path)) {
        m_record.store = &m_store;
        if (!m_record.db)
            m_record.db = m_store.database();
        m_record.reset(path);
        m_record.ensureNames();
    }
    std::string comment;
    double duration = 0.0;
    bool hasVideo = false;
    int width = 0;
    int height = 0;
    // Result is written after success only.
    if (!m_store.prepareUncompressed(m_record, progress, &hasVideo, &width, &height, wantSettings ? &comment : nullptr,
                                     &duration))
        return false;
    result.uncompressedPath = m_record.uncompressedPath();
    result.hasVideo = hasVideo;
    result.videoWidth = width;
    result.videoHeight = height;
    result.durationSeconds = duration;
    result.bitsPerSample = m_record.decodedBitDepth;
    result.settingsXml = comment;
    return true;
}
