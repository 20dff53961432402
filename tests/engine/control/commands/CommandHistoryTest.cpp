// The command history: limit, undo and redo positions, failing commands, names and walks.
#include "engine/control/commands/CommandHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CommandHistoryTestDetail {

// Writes what happens to it into a shared journal.
class JournalCommand : public Command
{
public:
    // Keeps a reference to the journal, and the destructor writes to it too, so the journal must
    // outlive every command made with it.
    JournalCommand(std::vector<std::string>& journal, std::string name, bool executeSucceeds = true)
        : m_succeeds(executeSucceeds), m_journal(journal), m_name(std::move(name))
    {
    }
    // Makes deletion visible, which lets the tests check when and in which order the history frees
    // its commands.
    ~JournalCommand() override { m_journal.push_back("delete " + m_name); }
    // Writes its "do" entry even when it then reports failure, so a failed command shows as "do"
    // followed by "delete".
    bool execute() override
    {
        perform();
        return m_succeeds;
    }
    void perform() override { m_journal.push_back("do " + m_name); }
    void undo() override { m_journal.push_back("undo " + m_name); }
    // Widens character by character, which is right only for plain ASCII names such as those used
    // here.
    std::wstring shortName() const override { return std::wstring(m_name.begin(), m_name.end()); }

    // What the next execute (or redo) answers.
    bool m_succeeds;

private:
    std::vector<std::string>& m_journal;
    std::string m_name;
};

class NameCollector : public CommandVisitor
{
public:
    explicit NameCollector(std::wstring stopAt = {}) : m_stopAt(std::move(stopAt)) {}
    // The name is stored before the decision to stop, so the command that ends the walk is still
    // in the list.
    bool visit(Command* command) override
    {
        names.push_back(command->shortName());
        return command->shortName() != m_stopAt;
    }
    std::vector<std::wstring> names;

private:
    std::wstring m_stopAt;
};

class CommandHistoryFixture : public ::testing::Test
{
protected:
    std::unique_ptr<JournalCommand> make(const std::string& name, bool succeeds = true)
    {
        return std::make_unique<JournalCommand>(journal, name, succeeds);
    }
    void executeAll(CommandHistory& h, std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            h.execute(make(n));
    }
    // Belongs to the fixture, while the histories are locals of the test bodies. They are
    // destroyed first, so the commands they delete can still write here.
    std::vector<std::string> journal;
};

// Commands c0 to c50 are one more than the limit. The oldest is deleted before the new one runs,
// hence "delete c0" directly before "do c50", and c1 moves to index 0.
TEST_F(CommandHistoryFixture, TheCommandBeyondTheLimitDeletesTheOldest)
{
    CommandHistory h(50);
    for (int i = 0; i < 51; ++i)
        h.execute(make("c" + std::to_string(i)));
    EXPECT_EQ(h.size(), 50);
    EXPECT_EQ(h.current(), 50);
    EXPECT_EQ(h.at(0)->shortName(), L"c1");
    EXPECT_EQ(journal[journal.size() - 2], "delete c0");
    EXPECT_EQ(journal.back(), "do c50");
}

// setLimit alone deletes nothing: seven commands remain with a limit of 5. The next execute
// removes a, b and c to make room for h.
TEST_F(CommandHistoryFixture, ALoweredLimitTakesEffectAtTheNextExecute)
{
    CommandHistory h(50);
    executeAll(h, {"a", "b", "c", "d", "e", "f", "g"});
    h.setLimit(5);
    EXPECT_EQ(h.size(), 7);
    h.execute(make("h"));
    EXPECT_EQ(h.size(), 5);
    EXPECT_EQ(h.undoNames(), (std::vector<std::wstring>{L"h", L"g", L"f", L"e", L"d"}));
}

// Zero and negative limits both act like a limit of 1: a is deleted to make room and b still runs.
TEST_F(CommandHistoryFixture, ALimitBelowOneStillKeepsAndRunsTheNewestCommand)
{
    for (int limit : {0, -3}) {
        // The history of the previous round wrote its last "delete" when it went out of scope, so
        // the journal is emptied before each round.
        journal.clear();
        CommandHistory h(limit);
        h.execute(make("a"));
        h.execute(make("b"));
        EXPECT_EQ(h.size(), 1);
        EXPECT_EQ(h.current(), 1);
        EXPECT_EQ(journal, (std::vector<std::string>{"do a", "delete a", "do b"}));
    }
}

// After two undos only a is still applied. The commands c and b can no longer be redone once d
// arrives, and they are deleted before d runs.
TEST_F(CommandHistoryFixture, ExecuteAfterUndosDropsTheRedoTailNewestFirst)
{
    CommandHistory h;
    executeAll(h, {"a", "b", "c"});
    h.undo();
    h.undo();
    journal.clear();
    h.execute(make("d"));
    EXPECT_EQ(journal, (std::vector<std::string>{"delete c", "delete b", "do d"}));
    EXPECT_EQ(h.size(), 2);
    EXPECT_EQ(h.current(), 2);
    EXPECT_FALSE(h.canRedo());
}

TEST_F(CommandHistoryFixture, UndoAtTheStartAndRedoAtTheEndDoNothing)
{
    CommandHistory h;
    h.undo();
    h.redo();
    executeAll(h, {"a"});
    journal.clear();
    h.redo();
    EXPECT_TRUE(journal.empty());
    // The first undo takes back a; the second finds position 0 and must leave no entry.
    h.undo();
    h.undo();
    EXPECT_EQ(journal, (std::vector<std::string>{"undo a"}));
    EXPECT_EQ(h.current(), 0);
    h.redo();
    EXPECT_EQ(h.current(), 1);
    EXPECT_EQ(journal.back(), "do a");
}

// The failed command ran but takes no place in the history, so the position stays at 1.
TEST_F(CommandHistoryFixture, AFailingNewCommandIsRemovedAtOnce)
{
    CommandHistory h;
    executeAll(h, {"a"});
    h.execute(make("cancelled", false));
    EXPECT_EQ(h.size(), 1);
    EXPECT_EQ(h.current(), 1);
    EXPECT_EQ(journal.back(), "delete cancelled");
    // An already-made change is kept without running it.
    h.execute(make("done elsewhere", false), true);
    EXPECT_EQ(h.size(), 2);
    EXPECT_EQ(journal.back(), "delete cancelled");
}

TEST_F(CommandHistoryFixture, AFailingRedoRemovesThatCommandAndEveryLaterOne)
{
    CommandHistory h;
    executeAll(h, {"a", "b", "c"});
    h.undo();
    h.undo();
    // The cast holds because this test puts nothing but JournalCommands into the history. The
    // command succeeded the first time and is switched to fail only for the redo.
    static_cast<JournalCommand*>(h.at(1))->m_succeeds = false;
    h.redo();
    EXPECT_EQ(h.current(), 1);
    // When b fails, c goes as well, since it was made on top of b's result; only a is left.
    EXPECT_EQ(h.size(), 1);
    EXPECT_EQ(h.redoNames(), std::vector<std::wstring>{});
    EXPECT_EQ(h.undoNames(), (std::vector<std::wstring>{L"a"}));
}

// Both lists start at the current position and lead away from it: with a and b applied, undo
// offers b first and redo offers c first.
TEST_F(CommandHistoryFixture, NamesListTheUndoableNewestFirstAndTheRedoableNextFirst)
{
    CommandHistory h;
    executeAll(h, {"a", "b", "c", "d"});
    h.undo();
    h.undo();
    EXPECT_EQ(h.undoNames(), (std::vector<std::wstring>{L"b", L"a"}));
    EXPECT_EQ(h.redoNames(), (std::vector<std::wstring>{L"c", L"d"}));
    // Deletes only the undone commands c and d; the applied a and b stay.
    h.discardRedo();
    EXPECT_EQ(h.redoNames(), std::vector<std::wstring>{});
    EXPECT_EQ(h.size(), 2);
}

TEST_F(CommandHistoryFixture, WalksVisitInTheirOrderAndStopWhenTheVisitorSaysSo)
{
    CommandHistory h;
    executeAll(h, {"a", "b", "c", "d"});
    h.undo();
    NameCollector all;
    // Goes from oldest to newest and ignores the current position, so the undone d is visited too.
    h.visitAll(all);
    EXPECT_EQ(all.names, (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
    NameCollector undoable;
    // Starts at the last applied command, c, and goes back; d is skipped because it is undone.
    h.visitUndoable(undoable);
    EXPECT_EQ(undoable.names, (std::vector<std::wstring>{L"c", L"b", L"a"}));
    NameCollector stopping(L"b");
    h.visitUndoable(stopping);
    EXPECT_EQ(stopping.names, (std::vector<std::wstring>{L"c", L"b"}));
    NameCollector stoppingAll(L"a");
    h.visitAll(stoppingAll);
    EXPECT_EQ(stoppingAll.names, (std::vector<std::wstring>{L"a"}));
}

TEST_F(CommandHistoryFixture, ResetDeletesEveryCommandNewestFirst)
{
    {
        CommandHistory h;
        executeAll(h, {"a", "b", "c"});
        // Leaves c undone, to show that reset also deletes commands behind the current position.
        h.undo();
        journal.clear();
        h.reset();
        EXPECT_EQ(journal, (std::vector<std::string>{"delete c", "delete b", "delete a"}));
        EXPECT_EQ(h.size(), 0);
        EXPECT_EQ(h.current(), 0);
        // The history can be used again after a reset. Command x is left in it so that the end of
        // the block shows the destructor deleting it.
        executeAll(h, {"x"});
        journal.clear();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"delete x"}));
}

// The journal is declared before the command and so is destroyed after it, which the command's
// destructor relies on.
TEST(CommandHistoryNames, TheClassNameLeavesOutTheNamespace)
{
    std::vector<std::string> journal;
    JournalCommand c(journal, "n");
    EXPECT_EQ(CommandHistory::className(c), L"JournalCommand");
}

} // namespace CommandHistoryTestDetail
