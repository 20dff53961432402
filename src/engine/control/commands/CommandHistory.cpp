/*
 * Keeps executed commands in one sequence, oldest first, split by m_current: entries below it are
 * done and can be undone, entries from it onward are undone and can be redone. Undo and redo move
 * that boundary by one, while a new command first discards everything above it. The history owns
 * the commands, so dropping an entry destroys it.
 */
#include "engine/control/commands/CommandHistory.h"

#include "foundation/Log.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

CommandHistory::CommandHistory(std::int32_t limit)
{
    setLimit(limit);
}

CommandHistory::~CommandHistory()
{
    reset();
}

std::wstring CommandHistory::className(const Command& command)
{
    // The demangled name comes from malloc and must be freed; if demangling fails, the raw name is
    // used. FileManagerCommands::AudioFileCutCommand is logged as AudioFileCutCommand.
    const char* mangled = typeid(command).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    const auto pos = name.rfind("::");
    if (pos != std::string::npos)
        name = name.substr(pos + 2);
    return std::wstring(name.begin(), name.end());
}

void CommandHistory::dropFrom(std::int32_t position)
{
    // Newest first, so that a command's garbage collection never sees a later command's pieces
    // referring to frames it is about to drop.
    while (size() > position)
        m_commands.pop_back();
    if (m_current > size())
        m_current = size();
}

void CommandHistory::execute(std::unique_ptr<Command> command, bool alreadyDone)
{
    if (!command)
        return;
    dropFrom(m_current);
    m_commands.push_back(std::move(command));
    m_current = size();
    // Over the limit, the oldest commands go and the boundary shifts with them: with a limit of 3
    // and three done commands, a fourth gives m_current 4, then 3 after one removal.
    while (m_current > m_limit) {
        --m_current;
        m_commands.pop_front();
    }
    Command& newest = *m_commands.back();
    logPrintf(LogMessage, L"Executing command: %s %s", className(newest).c_str(), newest.description().c_str());
    // With alreadyDone the change is already in place, so the command is only recorded. One that
    // answers false is removed again and cannot be undone.
    if (!alreadyDone && !newest.execute()) {
        dropLast();
        m_current = size();
    }
}

void CommandHistory::undo()
{
    if (m_current <= 0 || m_current > size())
        return;
    --m_current;
    Command& command = *m_commands[static_cast<size_t>(m_current)];
    logPrintf(LogMessage, L"Undoing command: %s %s", className(command).c_str(), command.description().c_str());
    command.undo();
}

void CommandHistory::redo()
{
    if (m_current < 0 || m_current >= size())
        return;
    Command& command = *m_commands[static_cast<size_t>(m_current)];
    logPrintf(LogMessage, L"Redoing command: %s %s", className(command).c_str(), command.description().c_str());
    // The boundary moves only after success. On failure this command and the later ones are
    // dropped, since those were made on top of its result.
    if (command.execute()) {
        ++m_current;
    } else {
        logPrintf(LogMessage, "redo command was cancelled.");
        discardRedo();
    }
}

void CommandHistory::discardRedo()
{
    dropFrom(m_current);
}

void CommandHistory::reset()
{
    // Zeroing the boundary first makes every entry redoable, and dropFrom then destroys them
    // newest first.
    m_current = 0;
    dropFrom(0);
}

void CommandHistory::dropLast()
{
    if (m_commands.empty())
        return;
    m_commands.pop_back();
    if (m_current > size())
        m_current = size();
}

std::vector<std::wstring> CommandHistory::undoNames() const
{
    std::vector<std::wstring> names;
    for (std::int32_t i = m_current - 1; i >= 0; --i)
        names.push_back(m_commands[static_cast<size_t>(i)]->shortName());
    return names;
}

std::vector<std::wstring> CommandHistory::redoNames() const
{
    std::vector<std::wstring> names;
    for (std::int32_t i = m_current; i < size(); ++i)
        names.push_back(m_commands[static_cast<size_t>(i)]->shortName());
    return names;
}

void CommandHistory::visitAll(CommandVisitor& visitor)
{
    for (auto& command : m_commands)
        if (!visitor.visit(command.get()))
            return;
}

// Walks from the newest done command backwards, so a visitor that stops at its first match has the
// most recent one.
void CommandHistory::visitUndoable(CommandVisitor& visitor)
{
    for (std::int32_t i = m_current - 1; i >= 0; --i)
        if (!visitor.visit(m_commands[static_cast<size_t>(i)].get()))
            return;
}

Command* CommandHistory::at(std::int32_t i) const
{
    return i >= 0 && i < size() ? m_commands[static_cast<size_t>(i)].get() : nullptr;
}
