// Helpers of the database tests: a captured log and small SQL queries on a database file.
#pragma once

#include "engine/store/database/Sqlite3x.h"
#include "foundation/Log.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace dbtest {

// Opens the process log at a file of the test's temporary folder and reads its lines back.
class LogCapture
{
public:
    explicit LogCapture(const QString& path) : m_path(path)
    {
        Logger::instance().open(m_path.toUtf8().constData(), LogMessage, true);
    }

    QStringList lines() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        QString text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (unit != 0xFEFF)
                text.append(QChar(unit));
        }
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : lines())
            if (line.contains(part))
                ++n;
        return n;
    }

    int errorCount() const { return count(QStringLiteral("(Error)")); }

private:
    QString m_path;
};

inline int queryInt(sqlite3x::sqlite3_connection& con, const std::string& sql)
{
    return con.exec_int(sql);
}

inline std::string queryText(sqlite3x::sqlite3_connection& con, const std::string& sql)
{
    sqlite3x::sqlite3_command cmd(con, sql);
    auto cur = cmd.cursor();
    return cur.step() ? cur.getstring(0) : std::string("<no row>");
}

// Another process that holds the database locked for a while: with a write transaction (other
// writers wait, readers go on) or exclusively (a write transaction in its commit, which keeps
// even readers out). start() returns once the lock is held.
class LockHolder
{
public:
    enum Kind
    {
        Exclusive,
        Writing,
    };

    LockHolder() = default;
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { wait(); }

    bool start(const QString& dbPath, int holdMs, Kind kind = Exclusive)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            int code = 0;
            try {
                sqlite3x::sqlite3_connection con(dbPath.toStdWString());
                if (kind == Exclusive) {
                    con.exec("BEGIN EXCLUSIVE");
                } else {
                    con.exec("BEGIN IMMEDIATE");
                    con.exec("UPDATE meta SET value=value WHERE key='version'");
                }
                const char c = 'x';
                if (::write(ready[1], &c, 1) != 1)
                    code = 2;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                con.exec("COMMIT");
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        ::close(ready[1]);
        char c = 0;
        const bool held = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        return held;
    }

    // Waits until the other process has let go; true when it held and released the lock.
    bool wait()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        const bool ok = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = -1;
        return ok;
    }

private:
    pid_t m_pid = -1;
};

} // namespace dbtest
