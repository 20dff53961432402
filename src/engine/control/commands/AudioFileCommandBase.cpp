/*
 * Holds what the sound-editing commands share: marker ids that change on a save, the command's own
 * temporary file, and switching markers and sliders between two stored states. A command that
 * changes the length stores the state, moves the live markers and sliders, stores the state again,
 * and from then on only swaps between the two. The transform leaves markers and sliders alone:
 * under the file lock it writes its own file and points the range at it, and it tells the session
 * once the lock is released.
 */
#include "engine/control/commands/AudioFileCommandBase.h"

#include "engine/control/commands/LengthAdjustment.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/Log.h"

#include <QString>

#include <cerrno>
#include <mutex>

namespace FileManagerCommands {

void adjustMarkerId(FileMarkerProperties& marker, const MarkerIdMap& idMap, std::int64_t newFileId)
{
    marker.fileId = newFileId;
    // With an entry from -3 to 41, a marker -3 becomes 41. A negative id without an entry stays
    // negative, and ids from 0 up are not looked up at all.
    if (marker.id < 0) {
        const auto it = idMap.find(marker.id);
        if (it != idMap.end())
            marker.id = it->second;
    }
}

void adjustMarkerIds(FileMarkerSnapshot& markers, const MarkerIdMap& idMap, std::int64_t newFileId)
{
    for (FileMarkerProperties& m : markers)
        adjustMarkerId(m, idMap, newFileId);
}

int newTemporaryOwnFile(FileManager& fm)
{
    // The number is also refused when it is the recording file or a source file, because the
    // commands truncate their own file to 0 frames before writing.
    const int n = fm.createTempFile();
    return n > 0 && n != fm.recordFileNumber() && !fm.isSourceFile(n) ? n : -1;
}

void reportOwnFileProblem(FileManager& fm, int ownFile, const std::wstring& commandName, int error)
{
    showWarning(QStringLiteral("\"%1\" could not be done: %2\n\nNothing was changed.")
                    .arg(QString::fromStdWString(commandName), fm.tempFileProblem(ownFile, error)),
                true);
}

AudioFileModifyFileLengthCommand::AudioFileModifyFileLengthCommand(CommandSession& session, std::int32_t nameId)
    : AudioFileCommandBase(session, nameId)
{
    session.sliderData().takeSnapshot(slidersBefore);
    markersBefore = session.fileMarkers().takeSnapshot();
}

void AudioFileModifyFileLengthCommand::takeAfterState()
{
    m_session->sliderData().takeSnapshot(slidersAfter);
    markersAfter = m_session->fileMarkers().takeSnapshot();
}

void AudioFileModifyFileLengthCommand::restoreState(const SliderSnapshot& sliders, const SliderSnapshot& other,
                                                    const FileMarkerSnapshot& markers)
{
    // Only the time-bound set follows the file's length, unless the command switched sets (the
    // notes of a generated sound): then undo must switch back as well.
    if (sliders.temporal || other.temporal)
        m_session->sliderData().restoreSnapshot(sliders);
    m_session->fileMarkers().restore(markers, m_session->fileId());
}

void AudioFileModifyFileLengthCommand::adjustStoredMarkerIds(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    adjustMarkerIds(markersBefore, idMap, newFileId);
    adjustMarkerIds(markersAfter, idMap, newFileId);
}

void AudioFileModifyFileLengthCommand::applyRemoval(const FrameRange& removed)
{
    // The choice rests on the snapshot taken before the change, not on the live sliders. Markers
    // are moved in either case.
    if (slidersBefore.temporal)
        LengthAdjustment::removeFromSliders(m_session->sliderData(), removed, m_session->frameDuration());
    LengthAdjustment::removeFromMarkers(m_session->fileMarkers(), removed);
}

void AudioFileModifyFileLengthCommand::applyInsertion(const FrameRange& inserted)
{
    if (slidersBefore.temporal)
        LengthAdjustment::insertIntoSliders(m_session->sliderData(), inserted, m_session->frameDuration());
    LengthAdjustment::insertIntoMarkers(m_session->fileMarkers(), inserted);
}

AudioFileTransformCommand::AudioFileTransformCommand(CommandSession& session, std::int32_t nameId, std::int32_t start,
                                                     std::int32_t end)
    : DataTransformCommand(session.fileManager().dataManager(), FrameRange(start, end),
                           newTemporaryOwnFile(session.fileManager())),
      AudioFileCommandBase(session, nameId), m_fileManager(&session.fileManager())
{
}

std::wstring AudioFileTransformCommand::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), m_range);
}

void AudioFileTransformCommand::readRange(float* buffer, std::int32_t from, int count) const
{
    m_fileManager->readFrames(buffer, from, count, false, false);
}

bool AudioFileTransformCommand::execute()
{
    bool written = false;
    int error = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_fileManager->fileLock());
        // Cleared first, so that a failure without a system error does not report a number left by
        // an earlier call.
        errno = 0;
        if (m_ownFile > 0) {
            SoundFile& file = m_fileManager->sourceFile(m_ownFile);
            const int channels = file.info().channels;
            // The edit list delivers the session's channels; the own file takes the same.
            if (file.isOpen() && channels == m_fileManager->channelCount() && file.truncate(0) &&
                file.seek(0, SEEK_SET) == 0) {
                // The frame count is checked too: a file shorter than the range would leave part
                // of the range without frames.
                written = transformRange(file, channels) && file.frames() == m_range.length();
            }
            error = errno;
            if (written) {
                const int length = m_range.length();
                // The file has just been emptied and filled again, so the data manager learns its
                // new length before the range points at it. The replaced pieces go into blocks(),
                // from which undo restores them.
                m_dataManager->remapAfterRewrite(m_ownFile, length);
                m_dataManager->replaceWithFile(m_ownFile, m_range, &blocks());
            }
        }
    }
    // The message is shown after the lock is released, so other users of the file do not wait for
    // the user.
    if (!written) {
        logPrintf(LogError, L"%s could not write the transformed frames %s", shortName().c_str(),
                  m_range.toString().c_str());
        reportOwnFileProblem(*m_fileManager, m_ownFile, shortName(), error);
        return false;
    }
    m_session->notifyRangeRecomputed(m_range);
    m_session->onModifyDataThroughCommand(&m_range, false);
    return true;
}

void AudioFileTransformCommand::undo()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_fileManager->fileLock());
        m_dataManager->main.replaceRange(blocks(), m_range, nullptr);
    }
    m_session->notifyRangeRecomputed(m_range);
    m_session->onModifyDataThroughCommand(&m_range, false);
}

} // namespace FileManagerCommands
