// Helpers shared by the MarkerDB sources (not part of the public interface).
#pragma once

#include "Engine/database/Sqlite3x.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace markerdb_detail {

inline std::string toUtf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toUtf8().toStdString();
}

inline std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

inline std::wstring fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
}

} // namespace markerdb_detail
