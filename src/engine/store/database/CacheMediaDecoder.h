// Lets the file manager decode sound files it cannot open directly through a session's cache
// record: the copy is made once in the cache folder and reused while the source is unchanged.
// GUI thread.
#pragma once

#include "engine/store/storage/FileManager.h"

class CacheFileRecord;
class CacheFileStore;

class CacheMediaDecoder : public MediaDecoder
{
public:
    // Both are owned by the caller (the engine's store, the session's record) and outlive this.
    CacheMediaDecoder(CacheFileStore& store, CacheFileRecord& record);

    bool prepareUncompressed(const QString& path, WaveViewLoadListener* progress, bool wantSettings,
                             Result& result) override;

private:
    CacheFileStore& m_store;
    CacheFileRecord& m_record;
};
