// Rebuilding a session's sound from the files a crashed run left behind.
#include "Engine/storage/FileManager.h"

#include "foundation/Log.h"

#include <QString>

#include <algorithm>
#include <mutex>

bool FileManager::restore(const std::wstring& path, const std::vector<RestoreFile>& files, int loadedFile, int recordFile,
                          int recordedFrames, bool& modified)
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
    if (m_dataManager.isEmpty() && !files.empty()) {
        recordFile = files.front().number;
        recordedFrames = fileFrameCount(recordFile);
        m_dataManager.resetToFile(recordFile, recordedFrames);
        if (recordedFrames > 0)
            modified = true;
    }
    m_recordFileNumber = recordFile;
    const int extra = fileFrameCount(recordFile) - recordedFrames;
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
