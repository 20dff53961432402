// The file operations the edit list needs, on file numbers. The file manager implements them on
// its numbered sound files; CountTransferFileManager simulates them so that consolidation can
// first run as a dry run and know the total for its progress display.
#pragma once

#include "engine/signal/dsp/FrameRange.h"

#include <cstdint>
#include <map>
#include <vector>

class WaveViewLoadListener;

// Progress of the copies of one consolidation.
class TransferProgress {
public:
    TransferProgress(WaveViewLoadListener* listener, int total);
    // The listener's message becomes "Writing file contents to disk".
    void begin();
    // k more frames were copied; reports done x 100 / total per cent and passes on the
    // listener's answer (false would mean cancel; consolidation does not stop for it).
    bool add(int k);

    int done() const { return m_done; }
    int total() const { return m_total; }

private:
    WaveViewLoadListener* m_listener;
    int m_done = 0;
    int m_total = 0;
};

class FileManagerBase {
public:
    virtual ~FileManagerBase() = default;

    // Cuts the gaps (ascending, current coordinates of the file) out of a temporary file, moving
    // later frames down. references are the file ranges still referenced (sorted); informative.
    // False when the file could not be rewritten.
    virtual bool removeGaps(int file, const std::vector<FrameRange>& gaps, const std::vector<FrameRange>& references) = 0;
    // A new empty temporary file; its number (0 when no file could be made: nothing to take
    // the format from).
    virtual int createTempFile() = 0;
    virtual int recordFileNumber() = 0;
    // Copies count frames; answers the frames copied, which is below count when a read or write
    // fell short (a full disk): callers treat that as a failure.
    virtual int copyFrames(int srcFile, int srcFrame, int dstFile, int dstFrame, int count, TransferProgress* progress) = 0;
    virtual void markSourceFile(int file) = 0;
    virtual bool isSourceFile(int file) = 0;
    virtual int frameCount(int file) = 0;
    // Truncates or extends the file; false when the library refused.
    virtual bool setLength(int file, int frames) = 0;
    // Every file number with its frame count, and the number the next new file gets.
    virtual bool fileSizes(std::map<int, int>& sizes, int& nextFileNumber) = 0;
    // A new empty file of file's format in file's folder, to be renamed over it; its number, or
    // -1 when it could not be made.
    virtual int createSiblingFile(int file) = 0;
    // Flushes the sibling and renames it over file, whose number then reads the sibling's
    // frames; the sibling's number is gone. False (file untouched) when that failed.
    virtual bool replaceWithSibling(int file, int sibling) = 0;
    // Closes the file and deletes it from disk; its number is gone.
    virtual void discardFile(int file) = 0;
};

// Answers the file operations without touching files: keeps simulated file sizes and counts the
// frames that would be copied.
class CountTransferFileManager : public FileManagerBase {
public:
    // Sizes and the next number come from the real file manager's fileSizes when one is given.
    explicit CountTransferFileManager(FileManagerBase* real = nullptr);

    bool removeGaps(int file, const std::vector<FrameRange>& gaps, const std::vector<FrameRange>& references) override;
    int createTempFile() override;
    int recordFileNumber() override { return -1; }
    int copyFrames(int srcFile, int srcFrame, int dstFile, int dstFrame, int count, TransferProgress* progress) override;
    void markSourceFile(int) override {}
    bool isSourceFile(int) override { return false; }
    int frameCount(int file) override;
    bool setLength(int file, int frames) override;
    bool fileSizes(std::map<int, int>&, int&) override { return false; }
    int createSiblingFile(int) override { return createTempFile(); }
    bool replaceWithSibling(int file, int sibling) override;
    void discardFile(int file) override { m_sizes.erase(file); }

    int total() const { return m_total; }
    int nextFileNumber() const { return m_nextFileNumber; }
    const std::map<int, int>& sizes() const { return m_sizes; }

private:
    int m_total = 0;
    int m_nextFileNumber = 0;
    std::map<int, int> m_sizes;
};
