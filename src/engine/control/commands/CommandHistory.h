// The undo and redo history of one open file: owns its commands, runs new ones, undoes and redoes
// them, drops the oldest beyond a limit and lists their names for the menus. GUI thread only; the
// commands lock the file manager themselves where they touch the edit list.
#pragma once

#include "engine/control/commands/Command.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CommandHistory
{
public:
    explicit CommandHistory(std::int32_t limit = 50);
    ~CommandHistory();
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;

    // Takes the command, drops the redo tail and, unless the change was already made, runs it. A
    // command whose execute answers false is deleted at once.
    void execute(std::unique_ptr<Command> command, bool alreadyDone = false);
    void undo();
    void redo();
    // Deletes the commands that could be redone.
    void discardRedo();
    // Deletes every command, the newest first.
    void reset();
    void dropLast();

    // Undoable commands, the most recent first.
    std::vector<std::wstring> undoNames() const;
    // Redoable commands, the next redo first.
    std::vector<std::wstring> redoNames() const;
    // Oldest to newest; stops when the visitor answers false.
    void visitAll(CommandVisitor& visitor);
    // Most recent undoable command down to the oldest; stops when the visitor answers false.
    void visitUndoable(CommandVisitor& visitor);

    // A limit below 1 keeps one command: the newest must survive its own execute.
    void setLimit(std::int32_t newLimit) { m_limit = newLimit < 1 ? 1 : newLimit; }
    std::int32_t limit() const { return m_limit; }
    std::int32_t current() const { return m_current; }
    std::int32_t size() const { return static_cast<std::int32_t>(m_commands.size()); }
    bool canUndo() const { return m_current > 0; }
    bool canRedo() const { return m_current < size(); }
    // Position i, oldest first; null outside the history.
    Command* at(std::int32_t i) const;

    // The class name of a command without its namespace (log lines and the edit-list dump).
    static std::wstring className(const Command& command);

private:
    void dropFrom(std::int32_t position);

    std::deque<std::unique_ptr<Command>> m_commands;
    std::int32_t m_current = 0;
    std::int32_t m_limit = 50;
};
