// An undoable change of a document, and the visitor through which the command history is walked.
// Commands keep copies of markers and sliders, never live objects; they are created, run, undone
// and deleted on the GUI thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Temporary marker id to the id the marker database gave it.
using MarkerIdMap = std::map<std::int64_t, std::int64_t>;

class Command
{
public:
    virtual ~Command() = default;
    // Runs perform and reports success. The history calls it for a new command and for every redo;
    // a command that can be cancelled or can fail replaces it and answers false.
    virtual bool execute()
    {
        perform();
        return true;
    }
    // Makes the change (the first time and on redo).
    virtual void perform() = 0;
    virtual void undo() = 0;
    // The text of the undo and redo lists.
    virtual std::wstring shortName() const { return {}; }
    // The text of the history's log lines.
    virtual std::wstring description() const { return shortName(); }
    // Brings stored marker copies up to date once the markers and the file were stored in the
    // marker database.
    virtual void adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
    {
        (void)idMap;
        (void)newFileId;
    }

protected:
    Command() = default;
    Command(const Command&) = default;
    Command& operator=(const Command&) = default;
};

class CommandVisitor
{
public:
    virtual ~CommandVisitor() = default;
    // False stops the walk.
    virtual bool visit(Command* command) = 0;
};
