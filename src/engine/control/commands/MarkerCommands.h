// Undoable changes of a file's marker list: adding a marker, changing one marker's properties,
// and replacing the list after deleting or merging selected markers. The commands keep copies of
// marker properties, never live markers, so they survive reordering and reloading of the list.
#pragma once

#include "engine/control/commands/Command.h"
#include "engine/control/commands/CommandSession.h"
#include "engine/store/database/FileMarker.h"

#include <cstdint>

namespace FileMarkerCommands {

using FileManagerCommands::CommandSession;

class FileMarkerCommandBase : public Command
{
public:
    enum Kind : std::int32_t
    {
        ChangeText = 0,
        Add = 1,
        DeleteSelected = 2,
        MergeSelected = 3,
    };

    std::wstring shortName() const override;

    CommandSession* window;
    std::int32_t kind;

protected:
    FileMarkerCommandBase(CommandSession& session, std::int32_t commandKind) : window(&session), kind(commandKind) {}
    void report();
};

class AddMarkerCommand : public FileMarkerCommandBase
{
public:
    AddMarkerCommand(CommandSession& session, const FileMarkerProperties& added, bool selectAfterAdd);
    void perform() override;
    void undo() override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

    FileMarkerProperties marker;
    bool selectAfterAdd;
};

class ChangeMarkerCommand : public FileMarkerCommandBase
{
public:
    // The marker was already changed in place: after is its current state.
    ChangeMarkerCommand(CommandSession& session, const FileMarkerProperties& before, const FileMarker& marker);
    void perform() override;
    void undo() override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

    FileMarkerProperties before;
    FileMarkerProperties after;

private:
    void apply(const FileMarkerProperties& state);
};

class ModifyMarkersCommand : public FileMarkerCommandBase
{
public:
    // The list was already changed: after is a snapshot of it now.
    ModifyMarkersCommand(CommandSession& session, std::int32_t commandKind, const FileMarkerSnapshot& before);
    void perform() override;
    void undo() override;
    void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId) override;

    FileMarkerSnapshot before;
    FileMarkerSnapshot after;
};

// After a save: every command's stored marker copies take the database ids and the file id.
class AdjustIDsVisitor : public CommandVisitor
{
public:
    AdjustIDsVisitor(const MarkerIdMap& map, std::int64_t fileId) : idMap(&map), newFileId(fileId) {}
    bool visit(Command* command) override;

    const MarkerIdMap* idMap;
    std::int64_t newFileId;
};

} // namespace FileMarkerCommands
