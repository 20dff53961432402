// What a started program inherits: standard input, output and error, the descriptors it is
// handed on purpose, and none of the sockets and files this process holds without close-on-exec.
#include "foundation/ChildProcess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The open descriptors of the program that runs it, "N target" a line, opening none itself.
const char kListDescriptors[] = R"(import os
for fd in range(4096):
    try:
        os.fstat(fd)
    except OSError:
        continue
    try:
        target = os.readlink("/proc/self/fd/%d" % fd)
    except OSError:
        target = "?"
    print(fd, target)
)";

QStringList descriptorNumbers(const QByteArray& listing)
{
    QStringList numbers;
    for (const QByteArray& line : listing.split('\n'))
        if (!line.trimmed().isEmpty())
            numbers << QString::fromLatin1(line.split(' ').value(0));
    return numbers;
}

QByteArray waitForFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            if (text.endsWith('\n') && text.contains("2 "))
                return text;
        }
        QThread::msleep(20);
    }
    return QByteArray();
}

// Holds a socket and a file as a library would: without close-on-exec.
struct LeakyDescriptors
{
    LeakyDescriptors()
    {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, socket);
        file = ::open("/proc/self/exe", O_RDONLY);
    }
    ~LeakyDescriptors()
    {
        ::close(socket[0]);
        ::close(socket[1]);
        ::close(file);
    }
    int socket[2] = {-1, -1};
    int file = -1;
};

TEST(ChildProcess, EveryWayOfStartingPassesOnlyStandardAndChosenDescriptors)
{
    LeakyDescriptors leaky;
    ASSERT_GE(leaky.socket[0], 3);
    ASSERT_GE(leaky.file, 3);
    ASSERT_EQ(::fcntl(leaky.file, F_GETFD) & FD_CLOEXEC, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString python = QStringLiteral("/usr/bin/python3");
    const QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(kListDescriptors)};
    const QString kept = QString::number(leaky.socket[1]);

    struct Case
    {
        const char* how;
        std::function<QByteArray()> run;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"start", [&] {
             QProcess process;
             ChildProcess::confine(process);
             process.start(python, arguments);
             process.waitForFinished(30000);
             return process.readAllStandardOutput();
         }, {"0", "1", "2"}},
        {"start with a descriptor handed on", [&] {
             QProcess process;
             ChildProcess::confine(process, {leaky.socket[1]});
             process.start(python, arguments);
             process.waitForFinished(30000);
             return process.readAllStandardOutput();
         }, {"0", "1", "2", kept}},
        {"startDetached", [&] {
             const QString out = folder.filePath(QStringLiteral("detached.txt"));
             return ChildProcess::startDetached(python, arguments, out) ? waitForFile(out) : QByteArray("not started");
         }, {"0", "1", "2"}},
        {"fork and exec", [&] {
             const QByteArray out = QFile::encodeName(folder.filePath(QStringLiteral("forked.txt")));
             const QByteArray script(kListDescriptors);
             const pid_t child = ::fork();
             if (child == 0) {
                 const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                 ::dup2(fd, 1);
                 ::close(fd);
                 ChildProcess::closeOnExecAllBut(nullptr, 0);
                 ::execl("/usr/bin/python3", "python3", "-c", script.constData(), static_cast<char*>(nullptr));
                 ::_exit(127);
             }
             int status = 0;
             ::waitpid(child, &status, 0);
             QFile file(QFile::decodeName(out));
             return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
         }, {"0", "1", "2"}},
    };
    // Without it the child gets them all: what the cases show is the helper's doing.
    {
        QProcess unconfined;
        unconfined.start(python, arguments);
        unconfined.waitForFinished(30000);
        const QStringList numbers = descriptorNumbers(unconfined.readAllStandardOutput());
        EXPECT_TRUE(numbers.contains(QString::number(leaky.file)) && numbers.contains(kept)) << numbers.join(' ').toStdString();
    }
    // A program that cannot run is reported.
    EXPECT_FALSE(ChildProcess::startDetached(folder.filePath(QStringLiteral("missing")), {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const QByteArray listing = c.run();
        EXPECT_EQ(descriptorNumbers(listing), c.expected) << listing.toStdString();
    }
    // This process keeps what it had.
    EXPECT_EQ(::fcntl(leaky.file, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::fcntl(leaky.socket[1], F_GETFD) & FD_CLOEXEC, 0);
}

} // namespace
