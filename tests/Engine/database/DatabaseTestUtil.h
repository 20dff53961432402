// Helpers of the database tests: a captured log and small SQL queries on a database file.
#pragma once

#include "Engine/database/Sqlite3x.h"
#include "foundation/Log.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <string>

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

} // namespace dbtest
