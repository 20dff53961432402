#pragma once
// The process log at the message level for one block, and the text of its last entry.

#include "foundation/Log.h"

#include <QString>

class LogCapture
{
public:
    LogCapture() : saved(Logger::instance().level()) { Logger::instance().setLevel(LogMessage); }
    ~LogCapture() { Logger::instance().setLevel(saved); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QString last() const { return QString::fromStdWString(Logger::instance().lastText()); }

private:
    int saved;
};
