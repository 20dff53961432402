#include "NetTestSupport.h"
#include "net/AppContainerProcess.h"
#include "net/SandboxedProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shell script in folder, made executable.
QString writeScript(const QString& folder, const QString& name, const QByteArray& body)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

bool waitUntil(const std::function<bool()>& done, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > msecs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class Sandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!AppContainerProcess::sandboxWorks(&why))
            GTEST_SKIP() << "the sandbox cannot run here: " << why.toStdString();
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(outside.isValid());
    }

    QTemporaryDir work, outside;
};

TEST_F(Sandbox, TheToolWritesOnlyItsGrantedFolder)
{
    const QString outsideFile = outside.filePath(QStringLiteral("escaped"));
    const QString tool = writeScript(work.path(), QStringLiteral("tool"),
                                     "echo inside > granted\n"
                                     "echo out > '" + QFile::encodeName(outsideFile) + "' 2>/dev/null\n"
                                     "ls \"$HOME\" >/dev/null 2>&1 && echo home-visible\n"
                                     "exit 0\n");
    SandboxedProcessRunner runner;
    runner.setWorkingDirectory(work.path());
    runner.start(tool, {});
    ASSERT_TRUE(runner.waitForFinished(20000)) << runner.errorString().toStdString();
    EXPECT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(work.filePath(QStringLiteral("granted"))));
    EXPECT_FALSE(QFileInfo::exists(outsideFile));
    EXPECT_FALSE(runner.readAllStandardOutput().contains("home-visible"));
}

TEST_F(Sandbox, TheToolReachesALocalServer)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.0 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
            socket->disconnectFromHost();
        });
    });
    SandboxedProcessRunner runner;
    runner.setWorkingDirectory(work.path());
    runner.start(QStringLiteral("/usr/bin/curl"),
                 {QStringLiteral("-s"), QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())});
    ASSERT_TRUE(waitUntil([&] { return runner.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
    EXPECT_EQ(runner.readAllStandardOutput(), QByteArray("hello"));
}

TEST_F(Sandbox, TheToolEndsWithItsRunner)
{
    const QString tool = writeScript(work.path(), QStringLiteral("sleeper"),
                                     "touch started\nsleep 2\ntouch survived\n");
    {
        SandboxedProcessRunner runner;
        runner.setWorkingDirectory(work.path());
        runner.start(tool, {});
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(work.filePath(QStringLiteral("started"))); }, 20000));
    }
    QThread::msleep(3000);
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("survived"))));
}

TEST(SandboxRefusals, WithoutBwrapOrProgramNothingStarts)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString tool = writeScript(work.path(), QStringLiteral("tool"), "touch ran\n");
    SandboxedProcessRunner runner;
    runner.setWorkingDirectory(work.path());
    {
        nettest::ScopedPath noTools(QFile::encodeName(work.path() + QStringLiteral("/none")));
        runner.start(tool, {});
    }
    EXPECT_TRUE(runner.refused());
    EXPECT_EQ(runner.error(), QProcess::FailedToStart);
    EXPECT_TRUE(runner.errorString().contains(QLatin1String("bwrap")));
    EXPECT_FALSE(runner.waitForFinished(100));
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("ran"))));

    SandboxedProcessRunner empty;
    empty.start(QString(), {});
    EXPECT_EQ(empty.errorString(), QStringLiteral("No program specified"));
    EXPECT_EQ(empty.state(), QProcess::NotRunning);
    EXPECT_EQ(empty.exitCode(), 0);
}

TEST(SandboxGrants, TheWebVideoToolAloneGetsItsCacheFolder)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString cache = QDir::homePath() + QStringLiteral("/.cache/yt-dlp");
    struct Case
    {
        const char* name;
        bool cache;
    };
    for (const Case& c : {Case{"YT-DLP", true}, Case{"yt-dlp_linux", true}, Case{"curl", false}}) {
        SandboxedProcessRunner runner;
        runner.setWorkingDirectory(work.path());
        runner.start(work.filePath(QString::fromLatin1(c.name)), {});
        runner.waitForFinished(10000);
        const QStringList folders = runner.launcher().config().folders;
        EXPECT_TRUE(folders.contains(work.path())) << c.name;
        EXPECT_EQ(folders.contains(cache), c.cache) << c.name;
    }
    // Without a working folder the tool's own folder is where it runs, not a granted one.
    SandboxedProcessRunner runner;
    runner.start(work.filePath(QStringLiteral("tool")), {});
    runner.waitForFinished(10000);
    EXPECT_FALSE(runner.launcher().config().folders.contains(work.path()));
}

} // namespace
