// Helpers shared by the MarkerDB sources (not part of the public interface).
#pragma once

#include "engine/store/database/Sqlite3x.h"
#include "foundation/StringUtils.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace markerdb_detail {

inline std::string toUtf8(const std::wstring& text)
{
    return wideToUtf8(text);
}

inline std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The program's one UTF-8 decoder, so that texts read here match those read everywhere else.
inline std::wstring fromUtf8(const std::string& text)
{
    return toWide(text);
}

} // namespace markerdb_detail
