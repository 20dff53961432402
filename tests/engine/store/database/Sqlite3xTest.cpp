/*
 * Exercises the SQLite wrapper against real database files in temporary folders: connections,
 * commands, cursors, transaction guards and error texts. The fixture gives its tests a fresh
 * three-row table, and errorOf turns a thrown database_error into text that can be compared.
 * Commands borrow a connection and cursors borrow a command, so several tests depend on which of
 * them is still open. The remaining tests build errors or connections without the fixture.
 */
#include "engine/store/database/Sqlite3x.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

using sqlite3x::database_error;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_cursor;
using sqlite3x::sqlite3_transaction_guard;

namespace sqlite3x_test {

class Sqlite3xTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The accented letter makes every fixture test open its file through a non-ASCII wide
        // path.
        path = dir.filePath(QStringLiteral("t\u00e9st.db")).toStdWString();
        con = std::make_unique<sqlite3_connection>(path);
        con->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER);");
        // The ids are assigned as 1, 2 and 3, matching n; later tests count on these rows.
        con->exec("INSERT INTO t (name, n) VALUES ('a', 1), ('b', 2), ('c', 3);");
    }

    QTemporaryDir dir;
    std::wstring path;
    std::unique_ptr<sqlite3_connection> con;
};

// Runs the call and returns the message of its database_error, or a marker text when nothing was
// thrown. Other exception types pass through and fail the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const database_error& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace sqlite3x_test

using sqlite3x_test::Sqlite3xTest;
using sqlite3x_test::errorOf;

TEST_F(Sqlite3xTest, ExecIntWithoutRowThrowsNothingToRead)
{
    EXPECT_EQ(con->exec_int("SELECT COUNT(*) FROM t"), 3);
    // A query that yields no row must throw, since a returned 0 could not be told from a stored 0.
    EXPECT_EQ(errorOf([&] { con->exec_int("SELECT n FROM t WHERE n > 100"); }), "nothing to read");
    EXPECT_EQ(errorOf([&] { con->exec_int64("SELECT n FROM t WHERE n > 100"); }), "nothing to read");
}

TEST_F(Sqlite3xTest, ColumnIndexOutOfRangeNamesGetterAndIndex)
{
    sqlite3_command cmd(*con, "SELECT id, name FROM t");
    auto cur = cmd.cursor();
    ASSERT_TRUE(cur.step());
    EXPECT_EQ(errorOf([&] { cur.getint(3); }), "sqlite3_cursor::getint(3): index out of range");
    EXPECT_EQ(errorOf([&] { cur.getint64(3); }), "sqlite3_cursor::getint64(3): index out of range");
    EXPECT_EQ(errorOf([&] { cur.getstring(3); }), "sqlite3_cursor::string(3): index out of range");
    EXPECT_EQ(errorOf([&] { cur.getwstring(3); }), "sqlite3_cursor::wstring(3): index out of range");
    // Two columns are selected, so index 2 is the first one past the end.
    EXPECT_EQ(errorOf([&] { cur.getint(2); }), "sqlite3_cursor::getint(2): index out of range");
    EXPECT_EQ(cur.getstring(1), "a");
    cur.close();
    // Index 0 was valid a moment ago; after close the closed state is reported instead of a range
    // error.
    EXPECT_EQ(errorOf([&] { cur.getint(0); }), "sqlite3_cursor::getint(0): reader is closed");
    EXPECT_EQ(errorOf([&] { cur.step(); }), "sqlite3_cursor::step(): reader is closed");
}

TEST_F(Sqlite3xTest, CommandIsResetOnlyWhenItsLastCursorCloses)
{
    sqlite3_command cmd(*con, "SELECT name FROM t WHERE n >= ? ORDER BY n");
    // The rows come back as a, b, c. Both cursors below step through this one sequence, so what
    // one reads the other no longer sees.
    cmd.bind(1, 1);
    {
        auto first = cmd.cursor();
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.getstring(0), "a");
        {
            // A second cursor on the same command continues the same statement.
            auto second = cmd.cursor();
            ASSERT_TRUE(second.step());
            EXPECT_EQ(second.getstring(0), "b");
        }
        // Still not reset: the first cursor is open.
        ASSERT_TRUE(first.step());
        EXPECT_EQ(first.getstring(0), "c");
    }
    // SQLite refuses to bind to a statement that is still being stepped, so this works only
    // because both cursors have closed. With the bound value 2 the first row is b.
    cmd.bind(1, 2);
    auto again = cmd.cursor();
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.getstring(0), "b");
}

TEST_F(Sqlite3xTest, TransactionGuardRollsBackUnlessCommitted)
{
    {
        sqlite3_transaction_guard guard(*con);
        con->exec("DELETE FROM t");
        // The connection sees its own uncommitted delete; the count of 3 after the block shows
        // that the guard's destructor undid it.
        EXPECT_EQ(con->exec_int("SELECT COUNT(*) FROM t"), 0);
    }
    EXPECT_EQ(con->exec_int("SELECT COUNT(*) FROM t"), 3);
    try {
        sqlite3_transaction_guard guard(*con);
        con->exec("DELETE FROM t WHERE n = 1");
        // This throws before commit is reached, so unwinding destroys the guard and the row
        // deleted just above comes back.
        con->exec("SELECT nonsense FROM nowhere");
        guard.commit();
    } catch (const database_error&) {
    }
    EXPECT_EQ(con->exec_int("SELECT COUNT(*) FROM t"), 3);
    {
        sqlite3_transaction_guard guard(*con);
        con->exec("DELETE FROM t WHERE n = 1");
        guard.commit();
    }
    EXPECT_EQ(con->exec_int("SELECT COUNT(*) FROM t"), 2);
}

// A guard takes the write lock when it begins: while it is open another connection cannot
// begin writing, so a read-then-write transaction is never cut off by a busy error half way.
TEST_F(Sqlite3xTest, TransactionGuardHoldsTheWriteLockFromItsStart)
{
    sqlite3_connection other(path);
    // With no waiting time a locked database fails at once, which keeps the expected failure below
    // quick.
    other.set_busy_timeout(0);
    {
        sqlite3_transaction_guard guard(*con);
        EXPECT_TRUE(con->in_transaction());
        EXPECT_NE(errorOf([&] { other.exec("BEGIN IMMEDIATE"); }), "<no error>");
        guard.commit();
    }
    EXPECT_FALSE(con->in_transaction());
    // Succeeds only if the commit released the write lock.
    other.exec("BEGIN IMMEDIATE");
    other.exec("COMMIT");
}

// A connection opened by a wide path names its file in its errors.
TEST_F(Sqlite3xTest, ErrorsOfAWidePathConnectionNameTheFile)
{
    const std::string narrow = QString::fromStdWString(path).toStdString();
    EXPECT_EQ(con->db_name(), narrow);
    // A step failure (a taken primary key) carries the connection's name.
    const std::string error = errorOf([&] { con->exec("INSERT INTO t (id, name) VALUES (1, 'again')"); });
    // Only the bracketed connection name is searched for, so the rest of SQLite's message may
    // vary.
    EXPECT_NE(error.find("sqlite3_connection[" + narrow + "]"), std::string::npos) << error;
}

TEST(Sqlite3xErrorTest, LongFormattedMessageIsCutWithEllipsis)
{
    // Together with the ten digits of the format this makes a 5000-character message, which must
    // shrink to 2047 characters with the three dots included.
    const std::string arg(5000 - 10, 'x');
    const char* format = "0123456789%s%s%s%s"; // 18 characters
    const database_error e(format, arg.c_str(), "", "", "");
    const std::string text = e.what();
    EXPECT_EQ(text.size(), 2047u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_EQ(text.substr(0, 12), "0123456789xx");

    const database_error shortOne("value %d of %s", 7, "seven");
    EXPECT_STREQ(shortOne.what(), "value 7 of seven");
    // The copy must carry the formatted text as well, since exceptions can be copied while thrown
    // or caught.
    const database_error copy(shortOne);
    EXPECT_STREQ(copy.what(), "value 7 of seven");
}

TEST_F(Sqlite3xTest, PrepareFailureNamesStatementAndReason)
{
    const std::string msg = errorOf([&] { sqlite3_command cmd(*con, "SELEKT 1"); });
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(msg.rfind("sqlite3_command::prepare([SELEKT 1]) failed. Reason=[", 0), 0u) << msg;
    EXPECT_NE(msg.find("syntax error"), std::string::npos) << msg;
}

TEST_F(Sqlite3xTest, WideAndNarrowTextRoundTripThroughBothEncodings)
{
    // The three special characters take two, three and four bytes in UTF-8, and the last lies
    // beyond 16 bits, so a conversion that handles only short forms would fail here.
    const std::wstring wide = L"S\u00e4ngerin \u266b \U0001F3B5 take 3";
    sqlite3_command ins(*con, "INSERT INTO t (name, n) VALUES (?, ?)");
    ins.bind(1, wide);
    // Too large for 32 bits, so a narrowing bind or getter would lose it.
    ins.bind(2, static_cast<std::int64_t>(1) << 40);
    ins.exec();
    const std::int64_t id = con->insert_id();
    sqlite3_command sel(*con, "SELECT name, n FROM t WHERE id = ?");
    sel.bind(1, id);
    auto cur = sel.cursor();
    ASSERT_TRUE(cur.step());
    EXPECT_EQ(cur.getwstring(0), wide);
    EXPECT_EQ(cur.getstring(0), "S\xc3\xa4ngerin \xe2\x99\xab \xf0\x9f\x8e\xb5 take 3");
    EXPECT_EQ(cur.getint64(1), static_cast<std::int64_t>(1) << 40);
    EXPECT_FALSE(cur.step());
}

TEST(Sqlite3xConnectionTest, ClosedConnectionRefusesStatements)
{
    sqlite3_connection con;
    EXPECT_EQ(errorOf([&] { con.exec("SELECT 1"); }), "database is not open");
    EXPECT_EQ(errorOf([&] { con.insert_id(); }), "database is not open");
    EXPECT_EQ(con.error_text(), "");
    QTemporaryDir dir;
    // SQLite can create a missing file but not its missing folders. The failed open must leave the
    // connection object usable, as the next open shows.
    EXPECT_EQ(errorOf([&] { con.open(dir.filePath("missing/sub/x.db").toUtf8().constData()); })
                  .rfind("unable to open database ", 0),
              0u);
    con.open(dir.filePath("ok.db").toUtf8().constData());
    EXPECT_EQ(con.exec_int("SELECT 41 + 1"), 42);
    EXPECT_EQ(con.db_name(), dir.filePath("ok.db").toStdString());
}
