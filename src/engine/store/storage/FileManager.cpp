/*
 * Holds a session's sound as numbered sound files, an edit list that maps session positions to
 * their frames, and a set of policies that convert samples. Recording appends to the record file
 * and then tells the list how many frames arrived; reading clips the request to the list, fills
 * the rest with silence and lets a policy chosen by depth and channel layout fetch the frames. The
 * services near the end create, fill, cut and swap files for the edit list. A recursive lock
 * guards files and list, so methods may call one another while they hold it. selectWritePolicy
 * must come before recording and preparePlayback before playback.
 */
#include "engine/store/storage/FileManager.h"

#include "engine/store/storage/FileManagerPolicy.h"
#include "engine/store/storage/RecordingInputOptions.h"
#include "foundation/IO.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace FileManagerDetail {

using namespace FileManagerPolicies;

// The listener of the shared empty entry: told nothing.
class NullOwner final : public FilePairListener {
public:
    void onFilePairOpened(SoundFileEntry&) override {}
    void onFilePairClosed(SoundFileEntry&) override {}
    std::int64_t onSaveFileCreated(const std::wstring&) override { return 0; }
    void onSaveFileDone(std::int64_t) override {}
    void onSaveSoundMoved() override {}
    std::int64_t onSaveRenameStarting(int, const std::wstring&) override { return 0; }
};

// Never changed after its creation, so any thread may look at it.
SoundFileEntry& sharedEmptyEntry()
{
    // Declared ahead of the entry, so it is destroyed after it and the entry's listener pointer
    // stays valid for the entry's whole life.
    static NullOwner owner;
    static SoundFileEntry entry;
    static const bool initialised = [] {
        entry.listener = &owner;
        return true;
    }();
    (void)initialised;
    return entry;
}

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// With clipping on, a float beyond full scale is held at the largest value when it is stored as an
// integer, instead of wrapping to the opposite sign. The setting belongs to the open handle, so
// every new open of a writable file needs it again.
void switchClippingOn(SoundFile& file)
{
    file.command(SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// Why a write failed, in words for the user: the library's reason, else the system's (error, the
// errno right after the failure), else a full disk when the folder's disk has next to no room.
QString writeFailureReason(const std::string& libraryText, int error, const QString& folder)
{
    QString reason = QString::fromStdString(libraryText).trimmed();
    // The library answers this text when it has no error of its own; it must not hide the system's
    // reason.
    if (reason.startsWith(QStringLiteral("No Error")))
        reason.clear();
    if (reason.isEmpty() && error != 0)
        reason = QString::fromLocal8Bit(std::strerror(error));
    if (reason.isEmpty()) {
        const QStorageInfo disk(folder);
        reason = disk.isValid() && disk.bytesAvailable() < (qint64(1) << 20) ? QStringLiteral("the disk is full")
                                                                              : QStringLiteral("the reason is unknown");
    }
    // Exactly one full stop ends the reason, whether or not the library's text brought its own.
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return reason;
}

QString tempFileProblemText(const std::wstring& folder, const std::string& libraryText, int error)
{
    const QString where = folder.empty() ? QString() : QDir::cleanPath(QString::fromStdWString(folder));
    if (where.isEmpty())
        return QStringLiteral("no folder for temporary sound files is set.");
    return QStringLiteral("no temporary sound file could be made in the folder \"%1\": %2")
        .arg(where, writeFailureReason(libraryText, error, where));
}

} // namespace FileManagerDetail

using FileLocker = std::lock_guard<std::recursive_mutex>;

// ---- SoundFileEntry -------------------------------------------------------------------------

void SoundFileEntry::reset()
{
    // Taken before the handles close, because only a file that was still open is deleted below.
    // The listener is told first, while path and handles are still there to look at.
    const bool wasOpen = file.isOpen();
    if (!path.empty() && listener)
        listener->onFilePairClosed(*this);
    playbackFile.close();
    file.close();
    if (ownsFile && !path.empty() && wasOpen)
        IO::removeFile(path);
    // The empty path makes a second reset harmless: nobody is told again and nothing is deleted.
    path.clear();
}

// ---- FileManager: construction and entries --------------------------------------------------

FileManager::FileManager(RecordingInputOptions* deviceOptions) : m_deviceOptions(deviceOptions), m_dataManager(this)
{
    using namespace FileManagerPolicies;
    // One policy for each pair of depth and layout, at the index that writePolicyIndex answers.
    // The policies live as long as the manager, so the plain pointers to them stay valid when the
    // format changes.
    m_policies[Index16BitMono] = std::make_unique<FileManagerPolicy16BitMono>();
    m_policies[IndexFloatMono] = std::make_unique<FileManagerPolicyFloatMono>();
    m_policies[Index16BitStereo] = std::make_unique<FileManagerPolicy16BitStereo>();
    m_policies[IndexFloatStereo] = std::make_unique<FileManagerPolicyFloatStereo>();
    m_policies[Index16BitLeftOnly] = std::make_unique<FileManagerPolicy16BitLeftOnly>();
    m_policies[IndexFloatLeftOnly] = std::make_unique<FileManagerPolicyFloatLeftOnly>();
    m_policies[Index16BitRightOnly] = std::make_unique<FileManagerPolicy16BitRightOnly>();
    m_policies[IndexFloatRightOnly] = std::make_unique<FileManagerPolicyFloatRightOnly>();
    for (auto& p : m_policies)
        p->setOwner(this);
    // A start value, so that both pointers can be used before selectWritePolicy and
    // preparePlayback have chosen.
    m_writePolicy = m_policies[Index16BitMono].get();
    m_playbackPolicy = m_writePolicy;
    createInitialEntries();
}

FileManager::~FileManager()
{
    {
        FileLocker lock(m_fileLock);
        // While the flag is set, commands that die with the history collect no garbage: cutting
        // files that are about to be deleted would be wasted work. The clear below turns it off
        // again.
        m_dataManager.clearing = true;
        if (m_resetCommandHistory)
            m_resetCommandHistory();
        m_dataManager.clear();
        closeAllEntries();
        createInitialEntries();
    }
    // Comes last, when every file in the folder has been closed.
    if (!m_tempFolder.empty())
        IO::removeFolderRecursively(QString::fromStdWString(m_tempFolder));
}

// Gives the source and the record number an entry each, still without a file. An entry that exists
// already is left as it is.
void FileManager::createInitialEntries()
{
    entryFor(m_sourceFileNumber);
    entryFor(m_recordFileNumber);
}

void FileManager::closeAllEntries()
{
    // Every entry is reset while the map still holds them all, so the listener hears of each
    // closing and the session's own files are deleted before the entries go.
    for (auto& [number, entry] : m_files)
        entry->reset();
    m_files.clear();
}

// Makes the entry when the number is new, so this is the one to use before a file is opened or
// changed. The map holds entries by pointer; a reference stays good until its entry is erased.
SoundFileEntry& FileManager::entryFor(int n)
{
    auto& slot = m_files[n];
    if (!slot) {
        slot = std::make_unique<SoundFileEntry>();
        slot->number = n;
        slot->listener = this;
    }
    return *slot;
}

// Makes nothing: an unknown number gets the shared closed entry, so callers can ask for isOpen or
// path without a null check. That entry is common to all managers and must not be changed through
// this reference.
SoundFileEntry& FileManager::findEntry(int n)
{
    const auto it = m_files.find(n);
    if (it == m_files.end() || !it->second)
        return FileManagerDetail::sharedEmptyEntry();
    return *it->second;
}

// ---- Reading --------------------------------------------------------------------------------

int FileManager::frameCount()
{
    FileLocker lock(m_fileLock);
    // The extended end may lie past the list: with a list of 44100 frames and an extended end of
    // 88200 the session counts 88200 frames, the second half of them silent.
    const int frames = std::max(m_dataManager.main.endFrame, m_extendedEnd);
    if (frames < 0) {
        logPrintf(LogError, "Invalid end frame number %i for file '%s'", frames, FileManagerDetail::utf8(m_path).c_str());
        return 0;
    }
    return frames;
}

void FileManager::readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel)
{
    FileLocker lock(m_fileLock);
    // Values per frame in the caller's buffer; every offset into it below is a frame count times
    // this.
    const int v = oneValuePerFrame ? 1 : m_channels;
    const int end = m_dataManager.main.endFrame;
    if (count <= 0)
        return;
    // Nothing of the list falls into the request, so all of it is silence.
    if (end <= 0 || start >= end) {
        std::fill(buffer, buffer + static_cast<size_t>(count) * v, 0.0f);
        return;
    }
    if (start < 0) {
        // A request may begin before the sequence: start -100 with count 300 gives 100 silent
        // frames, then 200 frames from position 0.
        const int z = std::min(count, -start);
        std::fill(buffer, buffer + static_cast<size_t>(z) * v, 0.0f);
        start += z;
        count -= z;
        buffer += static_cast<size_t>(z) * v;
        // Still negative when the whole request lies before position 0; the buffer is full by
        // then.
        if (start < 0)
            return;
    }
    if (count < 1)
        return;
    // The part past the end is silenced first and then cut off the request: with end 1000, start
    // 900 and count 300, frames 100 to 299 of the buffer become zero and 100 frames are read.
    if (start + count > end) {
        std::fill(buffer + static_cast<size_t>(end - start) * v, buffer + static_cast<size_t>(count) * v, 0.0f);
        count = end - start;
    }
    using namespace FileManagerPolicies;
    // Views always read floats, whatever depth the files have. A single channel is picked only
    // when a two-channel session is asked for one value per frame; other selections keep the
    // stereo policy.
    int index = IndexFloatStereo;
    if (m_channels == 1) {
        index = IndexFloatMono;
    } else if (oneValuePerFrame) {
        ChannelFormat s = m_audioFormat.analysisChannelSelection();
        if (otherChannel)
            s = mirroredChannelFormat(s);
        if (s == ChannelFormat::StereoLeft)
            index = IndexFloatLeftOnly;
        else if (s == ChannelFormat::StereoRight)
            index = IndexFloatRightOnly;
    }
    m_policies[index]->readFloat(buffer, start, count, oneValuePerFrame, m_viewScratch, nullptr);
}

// A rate of 0 in the audio format means that no format is fixed yet; the input device's rate
// stands in then, or 0 without a device. Callers that divide by it must allow for 0.
int FileManager::sampleRate()
{
    if (m_audioFormat.sampleRate != 0)
        return m_audioFormat.sampleRate;
    return m_deviceOptions ? m_deviceOptions->inputSamplingRate() : 0;
}

// The source file comes before the record file when both are open. The pointer is good only while
// the caller holds the file lock, since a reset can close the entry at any other time.
SoundFileEntry* FileManager::currentSoundEntry()
{
    if (hasSourceFile())
        return &findEntry(m_sourceFileNumber);
    if (hasRecordFile())
        return &findEntry(m_recordFileNumber);
    return nullptr;
}

bool FileManager::soundFileFormat(int* rate, int* channels, int* bits, bool* isFloat)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry* entry = currentSoundEntry();
    if (!entry)
        return false;
    // Each pointer may be null, but isFloat is filled only when bits is asked for as well.
    if (rate)
        *rate = entry->file.sampleRate();
    if (channels)
        *channels = entry->file.channels();
    if (bits) {
        int b = 0;
        bool f = false;
        // A format that has no bit depth of its own is reported with the depth of the write
        // policy, as integer samples.
        if (!entry->file.bitDepth(b, f)) {
            b = m_writePolicy->bitsPerSample();
            f = false;
        }
        *bits = b;
        if (isFloat)
            *isFloat = f;
    }
    return true;
}

bool FileManager::readForPlayback(float* buffer, int sampleCount, int& position)
{
    // Files are touched only under the file lock, also for playback; playback reads run on the
    // read-ahead thread of the playback cache, so waiting for an edit or a view read is harmless
    // there. Never take a player mutex while holding the file lock.
    FileLocker lock(m_fileLock);
    // Before the first preparePlayback there is no channel count to divide by: deliver silence.
    if (m_playbackChannels <= 0) {
        std::fill(buffer, buffer + std::max(0, sampleCount), 0.0f);
        return false;
    }
    // Whole frames only; samples left over from the division are silenced by the last fill. With 2
    // channels, 1000 samples and position -100 there are 500 frames: 100 silent ones, then 400
    // from position 0.
    const int frames = sampleCount / m_playbackChannels;
    const int end = m_dataManager.main.endFrame;
    int written = 0;
    int framesRead = 0;
    if (position < 0) {
        // Silence before the sequence, then the sequence.
        const int z = std::min(frames, -position);
        position += z;
        framesRead = z;
        written = z * m_playbackChannels;
        std::fill(buffer, buffer + written, 0.0f);
    }
    if (position >= 0 && position < end && framesRead < frames) {
        const int k = std::min(frames - framesRead, end - position);
        m_playbackPolicy->readForPlayback(buffer + written, k, position, m_playbackScratch);
        position += k;
        framesRead += k;
        written += k * m_playbackChannels;
    }
    // Past the list, up to the extended end, only the position moves on; the samples come from the
    // fill below, which silences everything not yet written.
    if (position >= end && position < m_extendedEnd)
        position += std::min(frames - framesRead, m_extendedEnd - position);
    std::fill(buffer + written, buffer + std::max(written, sampleCount), 0.0f);
    // False tells the caller that nothing is left to play after this buffer.
    return position < std::max(end, m_extendedEnd);
}

void FileManager::applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve)
{
    m_playbackPolicy->applyFadeCurve(samples, frames, curvePosition, curve);
}

bool FileManager::syncFiles(bool reopenPlayback, bool closePlayback)
{
    FileLocker lock(m_fileLock);
    bool ok = true;
    for (auto& [number, entry] : m_files) {
        // Done before the check for an open main file, so playback handles are closed on every
        // entry.
        if (closePlayback)
            entry->playbackFile.close();
        if (!entry->file.isOpen())
            continue;
        // The header is brought up to date before the playback handle is opened, because that
        // second handle learns the length from the file. Source files are only read and get no new
        // header. A failure is noted and the loop goes on, so one bad file does not keep the
        // others from being synced.
        if (!entry->isSourceFile && !entry->file.updateHeaderAndSync()) {
            logErrorWithReason(L"Could not write the header of", entry->path.c_str(), entry->file.errorText().c_str());
            ok = false;
        }
        if (reopenPlayback && !entry->playbackFile.open(entry->path, SoundFile::ReadMode)) {
            logErrorWithReason(L"Could not sync playbackfile:", entry->path.c_str(), entry->playbackFile.errorText().c_str());
            ok = false;
        }
    }
    return ok;
}

// ---- Recording ------------------------------------------------------------------------------

int FileManager::rawFrameCount(int bytes)
{
    FileLocker lock(m_fileLock);
    return m_writePolicy->rawFrameCount(bytes);
}

int FileManager::fileBytesForFrames(int frames)
{
    FileLocker lock(m_fileLock);
    return m_writePolicy->fileBytesForFrames(frames);
}

void FileManager::rawToFloat(const void* raw, int bytes, float* out, int frames)
{
    FileLocker lock(m_fileLock);
    // The live views and the level get the analysed channel, as readFrames gives it once the
    // frames are stored: a stereo take whose other channel is an EGG must not mix it in.
    FileManagerPolicy* policy = m_writePolicy;
    // Only a session stored in two channels has a channel to leave out. A policy of 16 bits stays
    // in row 0, any other goes to the float row, so the raw bytes are still read in their own
    // depth.
    if (policy->storedChannelCount() == 2 && m_channels == 2) {
        const ChannelFormat analysed = m_audioFormat.analysisChannelSelection();
        if (analysed == ChannelFormat::StereoLeft || analysed == ChannelFormat::StereoRight)
            policy = m_policies[writePolicyIndex(policy->bitsPerSample() == 16 ? 0 : 2, analysed)].get();
    }
    policy->rawToFloat(raw, bytes, out, frames);
}

bool FileManager::appendRecordedBytes(const void* raw, int bytes, AppendInfo* info, bool sync)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& record = recordEntry();
    const int before = static_cast<int>(record.frameCount());
    const int expected = m_writePolicy->rawFrameCount(bytes);
    int n = 0;
    // With no open file n stays 0, and any whole frame in raw then counts as lost.
    if (record.file.isOpen())
        n = m_writePolicy->writeRaw(raw, bytes, m_recordScratch);
    // The handle keeps its frame count in step with what the library wrote.
    record.file.info().frames = before + n;
    // The list is told what was written, not what was asked for, so it never points past the end
    // of the file. If 4000 of 4410 frames fit, the session grows by 4000 and the answer is false.
    m_dataManager.appendRecorded(m_recordFileNumber, n);
    bool ok = n == expected;
    if (!ok) {
        logPrintf(LogError, "Recording into '%s': %i of %i frames were written.", FileManagerDetail::utf8(record.path).c_str(),
                  n, expected);
        // A partial frame may have reached the disk; cut it off so the file ends on whole frames
        // and its header tells the frames that are there.
        record.file.truncate(before + n);
    }
    // The header follows every append (no flush), so that a crash loses at most what the system
    // had not written yet; the flush comes with the periodic sync.
    if (record.file.isOpen()) {
        // A short write is flushed at once, even when no sync was asked for, so that the shortened
        // file and its header reach the disk together.
        const bool headerOk = (sync || !ok) ? record.file.updateHeaderAndSync() : record.file.updateHeader();
        if (!headerOk) {
            logErrorWithReason(L"Could not write the header of", record.path.c_str(), record.file.errorText().c_str());
            ok = false;
        }
    }
    // Filled after a failure too, so the caller can see how much was kept.
    if (info) {
        info->endFrame = m_dataManager.main.endFrame;
        info->framesWritten = n;
        info->fileFramesAfter = before + n;
        info->fileFramesBefore = before;
        info->fileFramesAfterAgain = before + n;
    }
    return ok;
}

bool FileManager::appendSilence(int frames)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& record = recordEntry();
    // Nothing to write counts as success, even without an open file.
    if (frames <= 0)
        return true;
    if (!record.file.isOpen())
        return false;
    constexpr int chunk = 10000;
    // Zeros as shorts serve every sample format, since the library converts them and silence stays
    // zero. 25000 frames go out as 10000, 10000 and 5000.
    const std::vector<short> zeros(static_cast<size_t>(chunk) * std::max(1, record.file.channels()), 0);
    const int before = static_cast<int>(record.frameCount());
    int written = 0;
    while (written < frames) {
        const int k = std::min(chunk, frames - written);
        // An error answer below zero counts as nothing written.
        const int w = static_cast<int>(std::max<int64_t>(0, record.file.writef_short(zeros.data(), k)));
        written += w;
        if (w != k)
            break;
    }
    record.file.info().frames = before + written;
    // As in recording, the list grows only by the frames that arrived; a part written before the
    // failure stays in the session.
    m_dataManager.appendRecorded(m_recordFileNumber, written);
    if (written != frames) {
        logPrintf(LogError, "Writing silence into '%s': %i of %i frames were written.",
                  FileManagerDetail::utf8(record.path).c_str(), written, frames);
        record.file.truncate(before + written);
        record.file.updateHeaderAndSync();
        return false;
    }
    record.file.updateHeader();
    return true;
}

// Answers the frames written, which may be fewer than count. A header that could not be written is
// only logged and does not change the answer.
int FileManager::writeFrames(const float* frames, int count, bool sync)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& record = recordEntry();
    if (count <= 0 || !record.file.isOpen())
        return 0;
    const int before = static_cast<int>(record.frameCount());
    const int written = static_cast<int>(std::max<int64_t>(0, record.file.writef_float(frames, count)));
    record.file.info().frames = before + written;
    m_dataManager.appendRecorded(m_recordFileNumber, written);
    if (written != count) {
        logPrintf(LogError, "Writing into '%s': %i of %i frames were written.", FileManagerDetail::utf8(record.path).c_str(),
                  written, count);
        // Cuts off a partial frame, so that the file ends where its frame count says.
        record.file.truncate(before + written);
    }
    const bool headerOk = (sync || written != count) ? record.file.updateHeaderAndSync() : record.file.updateHeader();
    if (!headerOk)
        logErrorWithReason(L"Could not write the header of", record.path.c_str(), record.file.errorText().c_str());
    return written;
}

// ---- Format ---------------------------------------------------------------------------------

int writePolicyIndex(int row, ChannelFormat column)
{
    using namespace FileManagerPolicies;
    // Only row 0 has integer policies; rows 1 and 2 both lead to the float ones. Row 1 with
    // StereoLeft, for instance, gives IndexFloatLeftOnly.
    const bool is16 = row == 0;
    switch (column) {
    case ChannelFormat::Stereo:
    case ChannelFormat::AudioLeftEggRight:
    case ChannelFormat::AudioRightEggLeft:
        // Layouts with an EGG channel are stored like stereo, since both channels must be kept.
        return is16 ? Index16BitStereo : IndexFloatStereo;
    case ChannelFormat::StereoLeft:
        return is16 ? Index16BitLeftOnly : IndexFloatLeftOnly;
    case ChannelFormat::StereoRight:
        return is16 ? Index16BitRightOnly : IndexFloatRightOnly;
    // Every other layout is taken as mono.
    default:
        return is16 ? Index16BitMono : IndexFloatMono;
    }
}

void FileManager::selectWritePolicy()
{
    FileLocker lock(m_fileLock);
    // Once a format is fixed it overrules the device options, so that what is appended fits the
    // frames already there.
    const bool haveFormat = m_audioFormat.sampleRate != 0;
    BitDepthType b = BitDepthType::Int16;
    if (haveFormat)
        b = m_audioFormat.bitDepthType;
    else if (m_deviceOptions)
        b = m_deviceOptions->inputBitDepthType();
    m_writeBitDepthType = b;
    const bool toneGenerator = m_deviceOptions && m_deviceOptions->isToneGeneratorInput();
    ChannelFormat column = ChannelFormat::Mono;
    if (haveFormat)
        column = m_audioFormat.streamChannelFormat;
    else if (m_deviceOptions)
        column = m_deviceOptions->inputChannelFormat();
    // The tone generator takes the float row whatever depth is set, while m_writeBitDepthType
    // keeps the depth, which decides the format of a new record file.
    const int row = toneGenerator ? 2 : std::clamp(static_cast<int>(b), 0, 2);
    m_writePolicy = m_policies[writePolicyIndex(row, column)].get();
    // The file's channel count follows from the policy; openRecordFile and readFrames rely on it.
    m_channels = m_writePolicy->storedChannelCount();
}

void FileManager::preparePlayback()
{
    FileLocker lock(m_fileLock);
    // Playback always takes the float row, whatever the depth of the files.
    m_playbackPolicy = m_policies[writePolicyIndex(2, m_audioFormat.analysisChannelSelection())].get();
    setAudioFormat(m_playbackFormat, m_audioFormat.audioChannelCount(), sampleRate(), m_playbackPolicy->bitsPerSample());
    // Until this is set readForPlayback delivers silence, because it has no channel count to
    // divide by.
    m_playbackChannels = m_playbackFormat.channels;
}

void FileManager::formatFromOpenFile()
{
    FileLocker lock(m_fileLock);
    int rate = 0;
    int channels = 0;
    BitDepthType type = BitDepthType::Int16;
    // Without an open file the format stays as it was. The device's channel layout is passed
    // along, where the two setters below pass plain stereo.
    if (fileFormatTypes(rate, channels, type))
        m_audioFormat.set(rate, type, channels, m_deviceOptions ? m_deviceOptions->inputChannelFormat() : ChannelFormat::Mono);
}

void FileManager::formatFromSoundFile(const SoundFile& file)
{
    FileLocker lock(m_fileLock);
    // The format changes only while the session is empty; frames already in it would otherwise be
    // read in a format they were not stored in.
    if (frameCount() != 0)
        return;
    int bits = 16;
    bool isFloat = false;
    // A file that names no depth is taken as 16 bits.
    if (!file.bitDepth(bits, isFloat))
        bits = 16;
    m_audioFormat.set(file.sampleRate(), bitDepthTypeFromBits(bits), file.channels(), ChannelFormat::Stereo);
}

bool FileManager::setFormatIfEmpty(int rate, BitDepthType type, int channels)
{
    FileLocker lock(m_fileLock);
    // False tells the caller that the session already has frames and has kept its format.
    if (frameCount() > 0)
        return false;
    m_audioFormat.set(rate, type, channels, ChannelFormat::Stereo);
    return true;
}

void FileManager::adoptAudioFormat(const AudioFormat& format)
{
    FileLocker lock(m_fileLock);
    // The same rule as in setFormatIfEmpty, but here a refusal is silent.
    if (frameCount() < 1)
        m_audioFormat = format;
}

bool FileManager::hasSourceFile()
{
    FileLocker lock(m_fileLock);
    return findEntry(m_sourceFileNumber).file.isOpen();
}

bool FileManager::hasRecordFile()
{
    FileLocker lock(m_fileLock);
    return findEntry(m_recordFileNumber).file.isOpen();
}

bool FileManager::sourceLostFrames(SourceLoss& loss)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& source = findEntry(m_sourceFileNumber);
    // Only the user's own file can be cut from outside in a way that matters here; converted
    // copies and files the session owns are left out.
    if (!source.file.isOpen() || source.converted || source.ownsFile || source.path.empty() || source.file.channels() < 1)
        return false;
    // Only frames the edit list still takes from the file count; the handle stays on the file
    // that was opened even when another program replaced or deleted the name.
    int64_t read = 0;
    const BlockList& list = m_dataManager.main;
    for (size_t i = 0; i < list.blocks.size(); ++i) {
        const DataBlock& block = list.blocks[i];
        // The highest frame wins, since pieces may use the file in any order. A piece from 1000 to
        // 3000 with offset 500 needs frames up to 3499, so read becomes 3500.
        if (block.filen == m_sourceFileNumber && list.blockEnd(i) > block.start)
            read = std::max(read, static_cast<int64_t>(list.blockEnd(i)) + block.offst);
    }
    read = std::min(read, source.file.frames());
    if (read <= 0)
        return false;
    std::vector<float> frame(static_cast<size_t>(source.file.channels()));
    // The frame count in the handle dates from the opening and does not show a cut; only a real
    // read does.
    const auto readable = [&](int64_t n) {
        return source.file.seek(n, SEEK_SET | SFM_READ) == n && source.file.readf_float(frame.data(), 1) == 1;
    };
    // If the last needed frame can be read, all those before it are there. The usual case costs
    // this one read.
    if (readable(read - 1))
        return false;
    // The file was cut: find where, the frames before the cut being whole.
    int64_t low = 0;
    int64_t high = read - 1;
    // Halves the range: every frame below low can be read, the one at high cannot. With 3500
    // frames needed and a cut at 2000, both meet at 2000 after about 12 reads, which is the first
    // lost frame and so the number still held.
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (readable(middle))
            low = middle + 1;
        else
            high = middle;
    }
    // The same loss is reported once; only a file that has become shorter still is news. reset
    // forgets what was told.
    if (low >= m_sourceHeldTold)
        return false;
    m_sourceHeldTold = low;
    loss.framesHeld = low;
    loss.framesRead = read;
    logPrintf(LogWarning, "%s was shortened by another program: it holds %lli of the %lli frames the session reads from it.",
              FileManagerDetail::utf8(source.path).c_str(), static_cast<long long>(low), static_cast<long long>(read));
    return true;
}

bool FileManager::isOtherPath(const std::wstring& path) const
{
    // An empty path names no other file while the session has one of its own.
    if (path.empty() && !m_path.empty())
        return false;
    return !IO::isSamePath(path, m_path);
}

int FileManager::fileFrameCount(int n)
{
    FileLocker lock(m_fileLock);
    const int64_t frames = findEntry(n).frameCount();
    // Positions in the session are ints, so a longer file cannot be addressed and counts as 0
    // frames. The limit of 2147483647 frames is about 12 hours at 48 kHz.
    if (frames < 0 || frames > 0x7FFFFFFF) {
        logPrintf(LogError, "invalid file size %i for file '%s'", static_cast<int>(frames),
                  FileManagerDetail::utf8(findEntry(n).path).c_str());
        return 0;
    }
    return static_cast<int>(frames);
}

bool FileManager::fileFormatTypes(int& rate, int& channels, BitDepthType& type)
{
    FileLocker lock(m_fileLock);
    int bits = 0;
    bool isFloat = false;
    if (!soundFileFormat(&rate, &channels, &bits, &isFloat))
        return false;
    // A nonzero source depth overrules that of the open file.
    if (m_sourceBitsPerSample != 0)
        bits = m_sourceBitsPerSample;
    type = bitDepthTypeFromBits(bits);
    return true;
}

bool FileManager::setChannelFormat(ChannelFormat format)
{
    FileLocker lock(m_fileLock);
    return m_audioFormat.setChannelFormat(format);
}

bool FileManager::hasFormat(int rate, int channels)
{
    int r = 0;
    int c = 0;
    // Without an open file the answer is false for any rate and channel count.
    return soundFileFormat(&r, &c, nullptr, nullptr) && r == rate && c == channels;
}

void FileManager::setExtendedEnd(int frames)
{
    FileLocker lock(m_fileLock);
    // Only an end past the list is kept; any other value, the list's own end included, switches
    // the extension off.
    m_extendedEnd = frames > m_dataManager.main.endFrame ? frames : 0;
}

// The pointer reaches into the entry and outlives the lock taken here; it is good only until that
// entry is reset or erased.
SoundFile* FileManager::sourceSoundFile()
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& entry = findEntry(m_sourceFileNumber);
    return entry.file.isOpen() ? &entry.file : nullptr;
}

void FileManager::reset(bool keepFormat)
{
    FileLocker lock(m_fileLock);
    // No garbage collection while the commands that go with the old files die.
    m_dataManager.clearing = true;
    // The history goes before the lists are cleared, so that a dying command can still find its
    // own list.
    if (m_resetCommandHistory)
        m_resetCommandHistory();
    m_dataManager.clear();
    // Deletes the files the session owns and tells the listener. It must come before the numbers
    // start again below, or new entries would meet the old ones.
    closeAllEntries();
    m_path.clear();
    forgetSourceLoss();
    m_loaded = false;
    m_headerWritable = true;
    // 0 and 1 belong to the source and the record file, so new files count from 2. The numbers
    // must be set before createInitialEntries uses them.
    m_nextFileNumber = 2;
    m_sourceFileNumber = 0;
    m_recordFileNumber = 1;
    createInitialEntries();
    // No layout until selectWritePolicy chooses a policy again.
    m_channels = 0;
    if (!keepFormat)
        m_audioFormat = AudioFormat();
}

std::wstring FileManager::recordingTempBase(const std::wstring& recordingTempFolder)
{
    return IO::withTrailingBackslash(recordingTempFolder) + L"kelmar-qmwp-Temp/";
}

void FileManager::createTempFolder(const std::wstring& baseFolder)
{
    FileLocker lock(m_fileLock);
    // A later call keeps the folder that is there; one that has disappeared in the meantime is
    // replaced by a new one.
    if (!m_tempFolder.empty() && IO::fileExists(m_tempFolder))
        return;
    // A failure here is only logged. Whether the session has a folder is decided by the check
    // after the next step.
    if (!IO::makePath(QString::fromStdWString(baseFolder)))
        logError(L"Could not create baseTempFolder " + baseFolder);
    m_tempFolder = IO::createRandomSubfolder(baseFolder);
    if (!m_tempFolder.empty() && IO::fileExists(m_tempFolder))
        logMessage(L"Created temp folder " + m_tempFolder);
    else
        logError(L"Could not create temp folder " + m_tempFolder);
}

bool FileManager::ensureRecordFile()
{
    FileLocker lock(m_fileLock);
    if (hasRecordFile()) {
        if (!recordEntry().isSourceFile) {
            // Chosen again for every recording, since the device options may have changed while no
            // format was fixed.
            selectWritePolicy();
            return true;
        }
        // A restored recording is only read: the next recording goes into a new file.
        m_recordFileNumber = m_nextFileNumber++;
    }
    // Without a temporary folder there is no place to record into.
    if (m_tempFolder.empty())
        return false;
    const std::wstring name = IO::tempFileName(IO::withTrailingBackslash(m_tempFolder).c_str());
    if (name.empty()) {
        logError(L"Could not create a temporary file in " + m_tempFolder);
        return false;
    }
    return openRecordFile(name);
}

bool FileManager::openRecordFile(const std::wstring& path)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& record = recordEntry();
    // Closing the entry also deletes a record file of our own that it held before.
    record.reset();
    // A fresh record file: anything of that name goes, except the empty file that reserved
    // the name for us.
    if (QFile(QString::fromStdWString(path)).size() > 0)
        IO::removeFile(path);
    // Must run before the file description is filled: channel count and bit depth below come from
    // it.
    selectWritePolicy();
    SF_INFO info{};
    info.frames = 0;
    info.samplerate = sampleRate();
    info.channels = m_channels;
    info.format = soundFileFormatForBitDepthType(m_writeBitDepthType);
    IO::makeParentFolder(path);
    record.isSourceFile = false;
    record.converted = false;
    // Makes the entry delete the file when it is reset.
    record.ownsFile = true;
    record.file.info() = info;
    bool ok = record.file.open(path, SoundFile::ReadWriteMode);
    if (ok) {
        FileManagerDetail::switchClippingOn(record.file);
        // Set only after the file is open. An entry whose open failed keeps an empty path, so a
        // later reset announces and deletes nothing; the reserved file is removed here instead.
        record.path = path;
        if (record.listener)
            record.listener->onFilePairOpened(record);
    } else {
        logPrintf(LogError, "Could not open tempfile %s for recording: %s", FileManagerDetail::utf8(path).c_str(),
                  record.file.errorText().c_str());
        IO::removeFile(path);
    }
    // The format is taken from the open file, which fixes it: later calls of selectWritePolicy
    // follow it and no longer the device options.
    formatFromOpenFile();
    return ok;
}

// Writes the range of a list that belongs to another manager into a new temporary file of this one
// and answers its number, or -1. The list's file numbers are those of the source, so the source's
// policies have to read it.
int FileManager::copyFromFileManager(WaveViewModelDataSource* source, const BlockList& list, const FrameRange& range,
                                     int channelSelection)
{
    auto* other = dynamic_cast<FileManager*>(source);
    if (!other)
        return -1;
    // Both locks are held for the whole copy, the source's first. They are recursive, so source
    // and target may be the same manager.
    std::lock_guard<std::recursive_mutex> sourceLock(other->m_fileLock);
    FileLocker lock(m_fileLock);
    using namespace FileManagerPolicies;
    BitDepthType t = other->m_audioFormat.bitDepthType;
    // The same fallback as in selectWritePolicy: without a fixed format the device's depth counts,
    // else 16 bits.
    if (other->m_audioFormat.sampleRate == 0)
        t = other->m_deviceOptions ? other->m_deviceOptions->inputBitDepthType() : BitDepthType::Int16;
    const bool is16 = t == BitDepthType::Int16;
    int index = is16 ? Index16BitStereo : IndexFloatStereo;
    int valuesPerFrame = 2;
    // A mono source ignores the channel selection. Otherwise 2 takes the left channel, 3 the right
    // one, and any other value both.
    if (other->m_channels == 1) {
        index = is16 ? Index16BitMono : IndexFloatMono;
        valuesPerFrame = 1;
    } else if (channelSelection == 2) {
        index = is16 ? Index16BitLeftOnly : IndexFloatLeftOnly;
        valuesPerFrame = 1;
    } else if (channelSelection == 3) {
        index = is16 ? Index16BitRightOnly : IndexFloatRightOnly;
        valuesPerFrame = 1;
    }
    FileManagerPolicy* policy = other->m_policies[index].get();

    const int n = createTempFile();
    SoundFileEntry& target = findEntry(n);
    // The new file has the channel count of this session's current sound, so a stereo piece does
    // not fit a mono session. When no file could be made the entry is closed and the answer is -1
    // as well.
    if (!target.file.isOpen() || target.file.channels() != valuesPerFrame) {
        logPrintf(LogError, "Cannot paste %i channels into a file of %i channels.", valuesPerFrame, target.file.channels());
        if (target.file.isOpen())
            entryFor(n).reset();
        return -1;
    }
    // Frames per round, which bounds the memory: a range of 200000 is copied as 80000, 80000 and
    // 40000.
    constexpr int chunk = 80000;
    ScratchBuffer readScratch;
    std::vector<short> shorts;
    std::vector<float> floats;
    // 16-bit sound stays in shorts on the way and does not pass through float.
    if (is16)
        shorts.resize(static_cast<size_t>(chunk) * valuesPerFrame);
    else
        floats.resize(static_cast<size_t>(chunk) * valuesPerFrame);
    for (int position = range.start; position < range.end;) {
        const int k = std::min(chunk, range.end - position);
        int64_t written = 0;
        if (is16) {
            policy->readShort(shorts.data(), position, k, false, readScratch, &list);
            written = target.file.writef_short(shorts.data(), k);
        } else {
            policy->readFloat(floats.data(), position, k, false, readScratch, &list);
            written = target.file.writef_float(floats.data(), k);
        }
        if (written != k) {
            logPrintf(LogError, "Pasting into '%s': %li of %i frames were written.", FileManagerDetail::utf8(target.path).c_str(),
                      static_cast<long>(written), k);
            // The session owns this file, so the reset also deletes the part already written.
            entryFor(n).reset();
            return -1;
        }
        position += k;
    }
    return n;
}

// ---- File services of the edit list ---------------------------------------------------------

bool FileManager::removeGaps(int file, const std::vector<FrameRange>& gaps, const std::vector<FrameRange>&)
{
    FileLocker lock(m_fileLock);
    return entryFor(file).file.removeGaps(gaps);
}

int FileManager::createTempFile()
{
    FileLocker lock(m_fileLock);
    // The number is used up even when no file can be made, so it is not given out twice within a
    // session.
    const int n = m_nextFileNumber++;
    SoundFileEntry* reference = nullptr;
    if (hasSourceFile())
        reference = &findEntry(m_sourceFileNumber);
    else if (hasRecordFile())
        reference = &findEntry(m_recordFileNumber);
    // 0 means that there is no open sound to take the format from. Any other answer may still
    // belong to an entry without an open file, so callers have to ask isOpen.
    if (!reference)
        return 0;
    // A copy of the description: rate, channels and sample format of the new file match the sound
    // it will be mixed with.
    const SF_INFO info = reference->file.info();
    // Cleared so that an older error is not given as the reason for this failure.
    errno = 0;
    const std::wstring name = m_tempFolder.empty() ? std::wstring()
                                                    : IO::tempFileName(IO::withTrailingBackslash(m_tempFolder).c_str());
    const int nameError = errno;
    SoundFileEntry& entry = entryFor(n);
    entry.reset();
    entry.isSourceFile = false;
    entry.converted = false;
    entry.ownsFile = true;
    // Only the latest attempt counts; tempFileProblem hands this text out.
    m_tempFileProblem.clear();
    if (name.empty()) {
        logError(L"Could not create a temporary file in " + m_tempFolder);
        m_tempFileProblem = FileManagerDetail::tempFileProblemText(m_tempFolder, std::string(), nameError);
        return n;
    }
    entry.file.info() = info;
    entry.file.info().frames = 0;
    errno = 0;
    if (entry.file.open(name, SoundFile::ReadWriteMode)) {
        FileManagerDetail::switchClippingOn(entry.file);
        entry.path = name;
        if (entry.listener)
            entry.listener->onFilePairOpened(entry);
    } else {
        // Taken before the log call, which may change errno.
        const int openError = errno;
        logPrintf(LogError, "Could not create temporary sound file %s: %s", FileManagerDetail::utf8(name).c_str(),
                  entry.file.errorText().c_str());
        m_tempFileProblem = FileManagerDetail::tempFileProblemText(m_tempFolder, entry.file.errorText(), openError);
        IO::removeFile(name);
    }
    return n;
}

QString FileManager::tempFileProblem(int file, int error)
{
    FileLocker lock(m_fileLock);
    const SoundFileEntry& entry = findEntry(file);
    // A closed entry means the file was never made, so the reason stored by createTempFile is the
    // better one. An open entry means that writing to it failed, and the text then names the file.
    if (file <= 0 || !entry.file.isOpen())
        return m_tempFileProblem.isEmpty() ? FileManagerDetail::tempFileProblemText(m_tempFolder, std::string(), error)
                                           : m_tempFileProblem;
    const QString path = QString::fromStdWString(entry.path);
    return QStringLiteral("the temporary sound file \"%1\" in the folder \"%2\" could not be written: %3")
        .arg(QFileInfo(path).fileName(), QFileInfo(path).absolutePath(),
             FileManagerDetail::writeFailureReason(entry.file.errorText(), error, QFileInfo(path).absolutePath()));
}

int FileManager::copyFrames(int srcFile, int srcFrame, int dstFile, int dstFrame, int count, TransferProgress* progress)
{
    FileLocker lock(m_fileLock);
    if (count <= 0)
        return 0;
    SoundFileEntry& sourceEntry = entryFor(srcFile);
    SoundFile& source = sourceEntry.file;
    SoundFile& target = entryFor(dstFile).file;
    // With the mode added to SEEK_SET the library moves only the read or only the write position,
    // so both can stand at different places even within one file.
    if (source.seek(srcFrame, SEEK_SET | SFM_READ) != srcFrame || target.seek(dstFrame, SEEK_SET | SFM_WRITE) != dstFrame) {
        logPrintf(LogError, "Could not position file %i at %i or file %i at %i for copying.", srcFile, srcFrame, dstFile, dstFrame);
        return 0;
    }
    // The user's file may have been shortened by another program: what it no longer holds reads
    // as silence in the session, and is saved so. A short read of the session's own files is a
    // fault and ends the copy.
    const bool usersFile = sourceEntry.isSourceFile && !sourceEntry.ownsFile && !sourceEntry.converted;
    ScratchBuffer scratch;
    int64_t missing = 0;
    // Fewer than count frames means that the copy fell short; callers must compare.
    const int copied =
        static_cast<int>(m_writePolicy->copyFrames(source, target, count, progress, scratch, usersFile, &missing));
    if (missing > 0)
        logPrintf(LogWarning, "%s no longer holds %lli of its frames from frame %i on; they are written as silence.",
                  FileManagerDetail::utf8(sourceEntry.path).c_str(), static_cast<long long>(missing), srcFrame);
    return copied;
}

void FileManager::markSourceFile(int file)
{
    FileLocker lock(m_fileLock);
    const auto it = m_files.find(file);
    // From now on syncFiles leaves the header alone and ensureRecordFile does not append to the
    // file. An unknown number is ignored.
    if (it != m_files.end() && it->second)
        it->second->isSourceFile = true;
}

bool FileManager::isSourceFile(int file)
{
    FileLocker lock(m_fileLock);
    return findEntry(file).isSourceFile;
}

bool FileManager::setLength(int file, int frames)
{
    FileLocker lock(m_fileLock);
    SoundFile& f = entryFor(file).file;
    // A file that is not open can only be said to have length 0.
    if (!f.isOpen())
        return frames == 0;
    return f.truncate(frames);
}

bool FileManager::fileSizes(std::map<int, int>& sizes, int& nextFileNumber)
{
    FileLocker lock(m_fileLock);
    sizes.clear();
    // Every entry is listed, with or without an open file; a frame count outside the int range
    // appears as 0.
    for (const auto& [number, entry] : m_files)
        sizes[number] = fileFrameCount(number);
    nextFileNumber = m_nextFileNumber;
    return true;
}

int FileManager::createSiblingFile(int file)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& target = findEntry(file);
    // Without a path there is no folder to put the sibling in, and without an open handle no
    // format to copy.
    if (target.path.empty() || !target.file.isOpen())
        return -1;
    const QFileInfo where(QString::fromStdWString(target.path));
    // Hidden and exclusive beside the target, so that the rename stays on one file system.
    const QString name = IO::tempFileName(where.absolutePath() + QStringLiteral("/.") + where.fileName() +
                                          QStringLiteral(".XXXXXX"));
    if (name.isEmpty())
        return -1;
    // The sibling will take the target's name, so it gets the target's permissions now and the
    // user's file keeps them after the swap.
    QFile::setPermissions(name, where.permissions());
    const int n = m_nextFileNumber++;
    SoundFileEntry& entry = entryFor(n);
    entry.isSourceFile = false;
    entry.converted = false;
    entry.ownsFile = true;
    entry.file.info() = target.file.info();
    entry.file.info().frames = 0;
    if (!entry.file.open(name.toStdWString(), SoundFile::ReadWriteMode)) {
        logPrintf(LogError, "Could not create sound file %s: %s", name.toUtf8().constData(), entry.file.errorText().c_str());
        IO::removeFile(name.toStdWString());
        // Unlike createTempFile this leaves no closed entry behind; the failure is told by -1
        // alone.
        m_files.erase(n);
        return -1;
    }
    FileManagerDetail::switchClippingOn(entry.file);
    // The texts of the file (title, comment with the settings) go with its sound.
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
        // A text the file does not have comes back as null and is passed over.
        if (const char* text = sf_get_string(target.file.handle(), kind))
            sf_set_string(entry.file.handle(), kind, text);
    }
    // The listener is not told of the sibling. replaceWithSibling and discardFile therefore drop
    // the listener before they reset the entry, so that no closing is announced either.
    entry.path = name.toStdWString();
    return n;
}

bool FileManager::replaceWithSibling(int file, int sibling)
{
    FileLocker lock(m_fileLock);
    SoundFileEntry& target = findEntry(file);
    SoundFileEntry& copy = findEntry(sibling);
    if (target.path.empty() || copy.path.empty() || !copy.file.isOpen())
        return false;
    // The sibling must be complete on disk before it takes the name; after a crash the name then
    // leads to the old file or to the whole new one.
    if (!copy.file.updateHeaderAndSync()) {
        logErrorWithReason(L"Could not write the header of", copy.path.c_str(), copy.file.errorText().c_str());
        return false;
    }
    copy.playbackFile.close();
    copy.file.close();
    const bool playbackWasOpen = target.playbackFile.isOpen();
    // The rename puts the copy in the target's place in one step. If it fails the target is
    // untouched, and the copy is opened again so that the caller can retry or discard it.
    if (!IO::renameFile(copy.path, target.path, true)) {
        copy.file.open(copy.path, SoundFile::ReadWriteMode);
        return false;
    }
    // The folder entry of the rename reaches the disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(QString::fromStdWString(target.path)).absolutePath());
    if (const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // The old handles still lead to the file that was replaced, so they must be closed and opened
    // again to reach the new sound.
    target.playbackFile.close();
    target.file.close();
    // A file that may no longer be written is at least opened for reading. If that fails too, the
    // answer is false although the file on disk has already been replaced.
    bool ok = target.file.open(target.path, SoundFile::ReadWriteMode) || target.file.open(target.path, SoundFile::ReadMode);
    if (ok)
        FileManagerDetail::switchClippingOn(target.file);
    else
        logErrorWithReason(L"Could not reopen", target.path.c_str(), target.file.errorText().c_str());
    if (playbackWasOpen && !target.playbackFile.open(target.path, SoundFile::ReadMode))
        ok = false;
    // The copy's name has moved to the target, so the entry gives up file and listener; its reset
    // then clears it without touching the disk.
    copy.ownsFile = false;
    copy.listener = nullptr;
    copy.reset();
    m_files.erase(sibling);
    return ok;
}

void FileManager::discardFile(int file)
{
    FileLocker lock(m_fileLock);
    const auto it = m_files.find(file);
    if (it == m_files.end() || !it->second)
        return;
    SoundFileEntry& entry = *it->second;
    // Kept aside because the reset clears it. The file is removed here whether or not it was still
    // open, which reset alone would not do.
    const std::wstring path = entry.path;
    entry.listener = nullptr;
    entry.ownsFile = false;
    entry.reset();
    if (!path.empty())
        IO::removeFile(path);
    m_files.erase(it);
}

void FileManager::announceOpenFiles()
{
    std::lock_guard<std::recursive_mutex> lock(m_fileLock);
    // Tells the present listener of files that were opened before it was set. Entries without a
    // path are passed over, just as they are not announced when they close.
    for (auto& [number, entry] : m_files)
        if (entry && entry->file.isOpen() && !entry->path.empty())
            onFilePairOpened(*entry);
}

void FileManager::onFilePairOpened(SoundFileEntry& entry)
{
    // Entries report to the manager, which passes the call on, so the outer listener can be
    // changed without touching any entry.
    if (m_fileListener)
        m_fileListener->onFilePairOpened(entry);
}

void FileManager::onFilePairClosed(SoundFileEntry& entry)
{
    if (m_fileListener)
        m_fileListener->onFilePairClosed(entry);
}

std::int64_t FileManager::onSaveFileCreated(const std::wstring& path)
{
    // 0 stands for no id when nobody listens.
    return m_fileListener ? m_fileListener->onSaveFileCreated(path) : 0;
}

void FileManager::onSaveFileDone(std::int64_t id)
{
    if (m_fileListener)
        m_fileListener->onSaveFileDone(id);
}

void FileManager::onSaveSoundMoved()
{
    if (m_fileListener)
        m_fileListener->onSaveSoundMoved();
}

std::int64_t FileManager::onSaveRenameStarting(int number, const std::wstring& target)
{
    return m_fileListener ? m_fileListener->onSaveRenameStarting(number, target) : 0;
}
