#include "foundation/Log.h"

#include "foundation/IO.h"
#include "foundation/StringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace LogDetail
{

// Longest printf outputs kept: a 2047-byte narrow buffer and 2047 wide characters.
constexpr size_t kNarrowPrintfBuffer = 2047;
constexpr size_t kWidePrintfKeep = 2047;

// UTF-16 little-endian bytes of the text, whatever the host's byte order.
std::string utf16leBytes(const std::wstring& text)
{
    const std::u16string units = wideToUtf16(text);
    std::string bytes;
    bytes.resize(units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>((units[i] >> 8) & 0xFF);
    }
    return bytes;
}

// "MM/DD/YY" and "HH:MM:SS" of the local time.
void dateAndTime(wchar_t (&date)[16], wchar_t (&time)[16])
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::wcsftime(date, 16, L"%m/%d/%y", &local);
    std::wcsftime(time, 16, L"%H:%M:%S", &local);
}

std::wstring buildLine(const wchar_t* date, const wchar_t* time, int level, const std::wstring& text)
{
    std::wstring line;
    line.reserve(32 + text.size());
    line += date;
    line += L' ';
    line += time;
    line += L": ";
    line += Logger::levelTag(level);
    line += text;
    line += L'\n';
    return line;
}

} // namespace LogDetail

Logger& Logger::instance()
{
    // Never destroyed: threads may still log while the process goes down.
    static Logger* const logger = new Logger;
    return *logger;
}

Logger::Logger() = default;

Logger::~Logger()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const wchar_t* Logger::levelTag(int level)
{
    switch (level) {
    case LogNoLogging: return L"(NoLogging) ";
    case LogError: return L"(Error)   ";
    case LogWarning: return L"(Warning) ";
    case LogMessage: return L"(Message) ";
    case LogEvent: return L",Event,";
    case LogDebug: return L"(Debug)   ";
    default: return L"";
    }
}

std::wstring Logger::formatLine(int level, const std::wstring& text)
{
    wchar_t date[16];
    wchar_t time[16];
    LogDetail::dateAndTime(date, time);
    return LogDetail::buildLine(date, time, level, text);
}

std::wstring Logger::lastText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastText;
}

void Logger::open(const char* path, int level, bool overwrite)
{
    m_path = path ? path : "";
    setLevel(level);

    const QString filePath = QString::fromUtf8(m_path.c_str());
    // The lock file lives beside the log, so its folder must exist first; without a log (level
    // 0) nothing is created, and a lock that cannot be taken then changes nothing.
    if (level > 0)
        QDir().mkpath(QFileInfo(filePath).absolutePath());

    // Only the first running instance writes the log; the lock stays held for the life of this
    // logger (of the process, for the global one). A crashed holder's lock is stale and taken
    // over; after a crash the dying process may still hold it for a moment, hence the wait.
    m_lock = std::make_unique<QLockFile>(filePath + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (this == &instance()) {
        // The process-wide logger is never destroyed: its lock file goes at a normal exit.
        static std::once_flag releaseAtExit;
        std::call_once(releaseAtExit, [] { std::atexit([] { instance().releaseLock(); }); });
    }
    if (!m_lock->tryLock(overwrite ? 0 : 2000)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            if (m_fd >= 0) {
                ::close(m_fd);
                m_fd = -1;
            }
            return;
        }
        // Any other failure (no access to the folder) lets the opening go on.
    }

    if (level <= 0)
        return;

    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    if (overwrite)
        flags |= O_TRUNC;
    // The log quotes marker texts and paths: a new one is readable by its owner alone.
    int fd = ::open(m_path.c_str(), flags, 0600);
    if (fd < 0)
        return;  // lines are lost silently, as with any unwritable log
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
        static const char bom[2] = {'\xFF', '\xFE'};
        IO::writeAllBytes(m_fd, bom, sizeof bom);
    }
    write(LogMessage, L"Program started");
}

void Logger::releaseLock()
{
    // A lock file that is already gone (its folder was removed) needs nothing.
    if (m_lock && m_lock->isLocked() && QFileInfo::exists(QString::fromUtf8(m_path.c_str()) + QStringLiteral(".lock")))
        m_lock->unlock();
}

void Logger::write(int level, const std::wstring& text)
{
    LogErrorCapture::note(level, text);
    const int threshold = this->level();
    if (level > threshold)
        return;
    wchar_t date[16];
    wchar_t time[16];
    LogDetail::dateAndTime(date, time);

    std::lock_guard<std::mutex> lock(m_mutex);
    if (text == m_lastText)
        return;
    const std::wstring line = LogDetail::buildLine(date, time, level, text);
    if (threshold == LogDebug) {
        const std::string echo = toNarrow(line);
        std::fwrite(echo.data(), 1, echo.size(), stdout);
        std::fflush(stdout);
    }
    m_lastText = text;
    if (m_fd >= 0)
        writeLocked(line);
}

void Logger::writeLocked(const std::wstring& line)
{
    const std::string bytes = LogDetail::utf16leBytes(line);
    // One write per line: the file gets whole lines, and nothing waits in a buffer.
    IO::writeAllBytes(m_fd, bytes.data(), bytes.size());
}

namespace LogDetail
{
thread_local LogErrorCapture* innermostCapture = nullptr;
}

LogErrorCapture::LogErrorCapture() : outer(LogDetail::innermostCapture)
{
    LogDetail::innermostCapture = this;
}

LogErrorCapture::~LogErrorCapture()
{
    LogDetail::innermostCapture = outer;
}

void LogErrorCapture::note(int level, const std::wstring& text)
{
    if (level == LogError && LogDetail::innermostCapture)
        LogDetail::innermostCapture->lines.push_back(text);
}

void Logger::writeText(int level, const wchar_t* text)
{
    write(level, text ? std::wstring(text) : std::wstring());
}

void Logger::flush()
{
    // Lines go to the file as they are written; this only asks the system to store them.
    // No lock: the crash handler calls this.
    if (m_fd >= 0)
        ::fdatasync(m_fd);
}

void logError(const std::wstring& text)
{
    Logger::instance().write(LogError, text);
}

void logError(const wchar_t* text)
{
    Logger::instance().writeText(LogError, text);
}

void logError(const QString& text)
{
    Logger::instance().write(LogError, text.toStdWString());
}

void logError(const char* text)
{
    Logger::instance().write(LogError, toWide(text));
}

void logWarning(const char* text)
{
    Logger::instance().write(LogWarning, toWide(text));
}

void logMessage(const std::wstring& text)
{
    Logger::instance().write(LogMessage, text);
}

void logMessage(const wchar_t* text)
{
    Logger::instance().writeText(LogMessage, text);
}

void logMessage(const QString& text)
{
    Logger::instance().write(LogMessage, text.toStdWString());
}

void logMessage(const char* text)
{
    Logger::instance().write(LogMessage, trimWhitespace(toWide(text)));
}

void logDebug(const char* text)
{
    Logger& logger = Logger::instance();
    if (logger.level() < LogDebug)
        return;
    logger.write(LogDebug, trimWhitespace(toWide(text)));
}

void logErrorWithReason(const wchar_t* context, const wchar_t* subject, const char* reason)
{
    std::wstring text = context ? context : L"";
    text += L" '";
    text += subject ? subject : L"";
    text += L"'  Reason: ";
    text += toWide(reason);
    Logger::instance().write(LogError, text);
}

void logPrintf(int level, const char* format, ...)
{
    Logger& logger = Logger::instance();
    if (level > logger.level())
        return;
    char buffer[LogDetail::kNarrowPrintfBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    logger.write(level, toWide(buffer));
}

void logPrintf(int level, const wchar_t* format, ...)
{
    Logger& logger = Logger::instance();
    if (level > logger.level())
        return;
    va_list args;
    va_start(args, format);
    std::wstring text = vformatWide(format, args);
    va_end(args);
    if (text.size() > LogDetail::kWidePrintfKeep)
        text.resize(LogDetail::kWidePrintfKeep);
    logger.write(level, text);
}

void logLastSystemErrorV(const wchar_t* format, va_list args)
{
    const int error = errno;
    std::wstring text = vformatWide(format, args);
    if (text.size() > LogDetail::kWidePrintfKeep)
        text.resize(LogDetail::kWidePrintfKeep);
    char buffer[256];
    // GNU strerror_r: thread-safe, answers a pointer to the message.
    const char* reason = strerror_r(error, buffer, sizeof buffer);
    text += toWide(reason);
    Logger::instance().write(LogError, text);
    errno = error;
}

void logLastSystemError(const wchar_t* format, ...)
{
    const int error = errno;
    va_list args;
    va_start(args, format);
    errno = error;
    logLastSystemErrorV(format, args);
    va_end(args);
}
