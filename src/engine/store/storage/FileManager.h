// The sound of one file session: a numbered set of sound files on disk (the file the user
// opened, the temporary file recordings append to, further temporary files that editing makes),
// the edit list that assembles the session's sound from pieces of them, the format of the data
// and the eight sample-format policies through which samples are written and read.
//
// Every access to files, entries, the edit list, the format or the policies happens under the
// recursive file lock, because the GUI thread (recording tick, editing commands, views), the
// players' pull and the analysis threads reach the same files; playback reads take it too, so
// they belong on a read-ahead thread, not on the audio callback. Lock order: the file lock is
// taken after a player mutex, never before one; between two file managers, source before target.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/storage/DataManager.h"
#include "engine/store/storage/FileManagerBase.h"
#include "engine/store/storage/ScratchBuffer.h"
#include "engine/store/storage/SoundFile.h"
#include "foundation/Log.h"

#include <mutex>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class RecordingInputOptions;
class FileManagerPolicy;
class SoundFileEntry;
class FrameNumberFormatter;
class StringTable;
class CacheFileRecord;
class MediaDecoder;

// Why a file could not be opened as a sound, in words for the user: the system's reason when it
// cannot be read, that it is empty, or the sound-file library's reason when it holds no sound
// the library reads.
QString soundFileOpenProblem(const std::wstring& path);
// For a file the library opened whose sound ends before its header says (a copy cut short): how
// much of it was read, for the user; empty for a whole file. log is the library's log of the
// open, frames the frames it reads and rate the sample rate.
QString truncatedSoundNotice(const std::string& log, std::int64_t frames, int rate);
// Why header values cannot be taken, naming the value, or an empty text: a sample rate the
// analysis cannot take (SoundRates), no channel or more than the sound-file library holds, a
// frame count of 2^31 or more. kHeaderValueUnknown stands for a value the header did not give; a
// negative rate is named as the unsigned 32-bit number the header holds. Channel counts from 3 up to the library's limit pass here: opening refuses them with its own
// warning.
inline constexpr std::int64_t kHeaderValueUnknown = INT64_MIN;
QString soundHeaderProblem(std::int64_t rate, std::int64_t channels, std::int64_t frames);
// The same for a header the library refused, from its log of the refusal (empty when the log
// names no value out of bounds).
QString refusedSoundHeaderProblem(const std::string& failureLog);

// Told when a file entry opens or closes (the session enters and removes its files in the
// database). GUI thread.
class FilePairListener {
public:
    virtual ~FilePairListener() = default;
    virtual void onFilePairOpened(SoundFileEntry& entry) = 0;
    virtual void onFilePairClosed(SoundFileEntry& entry) = 0;
    // The new file a save writes beside its target, from its creation until it has replaced the
    // target, has become the session's sound, or is gone. The session's sound never depends on
    // it meanwhile: such a file of an instance that died is a leftover for the next start to
    // remove. Answers an id for onSaveFileDone (0: not entered).
    virtual std::int64_t onSaveFileCreated(const std::wstring& path) = 0;
    virtual void onSaveFileDone(std::int64_t id) = 0;
    // A save has put the whole sound into a new file of the session: the session's record must
    // say so before the files it read until now are released or replaced.
    virtual void onSaveSoundMoved() = 0;
    // The session's file number is about to be renamed to target. Answers an id for
    // onSaveFileDone, called once the entry stands for target (0: not entered).
    virtual std::int64_t onSaveRenameStarting(int number, const std::wstring& target) = 0;
};

// One numbered sound file of a session.
class SoundFileEntry {
public:
    std::wstring path;
    // Main handle: read-only for source files, read-write for the manager's own files.
    SoundFile file;
    // A second read-only handle for playback reads, so that playback keeps its own position.
    SoundFile playbackFile;
    // Holds a user's sound: never compacted and not flushed by syncFiles.
    bool isSourceFile = false;
    // A temporary file of the manager: deleted from disk when the entry closes.
    bool ownsFile = false;
    // A decoded copy of a compressed or foreign sound file.
    bool converted = false;
    FilePairListener* listener = nullptr;
    int number = 0;
    int64_t databaseId = -1;

    SoundFileEntry() = default;
    SoundFileEntry(const SoundFileEntry&) = delete;
    SoundFileEntry& operator=(const SoundFileEntry&) = delete;

    int64_t frameCount() const { return file.frames(); }
    // Tells the listener it closes (when something was open), closes both handles, deletes an
    // owned file and clears the path.
    void reset();
    // Before writing into a source file: reopens the main handle for reading and writing unless
    // the file carries a chunk the library would drop. True when there is nothing to do.
    bool openForWriting();
};

// Writes float frames to the record file.
class AudioDestBase {
public:
    virtual ~AudioDestBase() = default;
    // Frames written (all channels per frame); fewer than count means the disk refused them.
    virtual int writeFrames(const float* frames, int count, bool sync) = 0;
};

// What appendRecordedBytes reports.
struct AppendInfo {
    int32_t endFrame = 0;      // edit list's end frame after the append
    int32_t framesWritten = 0;
    int32_t unchanged = 0;     // left as the caller set it
    int32_t fileFramesAfter = 0;
    int32_t fileFramesBefore = 0;
    int32_t fileFramesAfterAgain = 0;
};

// Decodes a file that cannot be opened directly into an uncompressed copy (the cache of
// recordings and the media converter stand behind it). GUI thread.
class MediaDecoder {
public:
    struct Result {
        QString uncompressedPath;
        bool hasVideo = false;
        int videoWidth = 0;
        int videoHeight = 0;
        double durationSeconds = 0.0;
        int bitsPerSample = 0;   // of the decoded media, 0 when unknown
        std::string settingsXml; // the media's comment text, when asked for
    };
    virtual ~MediaDecoder() = default;
    virtual bool prepareUncompressed(const QString& path, WaveViewLoadListener* progress, bool wantSettings, Result& result) = 0;
};

class FileManager : public RecordingDestination, public AudioDestBase, public FileManagerBase, public FilePairListener {
public:
    explicit FileManager(RecordingInputOptions* deviceOptions);
    ~FileManager() override;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // ---- WaveViewModelDataSource / PlaybackDataSource
    int frameCount() override;
    int channelCount() override { return m_channels; }
    ChannelFormat channelFormat() override { return m_audioFormat.channelFormat; }
    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override;
    int sampleRate() override;
    bool isValid() override { return m_loaded || !m_headerWritable; }
    bool soundFileFormat(int* rate, int* channels, int* bits, bool* isFloat) override;
    bool readForPlayback(float* buffer, int sampleCount, int& position) override;
    void applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve) override;

    void setFileListener(FilePairListener* listener) { m_fileListener = listener; }
    FilePairListener* fileListener() const { return m_fileListener; }
    // Tells the listener of every open file, as if each had opened now (a listener that came later,
    // such as the database's rows once the database became usable).
    void announceOpenFiles();
    // For every entry in ascending number: optionally closes the playback handle; rewrites the
    // header and flushes the manager's own files; optionally reopens the playback handle. False
    // when a header could not be written or a playback handle not opened.
    bool syncFiles(bool reopenPlayback, bool closePlayback);

    // ---- Recording (write policy)
    int rawFrameCount(int bytes);
    int fileBytesForFrames(int frames);
    void rawToFloat(const void* raw, int bytes, float* out, int frames);
    // Writes the raw recorded bytes to the record file and grows the edit list by the frames the
    // library wrote; with sync the header is rewritten and the file flushed. False when the disk
    // took fewer frames than given (the frames written before stay readable, the partial frame is
    // cut off) or the sync failed.
    bool appendRecordedBytes(const void* raw, int bytes, AppendInfo* info, bool sync);
    // n frames of silence in chunks of 10000; false when the disk refused some.
    bool appendSilence(int frames);
    int writeFrames(const float* frames, int count, bool sync) override;

    const std::wstring& path() const { return m_path; }
    const PlaybackFormat& playbackFormat() const { return m_playbackFormat; }
    const AudioFormat& audioFormat() const { return m_audioFormat; }
    void preparePlayback();
    void formatFromOpenFile();
    void formatFromSoundFile(const SoundFile& file);
    bool setFormatIfEmpty(int rate, BitDepthType type, int channels);
    void adoptAudioFormat(const AudioFormat& format);
    bool hasSourceFile();
    bool hasRecordFile();
    bool hasVideo() const { return m_hasVideo; }
    std::pair<int, int> videoSize() const { return {m_videoWidth, m_videoHeight}; }
    void markHasVideo() { m_hasVideo = true; }
    DataManager& dataManager() { return m_dataManager; }
    std::recursive_mutex& fileLock() { return m_fileLock; }

    // Opens a sound file as the session's source. A file that cannot be opened directly is
    // decoded through the decoder (when one is given) and its copy opened. settingsXml receives
    // the settings document embedded in the file's comment (when asked for).
    bool openForReading(const std::wstring& path, bool loaded, MediaDecoder* decoder, WaveViewLoadListener* progress,
                        std::string* settingsXml);
    // For the user, after openForReading: why it failed (empty when it opened, or when no reason
    // is known), and a note on a file that opened only in part (empty otherwise).
    const QString& openProblem() const { return m_openProblem; }
    const QString& openNotice() const { return m_openNotice; }

    bool isOtherPath(const std::wstring& path) const;
    // Of the user's file the session reads: the frames the edit list still takes from it (from
    // frame 0 up to framesRead) and how many of those the file still holds.
    struct SourceLoss {
        int64_t framesHeld = 0;
        int64_t framesRead = 0;
    };
    // GUI thread. True when another program has cut the opened or saved file short, so that frames
    // the session still reads from it are gone: they read as silence, and are saved so. Told once
    // per loss (again only when more is lost). A file that was only replaced, deleted or grown
    // still holds every frame behind the session's open handle, and is no loss.
    bool sourceLostFrames(SourceLoss& loss);
    // "Mono", "Stereo" or "%i channels" of the open file (UI strings); false without a file.
    bool channelDescription(std::wstring& text);
    // Channel, sample format, duration (one decimal and the unit word of the formatter's type),
    // folder, name and size texts of the open file; false without a file. Without a path the
    // name is defaultName and folder and size are left as they are.
    bool fileInfoTexts(const FrameNumberFormatter& formatter, StringTable& strings, const std::wstring& defaultName,
                       std::wstring& folder, std::wstring& name, std::wstring& bitDepthText,
                       std::wstring& channelText, std::wstring& duration, std::wstring& size);
    // UI string stringId formatted with those texts, the rate and the frame count; "File is
    // empty." and false without a file.
    bool formatFileInfo(unsigned stringId, std::wstring& text, const FrameNumberFormatter& formatter,
                        StringTable& strings, const std::wstring& defaultName);
    int fileFrameCount(int n);
    bool fileFormatTypes(int& rate, int& channels, BitDepthType& type);
    bool setChannelFormat(ChannelFormat format);
    bool hasFormat(int rate, int channels);
    int sourceFileNumber() const { return m_sourceFileNumber; }
    int recordFileNumber() override { return m_recordFileNumber; }
    void setExtendedEnd(int frames);
    SoundFile* sourceSoundFile();
    std::wstring tempFolder() const { return m_tempFolder; }
    // Closes and removes every file (owned ones are deleted), empties the edit list; the format
    // is cleared unless kept.
    void reset(bool keepFormat);
    // Empties the session's command history; reset and destruction call it while the edit list's
    // clearing flag is set, so the dying commands collect no garbage. GUI thread.
    void setCommandHistoryReset(std::function<void()> resetHistory) { m_resetCommandHistory = std::move(resetHistory); }
    // The base of the sessions' temporary folders in the recording temporary folder (the device
    // option, by default the private per-user temporary folder).
    static std::wstring recordingTempBase(const std::wstring& recordingTempFolder);
    // Creates the session's private temporary folder below base (once).
    void createTempFolder(const std::wstring& baseFolder);
    bool ensureRecordFile();
    bool openRecordFile(const std::wstring& path);
    // Pastes [range) of another session, read through list, into a new temporary file; its
    // number, or -1 when source is not a file manager, the formats disagree or the copy fell short.
    int copyFromFileManager(WaveViewModelDataSource* source, const BlockList& list, const FrameRange& range,
                            int channelSelection);
    void selectWritePolicy();

    // ---- Saving (a new file beside the target, flushed and renamed over it)
    struct EncoderSettings {
        int mp3PresetMode = 1;   // option "mp3PresetMode"
        double oggQuality = 0.6; // option "oggQuality"
    };
    void setEncoderSettings(const EncoderSettings& settings) { m_encoderSettings = settings; }
    // Saves the sound to path (empty: the current path) as WAV, or as MP3, Ogg or FLAC encoded
    // from a WAV copy in the recordings' cache (the cache record is needed for those).
    // settingsXml, when not empty, goes into the file's comment. Without any sound only the path
    // is taken. False when anything failed: the file at path is then as it was, the session's
    // sound still reads the same and the path is unchanged.
    // Why the last save failed, in the system's words (a full disk, a missing permission); empty
    // after a save that succeeded or when nothing said why.
    const QString& lastSaveProblem() const { return m_saveProblem; }
    bool save(const std::wstring& path, CacheFileRecord* cacheRecord, WaveViewLoadListener* progress,
              const std::string& settingsXml);
    bool save(CacheFileRecord& record, WaveViewLoadListener* progress, const std::string& settingsXml);
    // Afterwards the saved file is the session's source file.
    bool saveAsWav(const std::wstring& target, WaveViewLoadListener* progress, const std::string& settingsXml);
    // saveAsWav over the opened file; false without one.
    bool saveInPlace(WaveViewLoadListener* progress, const std::string& settingsXml);
    // Afterwards the session's source is the WAV copy in the cache.
    bool saveEncoded(const std::wstring& target, CacheFileRecord* record, WaveViewLoadListener* progress,
                     const std::string& settingsXml);

    // Puts frames [range) on the system clipboard as "audio/wav" (see SoundClipboard.h).
    bool writeSoundClipboard(const FrameRange& range, uint64_t* cookie, const std::string& text);

    // ---- Restore after a crash
    struct RestoreFile {
        int32_t number = 0;
        std::wstring path;
        bool isTemp = false;
    };
    // Reopens the files of a crashed session read-only (in list order) and rebuilds the numbers
    // and the edit list (loaded before, or, when the record held none, one block over the first
    // file: listStored says the record held one, and an empty one then stays empty); frames the
    // record file holds beyond recordedFrames are appended. modified is set when the sound
    // differs from the saved file. False when a file cannot be opened.
    bool restore(const std::wstring& path, const std::vector<RestoreFile>& files, int loadedFile, int recordFile,
                 int recordedFrames, bool listStored, bool& modified);
    // No file of the session is deleted when it closes (a restored session that could not be
    // shown leaves the crashed session's files for another attempt).
    void keepFilesOnDisk();

    // ---- FileManagerBase
    bool removeGaps(int file, const std::vector<FrameRange>& gaps, const std::vector<FrameRange>& references) override;
    // A file that cannot be made leaves its number without an open file and notes why
    // (tempFileProblem).
    int createTempFile() override;
    // Why the temporary file (a number from createTempFile) cannot take the frames of an edit, for
    // the user, naming the folder: that it could not be made and why, or, when it is open, that
    // writing into it failed (error: the errno right after the failure, 0 when unknown).
    QString tempFileProblem(int file, int error);
    int copyFrames(int srcFile, int srcFrame, int dstFile, int dstFrame, int count, TransferProgress* progress) override;
    void markSourceFile(int file) override;
    bool isSourceFile(int file) override;
    int frameCount(int file) override { return fileFrameCount(file); }
    bool setLength(int file, int frames) override;
    bool fileSizes(std::map<int, int>& sizes, int& nextFileNumber) override;
    int createSiblingFile(int file) override;
    bool replaceWithSibling(int file, int sibling) override;
    void discardFile(int file) override;

    // ---- FilePairListener: forwarded to the session's listener
    void onFilePairOpened(SoundFileEntry& entry) override;
    void onFilePairClosed(SoundFileEntry& entry) override;
    std::int64_t onSaveFileCreated(const std::wstring& path) override;
    void onSaveFileDone(std::int64_t id) override;
    void onSaveSoundMoved() override;
    std::int64_t onSaveRenameStarting(int number, const std::wstring& target) override;

    // The main sound file of entry n (created empty when missing).
    SoundFile& sourceFile(int n) { return entryFor(n).file; }

    // ---- Used by the policies and the tests
    SoundFileEntry& entryFor(int n);
    // The entry of n without creating one: a shared empty entry for a missing number.
    SoundFileEntry& findEntry(int n);
    // The source file's entry, else the record file's, else null. The caller holds the file lock.
    SoundFileEntry* currentSoundEntry();
    SoundFileEntry& recordEntry() { return entryFor(m_recordFileNumber); }
    FileManagerPolicy* writePolicy() const { return m_writePolicy; }
    FileManagerPolicy* playbackPolicy() const { return m_playbackPolicy; }
    int writeBitDepthType() const { return static_cast<int>(m_writeBitDepthType); }
    int nextFileNumber() const { return m_nextFileNumber; }
    int extendedEnd() const { return m_extendedEnd; }
    bool headerWritable() const { return m_headerWritable; }

    // The block walk shared by the policies' reads: positions [a, a + n) of list, each piece's
    // file positioned (main or playback handle) and readPiece(file, k) asked for its k frames. A
    // short seek is logged and the read goes on.
    template <class ReadPiece>
    void walkBlocks(const BlockList& list, int a, int n, bool playbackHandles, ReadPiece&& readPiece);

private:
    void closeAllEntries();
    // A newly opened or saved source file has lost nothing yet.
    void forgetSourceLoss() { m_sourceHeldTold = INT64_MAX; }
    // A new read-write file at path in the current sound's format (WAV with wavFormat); its
    // number, or -1. An owned file is the manager's to delete (and entered as such).
    int createFileAt(const std::wstring& path, bool wavFormat, bool owned = false);
    // Closes and removes entry n; an owned file is deleted unless keepOnDisk.
    void eraseFiles(int n, bool keepOnDisk);
    EncoderSettings m_encoderSettings;
    void createInitialEntries();
    RecordingInputOptions* m_deviceOptions;
    std::function<void()> m_resetCommandHistory;
    FilePairListener* m_fileListener = nullptr;
    std::wstring m_path;
    std::wstring m_tempFolder;
    std::map<int, std::unique_ptr<SoundFileEntry>> m_files;
    int m_nextFileNumber = 2;
    int m_sourceFileNumber = 0;
    int m_recordFileNumber = 1;
    BitDepthType m_writeBitDepthType = BitDepthType::Int16;
    int m_sourceBitsPerSample = 0;
    int m_channels = 0;
    int m_playbackChannels = 0;
    std::recursive_mutex m_fileLock;
    bool m_loaded = false;
    bool m_headerWritable = true;
    QString m_saveProblem;
    // The file the running save writes (for its messages).
    QString m_saveTarget;
    QString m_tempFileProblem;
    bool m_hasVideo = false;
    QString m_openProblem;
    QString m_openNotice;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    PlaybackFormat m_playbackFormat;
    AudioFormat m_audioFormat;
    DataManager m_dataManager;
    int m_extendedEnd = 0;
    // Frames the source still held when its loss was last told.
    int64_t m_sourceHeldTold = INT64_MAX;
    FileManagerPolicy* m_writePolicy = nullptr;
    FileManagerPolicy* m_playbackPolicy = nullptr;
    std::array<std::unique_ptr<FileManagerPolicy>, 8> m_policies;
    ScratchBuffer m_playbackScratch;
    ScratchBuffer m_viewScratch;
    ScratchBuffer m_recordScratch;
};

// Opens the file read-only and checks that it can be used directly: not a format that always
// goes through the decoder, a directly usable container, fewer than 2^31 frames. duration and
// headerWritable (no chunk the library would drop on rewriting the header) when asked for.
// headerProblem, when asked for, receives why a header is refused outright (soundHeaderProblem):
// such a file goes to no decoder either.
bool checkSoundFile(const std::wstring& path, double* duration, bool* headerWritable,
                    QString* headerProblem = nullptr);

// The policy table of the write policy: row 0 16-bit, 1 24-bit, 2 float (and the tone
// generator); column the channel format. Index into the file manager's eight policies.
int writePolicyIndex(int row, ChannelFormat column);

// The file-dialog filters: every extension the program opens, and the save formats.
QString openFileFilter(const QStringList& converterExtensions);
QString saveFileFilter(const QString& extension, bool* isSaveFormat);

template <class ReadPiece>
void FileManager::walkBlocks(const BlockList& list, int a, int n, bool playbackHandles, ReadPiece&& readPiece)
{
    const int end = list.endFrame;
    if (list.blocks.empty())
        return;
    a = std::min(a, end);
    const int c = std::min(end, a + n);
    int remaining = c - a;
    const auto it = std::upper_bound(list.blocks.begin() + 1, list.blocks.end(), a,
                                     [](int v, const DataBlock& b) { return v < b.start; });
    size_t i = static_cast<size_t>(it - list.blocks.begin()) - 1;
    do {
        if (i >= list.blocks.size())
            break;
        const DataBlock& block = list.blocks[i];
        const int e = list.blockEnd(i);
        const int first = std::max(a, block.start);
        const int k = std::min(e, c) - first;
        if (k > 0) {
            const int fileFrame = first + block.offst;
            SoundFileEntry& entry = findEntry(block.filen);
            SoundFile& file = playbackHandles ? entry.playbackFile : entry.file;
            if (file.isOpen()) {
                const int64_t got = file.seek(fileFrame, SEEK_SET | SFM_READ);
                if (got != fileFrame)
                    logPrintf(LogError, "Soundfile seek returned %li instead of the requested %i.", static_cast<long>(got),
                              fileFrame);
            }
            readPiece(file, k);
            remaining -= k;
        }
        ++i;
    } while (remaining > 0);
}
