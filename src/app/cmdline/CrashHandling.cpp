#include "app/cmdline/CrashHandling.h"

#include "foundation/ChildProcess.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace CrashHandlingDetail
{
constexpr int kHandledSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
// "MM/DD/YY HH:MM:SS" at the start of every prepared line, filled in when the line is written.
constexpr size_t kStampChars = 17;
constexpr size_t kLineBufferBytes = 32768;

// Everything the handler touches, made before it can run. The strings are not changed while the
// handlers are installed.
struct Prepared
{
    QString target;
    std::string targetBytes;
    std::string crashArgument = "--crash";
    char* argv[3] = {nullptr, nullptr, nullptr};
    int logFd = -1;
    long utcOffsetSeconds = 0;
    std::string signalLines[kSignalCount];
    std::string relaunchLine;
};

Prepared& prepared()
{
    static Prepared p;
    return p;
}

std::atomic<bool> g_installed{false};
std::atomic_flag g_entered = ATOMIC_FLAG_INIT;
char g_lineBuffer[kLineBufferBytes];
// Room for the handler when the crash is a stack overflow of the GUI thread.
alignas(16) char g_alternateStack[64 * 1024];

std::string utf16le(const std::wstring& text)
{
    const std::u16string units = wideToUtf16(text);
    std::string bytes(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>((units[i] >> 8) & 0xFF);
    }
    return bytes;
}

// A log line as the logger writes it, with a blank time stamp.
std::string preparedLine(int level, const QString& text)
{
    const std::wstring line = std::wstring(L"00/00/00 00:00:00: ") + Logger::levelTag(level) + text.toStdWString() + L"\n";
    return utf16le(line);
}

// Civil date of a day count since 1970-01-01 (Howard Hinnant's algorithm): no library call.
void civilFromDays(long days, int& year, int& month, int& day)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void putTwoDigits(char* bytes, size_t charIndex, int value)
{
    bytes[2 * charIndex] = static_cast<char>('0' + (value / 10) % 10);
    bytes[2 * charIndex + 1] = 0;
    bytes[2 * charIndex + 2] = static_cast<char>('0' + value % 10);
    bytes[2 * charIndex + 3] = 0;
}

// Signal-safe: copies the line, stamps it with the local time (offset taken at installation) and
// writes it with one call.
void writeLine(const std::string& line)
{
    const Prepared& p = prepared();
    if (p.logFd < 0 || line.size() > kLineBufferBytes)
        return;
    std::memcpy(g_lineBuffer, line.data(), line.size());
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long local = static_cast<long>(now.tv_sec) + p.utcOffsetSeconds;
    long days = local / 86400;
    long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    putTwoDigits(g_lineBuffer, 0, month);
    putTwoDigits(g_lineBuffer, 3, day);
    putTwoDigits(g_lineBuffer, 6, year % 100);
    putTwoDigits(g_lineBuffer, 9, static_cast<int>(seconds / 3600));
    putTwoDigits(g_lineBuffer, 12, static_cast<int>(seconds / 60 % 60));
    putTwoDigits(g_lineBuffer, 15, static_cast<int>(seconds % 60));
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(p.logFd, g_lineBuffer + done, line.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Signal-safe: a new process with "--crash", in a session of its own so that it outlives the
// terminal and the process group of the crashed one.
void relaunch()
{
    const Prepared& p = prepared();
    if (!p.argv[0])
        return;
    const pid_t child = _Fork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setsid();
        ChildProcess::closeOnExecAllBut(nullptr, 0);
        execve(p.argv[0], p.argv, environ);
        _exit(127);
    }
}

void handler(int signalNumber)
{
    CrashHandling::abortSignalHandler(signalNumber);
}
} // namespace CrashHandlingDetail

namespace CrashHandling
{
using CrashHandlingDetail::g_entered;
using CrashHandlingDetail::g_installed;
using CrashHandlingDetail::kHandledSignals;
using CrashHandlingDetail::kSignalCount;
using CrashHandlingDetail::prepared;
using CrashHandlingDetail::Prepared;
using CrashHandlingDetail::preparedLine;

void setRelaunchTarget(const QString& applicationFilePath)
{
    prepared().target = applicationFilePath;
}

QString relaunchTarget()
{
    return prepared().target;
}

bool installed()
{
    return g_installed.load();
}

bool install()
{
    Prepared& p = prepared();
    p.targetBytes = QFile::encodeName(p.target).toStdString();
    p.argv[0] = p.targetBytes.empty() ? nullptr : p.targetBytes.data();
    p.argv[1] = p.crashArgument.data();
    p.argv[2] = nullptr;

    for (int i = 0; i < kSignalCount; ++i) {
        const int n = kHandledSignals[i];
        p.signalLines[i] = n == SIGABRT ? preparedLine(LogError, QStringLiteral("SIGABRT received"))
                                        : preparedLine(LogError, QStringLiteral("Unexpected signal %1 received").arg(n));
    }
    p.relaunchLine = preparedLine(LogMessage, QStringLiteral("calling app at \"%1\"").arg(p.target));

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    p.utcOffsetSeconds = local.tm_gmtoff;

    // Only the process that writes the log writes these lines into it.
    if (p.logFd >= 0) {
        ::close(p.logFd);
        p.logFd = -1;
    }
    Logger& log = Logger::instance();
    if (log.hasFile())
        p.logFd = ::open(log.path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);

    stack_t stack{};
    stack.ss_sp = CrashHandlingDetail::g_alternateStack;
    stack.ss_size = sizeof CrashHandlingDetail::g_alternateStack;
    bool ok = sigaltstack(&stack, nullptr) == 0;

    struct sigaction action{};
    action.sa_handler = &CrashHandlingDetail::handler;
    sigemptyset(&action.sa_mask);
    for (const int n : kHandledSignals)
        sigaddset(&action.sa_mask, n);
    action.sa_flags = SA_ONSTACK;
    for (const int n : kHandledSignals)
        ok = sigaction(n, &action, nullptr) == 0 && ok;
    if (!ok) {
        logError("registering std signal handler failed");
        return false;
    }
    g_installed = true;
    return true;
}

void abortSignalHandler(int signalNumber)
{
    // A second thread that crashes meanwhile waits for the first to end the process.
    if (g_entered.test_and_set()) {
        for (;;)
            pause();
    }
    const Prepared& p = prepared();
    for (int i = 0; i < kSignalCount; ++i) {
        if (kHandledSignals[i] == signalNumber)
            CrashHandlingDetail::writeLine(p.signalLines[i]);
    }
    CrashHandlingDetail::writeLine(p.relaunchLine);
    if (p.logFd >= 0)
        fdatasync(p.logFd);
    CrashHandlingDetail::relaunch();
    _exit(1);
}

} // namespace CrashHandling

namespace CrashHandlingDetail
{
QString archiverProgram(const CrashHandling::CrashReportContext& context)
{
    if (!context.archiver.isEmpty())
        return context.archiver;
    const QString beside = QDir(context.applicationFolder).filePath(QStringLiteral("7za"));
    if (!context.applicationFolder.isEmpty() && QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("7z"));
}

// True when the archive was made.
bool pack(const QString& program, const QString& archive, const QString& dump)
{
    if (program.isEmpty() || !QFileInfo::exists(dump))
        return false;
    QProcess archiver;
    ChildProcess::confine(archiver);
    // A list of arguments, never a command line: dump names come from outside the program.
    archiver.start(program, {QStringLiteral("a"), QStringLiteral("-mx9"), archive, dump});
    if (!archiver.waitForStarted(-1)) {
        logError(QStringLiteral("The archiver '%1' could not be started.").arg(program));
        return false;
    }
    archiver.waitForFinished(-1);
    if (archiver.exitStatus() != QProcess::NormalExit || archiver.exitCode() != 0) {
        logError(QStringLiteral("The archiver ended with code %1.").arg(archiver.exitCode()));
        return false;
    }
    return QFileInfo::exists(archive);
}
} // namespace CrashHandlingDetail

namespace CrashHandling
{

QString runCrashReport(const CrashReportContext& context)
{
    QDir dumps(context.dumpsFolder);
    const QStringList found =
        dumps.entryList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    const QString dump = found.isEmpty() ? QDir::cleanPath(context.dumpsFolder) : dumps.filePath(found.first());
    const QString archive = dump + QStringLiteral(".7z");
    logMessage(QStringLiteral("Sending crash dump %1").arg(archive));
    const bool packed = CrashHandlingDetail::pack(CrashHandlingDetail::archiverProgram(context), archive, dump);
    const QString attachment = packed ? archive : dump;

    ReportChoice choice;
    if (!context.showReport || !context.showReport(attachment, choice)) {
        // Without a report nothing has seen the dumps yet: they stay for the next report.
        logMessage(QStringLiteral("The crash report was not shown; the crash files in '%1' are kept.")
                       .arg(QDir::toNativeSeparators(context.dumpsFolder)));
        if (packed)
            QFile::remove(archive);
        return attachment;
    }

    if (choice.restartApp) {
        const QStringList arguments =
            choice.restartInSafeMode ? QStringList{QStringLiteral("-s")} : QStringList{};
        if (!ChildProcess::startDetached(relaunchTarget(), arguments))
            logError(QStringLiteral("The program '%1' could not be started again.").arg(relaunchTarget()));
    }
    // Files still in use stay; nothing to report about them.
    for (const QString& name : dumps.entryList(QDir::Files | QDir::Hidden))
        dumps.remove(name);
    if (packed)
        QFile::remove(archive);
    return attachment;
}
} // namespace CrashHandling
