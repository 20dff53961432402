// The commands that change the sound of a recording by rearranging its edit list: delete, cut,
// crop, copy, paste, insert silence or generated sound, and a recorded take. Those that change
// the file's length move, shrink, split and remove markers and time-bound sliders at
// construction and keep both states, so that undo and redo restore them exactly.
#pragma once

#include "engine/control/commands/AudioFileCommandBase.h"

#include <cstdint>
#include <string>

namespace FileManagerCommands {

class AudioFileDeleteCommand : public DataDeleteCommand, public AudioFileModifyFileLengthCommand
{
public:
    AudioFileDeleteCommand(CommandSession& session, std::int32_t start, std::int32_t end);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

protected:
    AudioFileDeleteCommand(CommandSession& session, std::int32_t start, std::int32_t end, std::int32_t nameId);
};

class AudioFileCutCommand : public AudioFileDeleteCommand
{
public:
    AudioFileCutCommand(CommandSession& session, std::int32_t start, std::int32_t end);
};

class AudioFileCropToRangeCommand : public Command, public AudioFileModifyFileLengthCommand
{
public:
    // Keeps [start, end).
    AudioFileCropToRangeCommand(CommandSession& session, std::int32_t start, std::int32_t end);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

    const FrameRange keepRange;

private:
    DataDeleteCommand m_headDelete;
    DataDeleteCommand m_tailDelete;
};

// The copy of a range: its pieces, and its markers and sliders moved to start at 0. Not kept in
// the history: the session keeps the newest one as the source of pastes.
class AudioFileCopyCommand : public DataCopyCommand, public AudioFileCommandBase
{
public:
    AudioFileCopyCommand(CommandSession& session, std::int32_t start, std::int32_t end, bool toClipboard);
    // A copy received from elsewhere (another session's copy or the clipboard): its pieces are
    // frames [0, length) of file, which the command owns; markers, sliders and text come from
    // source when given.
    AudioFileCopyCommand(CommandSession& session, std::int32_t length, int file, const AudioFileCopyCommand* source);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;

    // Frames of the copy.
    std::int32_t length() const { return m_range.length(); }

    bool toClipboard;
    std::uint64_t clipboardCookie = 0;
    SliderSnapshot sliders;
    FileMarkerSnapshot markers;
    std::wstring contentXml;
};

// A command that merges the markers and sliders of a copy into the session at a paste.
class AudioFilePasteMarkersCommand : public AudioFileModifyFileLengthCommand
{
public:
    using AudioFileModifyFileLengthCommand::AudioFileModifyFileLengthCommand;

protected:
    // The copy's markers and time-bound sliders placed at the paste range; the session had no
    // frames before the paste when targetWasEmpty.
    void mergePasted(const AudioFileCopyCommand& copy, const FrameRange& pasted, bool targetWasEmpty);
};

class AudioFilePasteIntoCommand : public DataPasteIntoCommand, public AudioFilePasteMarkersCommand
{
public:
    AudioFilePasteIntoCommand(CommandSession& session, std::int32_t position, const AudioFileCopyCommand& copy);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;
};

class AudioFilePasteOverCommand : public DataPasteOverCommand, public AudioFilePasteMarkersCommand
{
public:
    AudioFilePasteOverCommand(CommandSession& session, std::int32_t start, std::int32_t end,
                              const AudioFileCopyCommand& copy);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;
    std::wstring description() const override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;
};

// Inserts frames of a new temporary file that the command writes itself.
class AudioFileInsertCommandBase : public DataInsertCommand, public AudioFileModifyFileLengthCommand
{
public:
    std::wstring shortName() const override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

    bool selectInserted;

protected:
    AudioFileInsertCommandBase(CommandSession& session, std::int32_t nameId, std::int32_t length,
                               std::int32_t position, bool selectInserted);
    // Puts the written frames on the timeline and restores the after state.
    void insertWritten();
    void removeInserted(bool refit);
};

class AudioFileInsertSilenceCommand : public AudioFileInsertCommandBase
{
public:
    AudioFileInsertSilenceCommand(CommandSession& session, std::int32_t length, std::int32_t position,
                                  bool selectInserted);
    // False when the silence could not be written: nothing changes.
    bool execute() override;
    void perform() override { (void)execute(); }
    void undo() override;
};

class AudioFileInsertGeneratedSoundCommand : public AudioFileInsertCommandBase
{
public:
    AudioFileInsertGeneratedSoundCommand(CommandSession& session, std::int32_t length, std::int32_t position,
                                         int soundNumber, bool selectInserted, bool addSoundMarker);
    // Renders the sound into the own file and inserts it; false when cancelled, when no tone
    // generator is available or when the file could not be written.
    bool execute() override;
    void perform() override {}
    void undo() override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

    FileMarkerProperties soundMarker;
};

class AudioFileRecordCommand : public DataInsertCommand, public AudioFileCommandBase
{
public:
    // Frames [sourceStart, sourceEnd) of the recording file, already on the timeline at position;
    // the take marker spans position to endFrame.
    AudioFileRecordCommand(CommandSession& session, int recordingFile, std::int32_t sourceStart,
                           std::int32_t sourceEnd, std::int32_t position, int takeNumber, bool liveRecorded,
                           std::int32_t endFrame);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

    bool liveRecorded;
    FileMarkerProperties takeMarker;
};

// Finds the most recent recording that is still done.
class FindLastRecordCommand : public CommandVisitor
{
public:
    bool visit(Command* command) override;
    AudioFileRecordCommand* found = nullptr;
};

} // namespace FileManagerCommands
