// Rebuilding a session's sound from the files a crashed run left behind.
#include "engine/store/storage/FileManager.h"

#include "foundation/Log.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace FileManagerRestoreDetail {
// The record of a crashed session may be damaged or stale: each piece is cut to the frames its
// file holds, pieces that take none (an unknown file, a place before the file's start or past its
// end, an empty or out-of-order piece) are dropped, and the rest close up. fileFrames(n) answers
// the frames of file n (0 when it is not open). True when the list was changed.
template <class FileFrames>
bool fitBlocksToFiles(BlockList& list, FileFrames&& fileFrames)
{
    BlockList fitted;
    std::int64_t position = 0;
    for (size_t i = 0; i < list.blocks.size(); ++i) {
        const DataBlock& block = list.blocks[i];
        const std::int64_t first = static_cast<std::int64_t>(block.start) + block.offst;
        const std::int64_t available = static_cast<std::int64_t>(fileFrames(block.filen)) - first;
        const std::int64_t length = std::min({static_cast<std::int64_t>(list.blockEnd(i)) - block.start, available,
                                              static_cast<std::int64_t>(INT32_MAX) - position});
        if (first < 0 || length <= 0)
            continue;
        fitted.blocks.push_back(
            {static_cast<std::int32_t>(position), block.filen, static_cast<std::int32_t>(first - position)});
        position += length;
    }
    fitted.endFrame = static_cast<std::int32_t>(position);
    if (fitted == list)
        return false;
    list = std::move(fitted);
    return true;
}
} // namespace FileManagerRestoreDetail

bool FileManager::restore(const std::wstring& path, const std::vector<RestoreFile>& files, int loadedFile, int recordFile,
                          int recordedFrames, bool listStored, bool& modified)
{
    std::lock_guard<std::recursive_mutex> lock(m_fileLock);
    closeAllEntries();
    int largest = -1;
    for (const RestoreFile& listed : files) {
        // A recording that went on after its header was last written (the system died, not only
        // the program) gets header sizes for every whole frame it holds.
        if (listed.isTemp)
            extendRecordingToFileLength(QString::fromStdWString(listed.path));
        SoundFileEntry& entry = entryFor(listed.number);
        entry.reset();
        entry.ownsFile = listed.isTemp;
        entry.isSourceFile = true;
        entry.converted = false;
        entry.file.clearInfo();
        if (!entry.file.open(listed.path, SoundFile::ReadMode)) {
            logErrorWithReason(L"Could not open file for reading:", listed.path.c_str(), entry.file.errorText().c_str());
            // None of the files is ours to delete: the records keep them for another attempt.
            keepFilesOnDisk();
            return false;
        }
        entry.file.command(SFC_SET_CLIPPING, nullptr, SF_TRUE);
        entry.path = listed.path;
        if (entry.listener)
            entry.listener->onFilePairOpened(entry);
        logPrintf(LogMessage, "Restoring file %s with size %d.", QString::fromStdWString(listed.path).toUtf8().constData(),
                  static_cast<int>(entry.frameCount()));
        largest = std::max(largest, listed.number);
    }
    m_path = path;
    m_sourceFileNumber = loadedFile;
    // A document emptied by the user is stored as an empty list; only a record without any list
    // (a recording whose record was never written) falls back to its first file.
    const bool storedEmpty = listStored && m_dataManager.isEmpty();
    if (!m_dataManager.isEmpty()) {
        const std::int32_t recordEnd = m_dataManager.main.endFrame;
        if (FileManagerRestoreDetail::fitBlocksToFiles(m_dataManager.main, [&](int n) { return fileFrameCount(n); })) {
            logPrintf(LogWarning, "The restored edit list did not fit its files: %i frames after fitting it to them "
                                  "(the record said %i).",
                      static_cast<int>(m_dataManager.main.endFrame), static_cast<int>(recordEnd));
        }
    }
    if (m_dataManager.isEmpty() && !storedEmpty && !files.empty()) {
        recordFile = files.front().number;
        recordedFrames = fileFrameCount(recordFile);
        m_dataManager.resetToFile(recordFile, recordedFrames);
        if (recordedFrames > 0)
            modified = true;
    }
    m_recordFileNumber = recordFile;
    const int extra = fileFrameCount(recordFile) - std::max(recordedFrames, 0);
    if (extra > 0) {
        m_dataManager.appendRecorded(recordFile, extra);
        modified = true;
    }
    m_nextFileNumber = std::max(2, largest + 1);
    entryFor(m_sourceFileNumber);
    if (SoundFileEntry* current = currentSoundEntry())
        m_channels = current->file.channels();
    formatFromOpenFile();
    setChannelFormat(m_audioFormat.channelCount == 2 ? ChannelFormat::Stereo : ChannelFormat::Mono);
    selectWritePolicy();
    m_loaded = true;
    m_headerWritable = false;
    return true;
}

void FileManager::keepFilesOnDisk()
{
    std::lock_guard<std::recursive_mutex> lock(m_fileLock);
    for (auto& [number, entry] : m_files)
        entry->ownsFile = false;
}
