// Changes of one file's edit list, on which every sound-editing command rests. Each command keeps
// in a block list of its own (held by the DataManager, so the edit-list dump can show it) the
// pieces that are not on the timeline while it is done or undone. The commands do not lock: the
// sound-editing commands take the file manager's recursive lock around these calls.
#pragma once

#include "engine/control/commands/Command.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/store/storage/DataManager.h"

#include <cstdint>
#include <memory>
#include <string>

namespace FileManagerCommands {

class DataCommand : public Command, public EditListClient
{
public:
    ~DataCommand() override;
    DataCommand(const DataCommand&) = delete;
    DataCommand& operator=(const DataCommand&) = delete;

    // Short name, " [start,end]@" and the main list's end frame.
    std::wstring description() const override;
    // The class name, unqualified.
    std::wstring editListName() const override;

    int id() const { return m_id; }
    const FrameRange& range() const { return m_range; }
    int ownFile() const { return m_ownFile; }
    DataManager& dataManager() const { return *m_dataManager; }
    // The command's own pieces, looked up each time: the DataManager owns them.
    BlockList& blocks() const;

protected:
    // Registers the command with a list whose end frame is range.end.
    DataCommand(DataManager& dataManager, const FrameRange& range, int ownFile = -1);

    DataManager* m_dataManager;
    int m_id;
    FrameRange m_range;
    int m_ownFile;
};

// Removes its range from the timeline; the removed pieces wait in its list.
class DataDeleteCommand : public DataCommand
{
public:
    DataDeleteCommand(DataManager& dataManager, const FrameRange& range);
    void perform() override;
    void undo() override;
};

// Puts its pieces on the timeline at its range.
class DataPasteIntoCommand : public DataCommand
{
public:
    // The pieces of source moved to start at target; the range is target plus the source's length.
    DataPasteIntoCommand(DataManager& dataManager, const BlockList& source, std::int32_t target);
    void perform() override;
    void undo() override;

protected:
    DataPasteIntoCommand(DataManager& dataManager, const FrameRange& range, int ownFile);
};

// Inserts frames [sourceStart, sourceEnd) of a file at position.
class DataInsertCommand : public DataPasteIntoCommand
{
public:
    DataInsertCommand(DataManager& dataManager, int sourceFile, std::int32_t sourceStart, std::int32_t sourceEnd,
                      std::int32_t position);
};

// Replaces [position, replacedEnd) by the pieces of source.
class DataPasteOverCommand : public DataPasteIntoCommand
{
public:
    DataPasteOverCommand(DataManager& dataManager, std::int32_t position, std::int32_t replacedEnd,
                         const BlockList& source);
    void perform() override;
    void undo() override;

    const DataDeleteCommand& replaced() const { return m_replaced; }

private:
    DataDeleteCommand m_replaced;
};

// Copies the pieces of its range into its list without changing the timeline.
class DataCopyCommand : public DataCommand
{
protected:
    using DataCommand::DataCommand;
};

// Rewrites the frames of its range into its own file; the replaced pieces wait in its list.
class DataTransformCommand : public DataCommand
{
protected:
    using DataCommand::DataCommand;
};

} // namespace FileManagerCommands
