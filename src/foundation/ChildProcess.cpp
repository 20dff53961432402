#include "foundation/ChildProcess.h"

#include "foundation/Log.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcessDetail
{

void markCloseOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Older kernels lack close_range's close-on-exec mode: the open descriptors are listed from
// /proc with the raw system call (opendir would allocate), else every possible one is tried.
void markListedCloseOnExec()
{
    const int dir = int(::syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir < 0) {
        rlimit limit{};
        const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                ? limit.rlim_cur
                                : rlim_t(65536);
        for (rlim_t fd = 3; fd < last && fd < rlim_t(1) << 20; ++fd)
            markCloseOnExec(int(fd));
        return;
    }
    alignas(8) char buffer[4096];
    for (;;) {
        const long read = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (read <= 0)
            break;
        for (long at = 0; at < read;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            int fd = 0;
            bool number = entry->d_name[0] != '\0';
            for (const char* c = entry->d_name; *c && number; ++c) {
                number = *c >= '0' && *c <= '9';
                fd = fd * 10 + (*c - '0');
            }
            if (number && fd >= 3 && fd != dir)
                markCloseOnExec(fd);
            at += entry->d_reclen;
        }
    }
    ::close(dir);
}

struct Kept
{
    int fds[ChildProcess::kMaxKept] = {};
    int count = 0;
};

const char* const kOpeners[][2] = {{"xdg-open", nullptr}, {"gio", "open"}, {"kde-open5", nullptr}, {"kde-open", nullptr}};

} // namespace ChildProcessDetail

namespace ChildProcess
{

void closeOnExecAllBut(const int* keep, int count) noexcept
{
    const int saved = errno;
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        ChildProcessDetail::markListedCloseOnExec();
    for (int i = 0; i < count; ++i) {
        const int flags = ::fcntl(keep[i], F_GETFD);
        if (flags >= 0)
            ::fcntl(keep[i], F_SETFD, flags & ~FD_CLOEXEC);
    }
    errno = saved;
}

void confine(QProcess& process, std::initializer_list<int> keep)
{
    ChildProcessDetail::Kept kept;
    for (const int fd : keep) {
        Q_ASSERT(kept.count < kMaxKept);
        if (fd >= 0 && kept.count < kMaxKept)
            kept.fds[kept.count++] = fd;
    }
    process.setChildProcessModifier([kept] { closeOnExecAllBut(kept.fds, kept.count); });
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& outputFile)
{
    const QString path = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        logError(QStringLiteral("The program '%1' was not found.").arg(program));
        return false;
    }
    // Everything the children use is made before the fork: between fork and exec only
    // async-signal-safe calls.
    std::vector<QByteArray> texts{QFile::encodeName(path)};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const QByteArray output = outputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(outputFile);
    // The started program's exec failure comes back on this pipe; its success closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        logError(QStringLiteral("The program '%1' could not be started: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const pid_t middle = ::fork();
    const int forkError = errno;
    if (middle == 0) {
        ::setsid();
        const pid_t started = ::fork();
        if (started < 0) {
            const int why = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &why, sizeof why);
            ::_exit(127);
        }
        if (started == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open("/dev/null", O_WRONLY);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
                const int why = errno;
                [[maybe_unused]] const ssize_t written = ::write(report[1], &why, sizeof why);
                ::_exit(127);
            }
            closeOnExecAllBut(nullptr, 0);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(argv[0], argv.data());
            const int why = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &why, sizeof why);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    if (middle > 0) {
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int why = 0;
    ssize_t got = -1;
    do
        got = ::read(report[0], &why, sizeof why);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (middle < 0 || got > 0) {
        logError(QStringLiteral("The program '%1' could not be started: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(middle < 0 ? forkError : why))));
        return false;
    }
    return true;
}

bool openUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    for (const auto& opener : ChildProcessDetail::kOpeners) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(opener[0]));
        if (program.isEmpty())
            continue;
        QStringList arguments;
        if (opener[1])
            arguments << QString::fromLatin1(opener[1]);
        // One argument, never a command line: the address may come from outside.
        arguments << QString::fromUtf8(url.toEncoded());
        if (startDetached(program, arguments))
            return true;
    }
    logError(QStringLiteral("No program to open '%1' was found (xdg-open, gio, kde-open).")
                 .arg(url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()));
    return false;
}

} // namespace ChildProcess
