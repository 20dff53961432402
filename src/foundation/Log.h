#pragma once
// The per-run log: one UTF-16LE file with a byte-order mark, levelled and time-stamped lines,
// written from any thread. Only the first running instance writes the file (a lock file beside
// it); later instances still compare lines and echo them at the debug level.

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QString;
class QLockFile;

// Log levels: a line of level L is written when L <= the logger's level.
enum LogLevel : int
{
    LogNoLogging = 0,
    LogError = 1,
    LogWarning = 2,
    LogMessage = 3,
    LogEvent = 4,
    LogDebug = 5,
};

class Logger
{
public:
    // The process-wide logger, created on first use and never destroyed.
    static Logger& instance();

    // A logger of its own; tests use these, the program uses instance().
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Opens the log file (path in UTF-8). Call once, on the main thread, before other threads log.
    // Writes nothing when another process (or logger) holds the log's lock. When appending (the
    // start after a crash) it waits up to two seconds for the lock, since the crashed process may
    // still be going away.
    void open(const char* path, int level, bool overwrite);

    // Any thread. Writes one line unless the level is above the threshold or the text repeats
    // the previous line's text.
    void write(int level, const std::wstring& text);
    void writeText(int level, const wchar_t* text);
    void flush();
    // Gives up the marker that keeps other processes from writing this log (the lock file is
    // removed). The process-wide logger does this at a normal exit.
    void releaseLock();

    // Read without the lock, from any thread.
    int level() const { return m_level.load(std::memory_order_relaxed); }
    void setLevel(int level) { m_level.store(level, std::memory_order_relaxed); }
    const std::string& path() const { return m_path; }
    // Whether this logger writes a file.
    bool hasFile() const { return m_fd >= 0; }
    std::wstring lastText() const;

    // "MM/DD/YY HH:MM:SS: <tag><text>\n" for the current local time; used for the file and the echo.
    static std::wstring formatLine(int level, const std::wstring& text);
    static const wchar_t* levelTag(int level);

private:
    void writeLocked(const std::wstring& line);

    std::atomic<int> m_level{0};
    std::string m_path;
    std::wstring m_lastText;
    int m_fd = -1;
    std::unique_ptr<QLockFile> m_lock;
    mutable std::mutex m_mutex;
};

// Collects the texts of the error lines that this thread logs while it lives, even those the
// log's level leaves out, so that an operation that failed can tell the user the reason it
// logged. Captures nest: the innermost one collects. Lives on one thread's stack.
class LogErrorCapture
{
public:
    LogErrorCapture();
    ~LogErrorCapture();
    LogErrorCapture(const LogErrorCapture&) = delete;
    LogErrorCapture& operator=(const LogErrorCapture&) = delete;

    const std::vector<std::wstring>& errors() const { return lines; }
    // Called by the logger.
    static void note(int level, const std::wstring& text);

private:
    LogErrorCapture* outer = nullptr;
    std::vector<std::wstring> lines;
};

// Level 1.
void logError(const std::wstring& text);
void logError(const wchar_t* text);
void logError(const QString& text);
void logError(const char* text);
// Level 2; the narrow text as it is (not trimmed).
void logWarning(const char* text);
// Level 3; the narrow form is trimmed of blanks, tabs and line ends.
void logMessage(const std::wstring& text);
void logMessage(const wchar_t* text);
void logMessage(const QString& text);
void logMessage(const char* text);
// Level 5, as logMessage(const char*); converts nothing unless the level is 5.
void logDebug(const char* text);

// context " '" subject "'  Reason: " reason (two blanks before Reason).
void logErrorWithReason(const wchar_t* context, const wchar_t* subject, const char* reason);

// printf-style. The narrow form keeps at most 2046 characters, the wide one 2047; longer output
// is cut. In the wide form "%s" takes a wide string. Nothing is formatted when the level is above
// the logger's level.
void logPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logPrintf(int level, const wchar_t* format, ...);

// Level 1: the wide printf-style text (at most 2047 characters) immediately followed by the
// system's message for errno as it was on entry (strerror). End the format with ": ".
void logLastSystemError(const wchar_t* format, ...);
void logLastSystemErrorV(const wchar_t* format, va_list args);
// The name the rest of the program knows it by; errno is untouched on the way through.
template <typename... Args>
inline void logLastWindowsError(const wchar_t* format, Args... args)
{
    logLastSystemError(format, args...);
}

// Warning boxes (GUI thread). Logs the text at level 1 when asked, ends busy cursors and shows a
// modal box titled with UI string 52 through the application's hooks (foundation/AppUiHooks.h);
// without hooks the text goes to standard error.
void showWarning(const QString& text, bool log);
void showWarning(const char* text, bool log);
void showWarning(unsigned stringId);
