/*
 * Performs and reverts marker edits on the session's live list, working from stored copies. Adding
 * and changing act on one marker found by its id, while the list-wide command restores a whole
 * snapshot from before or after the edit. Changes to the list are passed on to the session through
 * report. After a save the stored ids are remapped, since later undo and redo steps look markers
 * up by them.
 */
#include "engine/control/commands/MarkerCommands.h"

#include "engine/control/commands/AudioFileCommandBase.h"

namespace FileMarkerCommands {

namespace {
constexpr unsigned kFirstMarkerCommandNameId = 35;
// Bits of the marker-type filter per kind.
int markerFilterBit(int markerKind)
{
    switch (markerKind) {
    case MarkerKindRange:
        return 1;
    case MarkerKindPoint:
        return 2;
    case MarkerKindTake:
        return 4;
    default:
        return 0;
    }
}
} // namespace

std::wstring FileMarkerCommandBase::shortName() const
{
    // The strings must lie in the order of Kind: MergeSelected, 3, reads string 38.
    return window->uiString(kFirstMarkerCommandNameId + static_cast<unsigned>(kind));
}

void FileMarkerCommandBase::report()
{
    const FrameRange* none = nullptr;
    window->onModifyDataThroughCommand(none, false);
}

AddMarkerCommand::AddMarkerCommand(CommandSession& session, const FileMarkerProperties& added, bool select)
    : FileMarkerCommandBase(session, Add), marker(added), selectAfterAdd(select)
{
}

void AddMarkerCommand::perform()
{
    FileMarkerData& list = window->fileMarkers();
    list.addFromProperties(marker);
    const FileMarker* added = list.findMarker(marker.id);
    // Falls back to the stored colour and range when the marker cannot be found in the list after
    // adding.
    const int markerKind = added ? added->kind() : decodeMarkerColor(marker.color, marker.range.isEmpty()).first;
    const int shown = window->markerTypesShown();
    // Worked out from the old mask, before the filter is widened. A negative mask is left alone; a
    // mask of 2 that hides a range marker becomes 3, and only a mask with none of the three bits
    // set triggers the notification.
    const bool nothingShown = shown >= 0 && (shown & 7) == 0;
    if (shown >= 0 && !markerTypeMaskShows(shown, markerKind))
        window->setMarkerTypesShown(shown | markerFilterBit(markerKind));
    if (nothingShown)
        window->notifyMarkerTypesChanged("add marker command", "src\\Engine\\FileMarkerCommand", 144);
    report();
    window->selectMarker(marker.id, selectAfterAdd);
}

void AddMarkerCommand::undo()
{
    if (window->fileMarkers().removeMarker(marker.id))
        report();
}

void AddMarkerCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    FileManagerCommands::adjustMarkerId(marker, idMap, newFileId);
}

ChangeMarkerCommand::ChangeMarkerCommand(CommandSession& session, const FileMarkerProperties& previous,
                                         const FileMarker& current)
    : FileMarkerCommandBase(session, ChangeText), before(previous), after(current.getProperties())
{
}

void ChangeMarkerCommand::apply(const FileMarkerProperties& state)
{
    FileMarkerData& list = window->fileMarkers();
    FileMarker* m = list.findMarker(state.id);
    if (!m)
        return;
    m->setProperties(state);
    // The marker belongs to the session's current file, whatever file id the stored state carries.
    m->fileId = window->fileId();
    // m must not be used past this point, since sorting may move the entry it points to.
    list.sort();
    report();
}

void ChangeMarkerCommand::perform()
{
    apply(after);
}

void ChangeMarkerCommand::undo()
{
    apply(before);
}

void ChangeMarkerCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    FileManagerCommands::adjustMarkerId(before, idMap, newFileId);
    FileManagerCommands::adjustMarkerId(after, idMap, newFileId);
}

ModifyMarkersCommand::ModifyMarkersCommand(CommandSession& session, std::int32_t commandKind,
                                           const FileMarkerSnapshot& previous)
    : FileMarkerCommandBase(session, commandKind), before(previous), after(session.fileMarkers().takeSnapshot())
{
}

void ModifyMarkersCommand::perform()
{
    window->fileMarkers().restore(after, window->fileId());
    report();
}

void ModifyMarkersCommand::undo()
{
    window->fileMarkers().restore(before, window->fileId());
    report();
}

void ModifyMarkersCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    FileManagerCommands::adjustMarkerIds(before, idMap, newFileId);
    FileManagerCommands::adjustMarkerIds(after, idMap, newFileId);
}

// The map is held by pointer and must outlive the visitor.
bool AdjustIDsVisitor::visit(Command* command)
{
    command->adjustIDs(*idMap, newFileId);
    return true;
}

} // namespace FileMarkerCommands
