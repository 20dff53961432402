/*
 * Wraps the SQLite C library in objects that own its handles and turn its failures into
 * exceptions. A connection owns the database handle, a command compiles one statement on it, and
 * cursors step that statement and read its columns. The exec calls of the connection go through a
 * temporary command, and those of the command through a temporary cursor, so every step passes
 * through the same place, which also tells the connection that a lock may have come free.
 * Connections must outlive their commands, and commands their cursors, since each keeps a plain
 * reference or pointer to the one before. The transaction guard issues its statements through the
 * connection and rolls back unless committed.
 */
#include "engine/store/database/Sqlite3x.h"

#include "foundation/StringUtils.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sqlite3x {

// ---------------------------------------------------------------------------------------------

database_error::database_error(const sqlite3_connection& connection)
    : m_message("sqlite3_connection[" + connection.db_name() + "]: " + connection.error_text())
    , m_code(connection.error_code())
{
}

database_error::database_error(const char* format, ...)
{
    if (!format) {
        m_message = "database error";
        return;
    }
    // At least 2048 bytes, more for a long format: a format of 1500 characters gets 3000.
    const std::size_t size = std::max<std::size_t>(2048, 2 * std::strlen(format));
    std::vector<char> buffer(size, '\0');
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer.data(), size, format, args);
    va_end(args);
    if (n < 0) {
        m_message = std::string("database error (unformattable message: ") + format + ")";
        return;
    }
    // vsnprintf returns the length the whole text would have had, so a value equal to the size is
    // already a cut, the terminator having taken the last byte. With 2048 bytes, 2047 characters
    // remain and the last three become dots.
    if (static_cast<std::size_t>(n) >= size) {
        // Cut to the buffer less its terminator; the last three characters mark the cut.
        m_message.assign(buffer.data(), size - 1);
        m_message.replace(m_message.size() - 3, 3, "...");
    } else {
        m_message.assign(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Takes the message as it stands, without formatting, so a percent sign in SQL or in a path does
// no harm.
database_error database_error::with_code(int code, const std::string& message)
{
    database_error error;
    error.m_message = message;
    error.m_code = code;
    return error;
}

// ---------------------------------------------------------------------------------------------

sqlite3_connection::sqlite3_connection() = default;

sqlite3_connection::sqlite3_connection(const std::wstring& path)
{
    const std::u16string p = wideToUtf16(path);
    // Error texts and log lines name the file, however it was opened.
    m_name = wideToUtf8(path);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open16(p.c_str(), &db);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        if (db)
            sqlite3_close(db);
        throw database_error::with_code(rc, "unable to open database");
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // A virtual call made in a constructor reaches this class's own after_open, not an
        // override; overrides run through open(). On an exception the destructor does not run
        // either, so the handle is closed here.
        after_open();
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

sqlite3_connection::~sqlite3_connection()
{
    // close() throws when SQLite refuses, and an exception must not leave a destructor.
    try {
        close();
    } catch (const database_error&) {
        // A refused close leaves the handle to the library's own clean-up; nothing else to do.
    }
}

void sqlite3_connection::open(const char* path)
{
    // Closes the previous database first; if that throws, the new one is not opened. After a
    // failed open the connection stays closed but already carries the new name.
    close();
    m_name = path ? path : "";
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path ? path : "", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (db)
            sqlite3_close(db);
        throw database_error::with_code(rc, std::string("unable to open database ") + (path ? path : "<null>"));
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    try {
        after_open();
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void sqlite3_connection::after_open() {}

bool sqlite3_connection::in_transaction() const
{
    // SQLite switches autocommit off from BEGIN until commit or rollback, so this also notices a
    // transaction that the library ended by itself after an error.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void sqlite3_connection::close()
{
    if (!m_db)
        return;
    sqlite3* db = m_db;
    m_db = nullptr;
    if (sqlite3_close(db) != SQLITE_OK) {
        // Puts the handle back for a moment, because database_error reads its text and code
        // through m_db. The refusal usually means a statement is not finalized yet;
        // sqlite3_close_v2 then frees the handle once the last one is.
        m_db = db;
        database_error error(*this);
        // The handle cannot be used any more in a defined way; let the library finish it later.
        sqlite3_close_v2(db);
        m_db = nullptr;
        throw error;
    }
}

void sqlite3_connection::requireOpen() const
{
    if (!m_db)
        throw database_error("database is not open");
}

void sqlite3_connection::exec(const std::string& sql)
{
    requireOpen();
    sqlite3_command(*this, sql).exec();
}

int sqlite3_connection::exec_int(const std::string& sql)
{
    requireOpen();
    return sqlite3_command(*this, sql).exec_int();
}

std::int64_t sqlite3_connection::exec_int64(const std::string& sql)
{
    requireOpen();
    return sqlite3_command(*this, sql).exec_int64();
}

std::int64_t sqlite3_connection::insert_id()
{
    // The library remembers the rowid per connection, so read it before another insert runs on the
    // same connection.
    requireOpen();
    return sqlite3_last_insert_rowid(m_db);
}

void sqlite3_connection::set_busy_timeout(int milliseconds)
{
    requireOpen();
    m_busyTimeoutMs = std::max(0, milliseconds);
    // The handler is registered on the current handle, so it has to be set again after a reopen.
    // It receives this object's address, which stays valid because connections cannot be copied or
    // moved.
    sqlite3_busy_handler(m_db, &sqlite3_connection::busy_handler, this);
}

// SQLite calls this when a lock is taken, with count the number of earlier calls for the same
// lock. Returning 0 lets the statement fail with busy, 1 makes the library try again. The steady
// clock keeps waits right when the system time is changed.
int sqlite3_connection::busy_handler(void* connection, int count)
{
    auto* self = static_cast<sqlite3_connection*>(connection);
    if (self->m_busyTimeoutMs <= 0)
        return 0;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Each refusal moves the window on. With a timeout of 1000 ms and a last refusal at 10000, a
    // call at 15000 is refused and becomes the last refusal; the next at 22000 comes 7000 ms
    // later, over the 6000 allowed, and waits again.
    if (self->m_heldElsewhere) {
        // Found locked again and again: still held. Long after the last time, it may be free of
        // that holder and locked only for a moment by another: wait again.
        if (now - self->m_lastRefusalMs <= std::int64_t(kHeldForgetFactor) * self->m_busyTimeoutMs) {
            self->m_lastRefusalMs = now;
            return 0;
        }
        self->m_heldElsewhere = false;
        // Makes the test below start the clock afresh instead of measuring from an old wait.
        count = 0;
    }
    if (count == 0)
        self->m_waitStartMs = now;
    const std::int64_t waited = now - self->m_waitStartMs;
    if (waited >= self->m_busyTimeoutMs) {
        self->m_heldElsewhere = true;
        self->m_lastRefusalMs = now;
        ++self->m_expiredWaits;
        return 0;
    }
    // Short naps first, as the library's own handler takes them: most locks are held briefly.
    static constexpr int kNaps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kNapCount = static_cast<int>(sizeof kNaps / sizeof kNaps[0]);
    // Counts 0 to 11 take their nap from the table, later ones 100 ms. The nap is cut to the time
    // left: after 980 of 1000 ms it lasts 20.
    const int nap = count < kNapCount ? kNaps[count] : 100;
    sqlite3_sleep(static_cast<int>(std::min<std::int64_t>(nap, self->m_busyTimeoutMs - waited)));
    return 1;
}

void sqlite3_connection::step_succeeded()
{
    // Only a transaction on the main database file proves that a lock was obtained; work on
    // temporary tables does not. BEGIN IMMEDIATE or a row of a running read clears the flag, while
    // a lone autocommit write has normally released its lock by the time its step returns.
    if (m_heldElsewhere && m_db && sqlite3_txn_state(m_db, "main") != SQLITE_TXN_NONE)
        m_heldElsewhere = false;
}

std::string sqlite3_connection::error_text() const
{
    if (!m_db)
        return {};
    const char* text = sqlite3_errmsg(m_db);
    return text ? text : "";
}

int sqlite3_connection::error_code() const
{
    return m_db ? sqlite3_extended_errcode(m_db) : 0;
}

// ---------------------------------------------------------------------------------------------

sqlite3_command::sqlite3_command(sqlite3_connection& connection, const std::string& sql)
    : m_connection(connection)
{
    prepare(sql);
}

sqlite3_command::~sqlite3_command()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void sqlite3_command::prepare(const std::string& sql)
{
    finalize();
    if (!m_connection.handle())
        throw database_error("database is not open");
    sqlite3_stmt* stmt = nullptr;
    // Compiles just the first statement of the text, and the tail is dropped, so pass one
    // statement per command. Text holding only blanks or a comment succeeds with a null statement,
    // and a later step then throws.
    const int rc = sqlite3_prepare_v2(m_connection.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt)
            sqlite3_finalize(stmt);
        const database_error text("sqlite3_command::prepare([%s]) failed. Reason=[%s]", sql.c_str(),
                                  m_connection.error_text().c_str());
        // Keep the library's code: a busy schema read must not look like a broken database.
        throw database_error::with_code(m_connection.error_code(), text.what());
    }
    m_stmt = stmt;
    m_columnCount = sqlite3_column_count(stmt);
}

void sqlite3_command::check(int rc)
{
    if (rc != SQLITE_OK)
        throw database_error(m_connection);
}

void sqlite3_command::bind(int index, int value)
{
    // Bindings survive a reset, so a command can be run again with only some values changed.
    // SQLite refuses to bind while the statement is part way through its rows; close its cursors
    // first.
    check(sqlite3_bind_int(m_stmt, index, value));
}

void sqlite3_command::bind64(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
}

void sqlite3_command::bind(int index, const std::string& utf8)
{
    check(sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

void sqlite3_command::bind(int index, const std::wstring& text)
{
    const std::u16string utf16 = wideToUtf16(text);
    // The length is in bytes, two per UTF-16 unit: three units give 6. SQLITE_TRANSIENT is needed
    // because the converted string ends with this method.
    check(sqlite3_bind_text16(m_stmt, index, utf16.data(), static_cast<int>(utf16.size() * 2), SQLITE_TRANSIENT));
}

sqlite3_cursor sqlite3_command::cursor()
{
    return sqlite3_cursor(*this);
}

void sqlite3_command::exec()
{
    sqlite3_cursor c(*this);
    // One step completes a statement that yields no rows; further rows of a query are not fetched.
    // The cursor resets the statement on leaving, also when the step throws.
    c.step();
}

int sqlite3_command::exec_int()
{
    sqlite3_cursor c(*this);
    // No row is an error, but a NULL value reads as 0: max() over an empty table gives 0, while a
    // lookup without a match throws.
    if (!c.step())
        throw database_error("nothing to read");
    return c.getint(0);
}

std::int64_t sqlite3_command::exec_int64()
{
    sqlite3_cursor c(*this);
    if (!c.step())
        throw database_error("nothing to read");
    return c.getint64(0);
}

void sqlite3_command::finalize()
{
    if (!m_stmt)
        return;
    // sqlite3_finalize always releases the statement; a failing code only repeats the last
    // step's error, which that step already threw.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_columnCount = 0;
}

// ---------------------------------------------------------------------------------------------

sqlite3_cursor::sqlite3_cursor(sqlite3_command& command)
    : m_command(&command)
{
    // All cursors of a command share one statement and so one position; the count tells which
    // close is the last.
    ++command.m_cursors;
}

sqlite3_cursor::sqlite3_cursor(sqlite3_cursor&& other) noexcept
    : m_command(other.m_command)
{
    // The source's share of the count passes to this cursor, so the count stays unchanged and
    // closing the source does nothing.
    other.m_command = nullptr;
}

sqlite3_cursor& sqlite3_cursor::operator=(sqlite3_cursor&& other) noexcept
{
    if (this != &other) {
        close();
        m_command = other.m_command;
        other.m_command = nullptr;
    }
    return *this;
}

sqlite3_cursor::~sqlite3_cursor()
{
    close();
}

void sqlite3_cursor::close() noexcept
{
    if (!m_command)
        return;
    sqlite3_command* command = m_command;
    m_command = nullptr;
    if (--command->m_cursors <= 0) {
        command->m_cursors = 0;
        // The reset rewinds the statement and ends its read, so a cursor left open can keep a lock
        // on the database. Its result code would only repeat an error already thrown by step().
        if (command->m_stmt)
            sqlite3_reset(command->m_stmt);
    }
}

bool sqlite3_cursor::step()
{
    if (!m_command)
        throw database_error("sqlite3_cursor::step(): reader is closed");
    if (!m_command->m_stmt)
        throw database_error("sqlite3_cursor::step(): statement is finalized");
    // Do not step again after false: SQLite would start the statement over.
    const int rc = sqlite3_step(m_command->m_stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        m_command->m_connection.step_succeeded();
        return rc == SQLITE_ROW;
    }
    throw database_error(m_command->m_connection);
}

void sqlite3_cursor::checkColumn(const char* getter, int index) const
{
    if (!m_command)
        throw database_error("sqlite3_cursor::%s(%d): reader is closed", getter, index);
    // Columns count from 0, unlike parameters: with three columns, 0 to 2 pass. A finalized
    // statement has a column count of 0, so every index is refused.
    if (index < 0 || index > m_command->m_columnCount - 1)
        throw database_error("sqlite3_cursor::%s(%d): index out of range", getter, index);
}

int sqlite3_cursor::getint(int index)
{
    checkColumn("getint", index);
    return sqlite3_column_int(m_command->m_stmt, index);
}

std::int64_t sqlite3_cursor::getint64(int index)
{
    checkColumn("getint64", index);
    return sqlite3_column_int64(m_command->m_stmt, index);
}

std::string sqlite3_cursor::getstring(int index)
{
    checkColumn("string", index);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_command->m_stmt, index));
    // Ask for the size after the text, since fetching the text may convert the value and change
    // its length. NULL comes back as an empty string; isnull tells the two apart.
    const int bytes = sqlite3_column_bytes(m_command->m_stmt, index);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

std::wstring sqlite3_cursor::getwstring(int index)
{
    checkColumn("wstring", index);
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_command->m_stmt, index));
    const int bytes = sqlite3_column_bytes16(m_command->m_stmt, index);
    return text ? utf16ToWide(text, static_cast<std::size_t>(bytes) / 2) : std::wstring();
}

bool sqlite3_cursor::isnull(int index)
{
    checkColumn("isnull", index);
    // Call this before a getter on the same column, because the type is undefined once a getter
    // has converted the value.
    return sqlite3_column_type(m_command->m_stmt, index) == SQLITE_NULL;
}

// ---------------------------------------------------------------------------------------------

sqlite3_transaction_guard::sqlite3_transaction_guard(sqlite3_connection& connection, bool begin, scope what)
    : m_connection(connection)
{
    if (begin) {
        // Database work takes the write lock at once (waiting through the busy timeout): a
        // deferred transaction that reads first and then writes fails at once with busy while
        // another connection writes, without waiting. Temporary tables are the connection's own.
        m_connection.exec(what == scope::database ? "BEGIN IMMEDIATE" : "BEGIN");
        // Set only after BEGIN succeeded, so a guard never rolls back a transaction it did not
        // start.
        m_active = true;
    }
}

sqlite3_transaction_guard::~sqlite3_transaction_guard()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (const database_error&) {
        // SQLite has already rolled back when the failing statement ended the transaction.
    }
}

void sqlite3_transaction_guard::commit()
{
    m_connection.exec("commit");
    // Cleared after the statement, so when the commit fails, for instance with busy, the guard is
    // still active and its destructor rolls back.
    m_active = false;
}

void sqlite3_transaction_guard::rollback()
{
    if (!m_active)
        return;
    // Cleared before the statement, so a rollback that throws is not tried a second time by the
    // destructor.
    m_active = false;
    m_connection.exec("rollback");
}

} // namespace sqlite3x
