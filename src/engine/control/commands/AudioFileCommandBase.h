// The bases of the sound-editing commands: the session and the command's name, the before and
// after states of markers and time-bound sliders of a command that changes the file's length, and
// the transform base that rewrites a range into the command's own temporary file.
#pragma once

#include "engine/control/commands/CommandSession.h"
#include "engine/control/commands/DataCommand.h"
#include "engine/store/database/FileMarker.h"
#include "options/SliderData.h"

#include <cstdint>
#include <string>

class FileManager;
class SoundFile;

namespace FileManagerCommands {

// The marker-id rule after a save: the file id becomes newFileId; a temporary (negative) id with
// an entry in the map becomes the database id.
void adjustMarkerId(FileMarkerProperties& marker, const MarkerIdMap& idMap, std::int64_t newFileId);
void adjustMarkerIds(FileMarkerSnapshot& markers, const MarkerIdMap& idMap, std::int64_t newFileId);

// A new temporary file for a command that writes its own frames; -1 when none could be made (the
// file manager then answers 0, the number of the user's own file, which must never be written).
int newTemporaryOwnFile(FileManager& fileManager);
// Tells the user (a warning, logged) that the command could not be done because its own file
// could not take its frames, naming the folder and the reason (error: the errno right after the
// failed write, 0 when unknown).
void reportOwnFileProblem(FileManager& fileManager, int ownFile, const std::wstring& commandName, int error);

class AudioFileCommandBase
{
public:
    AudioFileCommandBase(CommandSession& session, std::int32_t nameId) : m_session(&session), m_nameId(nameId) {}

    CommandSession& session() const { return *m_session; }
    std::int32_t nameId() const { return m_nameId; }

protected:
    CommandSession* m_session;
    std::int32_t m_nameId;
};

// The part of a command that changes the file's length and so moves markers and time-bound
// sliders. The constructor takes the before states; the concrete command adjusts the session's
// live markers and sliders and then calls takeAfterState.
class AudioFileModifyFileLengthCommand : public AudioFileCommandBase
{
public:
    AudioFileModifyFileLengthCommand(CommandSession& session, std::int32_t nameId);
    virtual ~AudioFileModifyFileLengthCommand() = default;

    virtual void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) = 0;

    SliderSnapshot slidersBefore;
    SliderSnapshot slidersAfter;
    FileMarkerSnapshot markersBefore;
    FileMarkerSnapshot markersAfter;

protected:
    void takeAfterState();
    void restoreAfterState() { restoreState(slidersAfter, slidersBefore, markersAfter); }
    void restoreBeforeState() { restoreState(slidersBefore, slidersAfter, markersBefore); }
    void adjustStoredMarkerIds(const MarkerIdMap& idMap, std::int64_t newFileId);
    // The removal and insertion rules on the session's live markers and temporal sliders.
    void applyRemoval(const FrameRange& removed);
    void applyInsertion(const FrameRange& inserted);

private:
    void restoreState(const SliderSnapshot& sliders, const SliderSnapshot& other, const FileMarkerSnapshot& markers);
};

// A transform of the frames of its range into its own new temporary file. perform takes the file
// lock, rewrites the file through transformRange and points the range at it; undo puts the old
// pieces back. Redo recomputes from the frames the undo restored.
class AudioFileTransformCommand : public DataTransformCommand, public AudioFileCommandBase
{
public:
    // Frames per block of every transform.
    static constexpr int BlockFrames = 16384;

    // False when the own file could not be written in full: nothing on the timeline changed.
    bool execute() override;
    void perform() override { (void)execute(); }
    void undo() override;
    std::wstring shortName() const override;

    FileManager* fileManager() const { return m_fileManager; }

protected:
    AudioFileTransformCommand(CommandSession& session, std::int32_t nameId, std::int32_t start, std::int32_t end);

    // Writes the transformed frames of the range into file (already truncated to 0 frames) from
    // its start; channels is the file's channel count. False when a read or a write fell short.
    virtual bool transformRange(SoundFile& file, int channels) = 0;

    // Reads frames [from, from + count) of the edit list (interleaved) into buffer.
    void readRange(float* buffer, std::int32_t from, int count) const;

    FileManager* m_fileManager;
};

} // namespace FileManagerCommands
