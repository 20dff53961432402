// Thin object layer over the SQLite C library: connection, prepared command with parameter
// binding, forward-only cursor and a transaction scope guard. Every failure of the library is
// thrown as sqlite3x::database_error; the layer never logs. One thread at a time per connection.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite3x {

class sqlite3_connection;

class database_error : public std::exception
{
public:
    // "sqlite3_connection[<name>]: <error text>", carrying the library's extended error code.
    explicit database_error(const sqlite3_connection& connection);
    // printf-style message of the layer itself (error code 0).
    explicit database_error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A message of this layer that still carries the library's result code.
    static database_error with_code(int code, const std::string& message);
    database_error(const database_error& other) = default;
    database_error& operator=(const database_error& other) = default;

    const char* what() const noexcept override { return m_message.c_str(); }
    // The library's extended result code of the failure, 0 for errors of this layer.
    int code() const noexcept { return m_code; }

private:
    database_error() = default;

    std::string m_message;
    int m_code = 0;
};

class sqlite3_connection
{
public:
    sqlite3_connection();
    // Opens (creating when missing, read-write) a database file given as a wide path.
    explicit sqlite3_connection(const std::wstring& path);
    virtual ~sqlite3_connection();

    sqlite3_connection(const sqlite3_connection&) = delete;
    sqlite3_connection& operator=(const sqlite3_connection&) = delete;

    virtual void open(const char* path);
    void close();

    void exec(const std::string& sql);
    int exec_int(const std::string& sql);
    std::int64_t exec_int64(const std::string& sql);
    std::int64_t insert_id();

    // Waits up to this many milliseconds for another connection's lock before failing with busy;
    // 0 never waits. Once a wait has run out, the database counts as held by another process:
    // later statements fail with busy at once instead of waiting again (a program must not stand
    // still for a timeout per statement), until one of them finds the database free (holds a
    // lock of it after a step), forget_held_elsewhere is called, or no statement has found it
    // locked for kHeldForgetFactor timeouts. Changing the timeout keeps that state.
    void set_busy_timeout(int milliseconds);
    static constexpr int kHeldForgetFactor = 6;
    // True while the database counts as held by another process (see set_busy_timeout).
    bool held_elsewhere() const { return m_heldElsewhere; }
    // The next statement waits again (for one that must not fail for want of waiting).
    void forget_held_elsewhere() { m_heldElsewhere = false; }
    // How many waits for a lock ran out on this connection.
    int expired_waits() const { return m_expiredWaits; }

    std::string db_name() const { return m_name; }
    std::string error_text() const;
    int error_code() const;
    bool is_open() const { return m_db != nullptr; }
    // True while an explicit transaction is open on this connection.
    bool in_transaction() const;
    sqlite3* handle() const { return m_db; }

protected:
    virtual void after_open();

private:
    friend class sqlite3_cursor;
    void requireOpen() const;
    static int busy_handler(void* connection, int count);
    // After a step that succeeded: a lock of the database file shows that it is free again.
    void step_succeeded();

    sqlite3* m_db = nullptr;
    std::string m_name;
    int m_busyTimeoutMs = 0;
    bool m_heldElsewhere = false;
    int m_expiredWaits = 0;
    std::int64_t m_waitStartMs = 0;
    std::int64_t m_lastRefusalMs = 0;
};

class sqlite3_cursor;

class sqlite3_command
{
public:
    sqlite3_command(sqlite3_connection& connection, const std::string& sql);
    ~sqlite3_command();

    sqlite3_command(const sqlite3_command&) = delete;
    sqlite3_command& operator=(const sqlite3_command&) = delete;

    void prepare(const std::string& sql);

    // Parameter indexes count from 1. Texts are copied by the library.
    void bind(int index, int value);
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) == 8)
    void bind(int index, T value)
    {
        bind64(index, static_cast<std::int64_t>(value));
    }
    void bind(int index, const std::string& utf8);
    void bind(int index, const char* utf8) { bind(index, std::string(utf8 ? utf8 : "")); }
    // Bound as UTF-16 text.
    void bind(int index, const std::wstring& text);

    sqlite3_cursor cursor();
    void exec();
    int exec_int();
    std::int64_t exec_int64();
    void finalize();

    int column_count() const { return m_columnCount; }

private:
    friend class sqlite3_cursor;
    void bind64(int index, std::int64_t value);
    void check(int rc);

    sqlite3_connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    int m_cursors = 0;
    int m_columnCount = 0;
};

class sqlite3_cursor
{
public:
    explicit sqlite3_cursor(sqlite3_command& command);
    sqlite3_cursor(sqlite3_cursor&& other) noexcept;
    sqlite3_cursor& operator=(sqlite3_cursor&& other) noexcept;
    ~sqlite3_cursor();

    sqlite3_cursor(const sqlite3_cursor&) = delete;
    sqlite3_cursor& operator=(const sqlite3_cursor&) = delete;

    // True when a row is available, false when the statement is done.
    bool step();
    int getint(int index);
    std::int64_t getint64(int index);
    std::string getstring(int index);
    std::wstring getwstring(int index);
    bool isnull(int index);
    void close() noexcept;

private:
    void checkColumn(const char* getter, int index) const;

    sqlite3_command* m_command = nullptr;
};

class sqlite3_transaction_guard
{
public:
    enum class scope
    {
        // BEGIN IMMEDIATE: the write lock of the database file at once.
        database,
        // BEGIN: for work on the connection's own temporary tables, which takes no lock that
        // another connection holds (a read of the database file takes its lock when it runs).
        temporary_tables,
    };

    explicit sqlite3_transaction_guard(sqlite3_connection& connection, bool begin = true,
                                       scope what = scope::database);
    ~sqlite3_transaction_guard();

    sqlite3_transaction_guard(const sqlite3_transaction_guard&) = delete;
    sqlite3_transaction_guard& operator=(const sqlite3_transaction_guard&) = delete;

    void commit();
    void rollback();
    bool active() const { return m_active; }

private:
    sqlite3_connection& m_connection;
    bool m_active = false;
};

} // namespace sqlite3x
