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
                                     "ls '" + QFile::encodeName(QDir::homePath()) + "' >/dev/null 2>&1 && echo home-visible\n"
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

// Answers "hello" to one HTTP request on each connection.
void answerHello(QTcpServer& server)
{
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.0 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
            socket->disconnectFromHost();
        });
    });
}

TEST_F(Sandbox, TheToolReachesTheOutsideButNotThisMachinesLoopback)
{
    const QString outward = nettest::outwardAddress();
    if (outward.isEmpty())
        GTEST_SKIP() << "this machine has no address outside the loopback to stand for a web site";
    QTcpServer site, local;
    ASSERT_TRUE(site.listen(QHostAddress(outward)));
    ASSERT_TRUE(local.listen(QHostAddress::LocalHost));
    answerHello(site);
    answerHello(local);
    struct Case
    {
        QString address;
        bool reached;
    };
    for (const Case& c : {Case{QStringLiteral("http://%1:%2/").arg(outward).arg(site.serverPort()), true},
                          Case{QStringLiteral("http://127.0.0.1:%1/").arg(local.serverPort()), false},
                          // slirp4netns's alias of the host's loopback
                          Case{QStringLiteral("http://10.0.2.2:%1/").arg(local.serverPort()), false}}) {
        SandboxedProcessRunner runner;
        runner.setWorkingDirectory(work.path());
        runner.start(QStringLiteral("/usr/bin/curl"), {QStringLiteral("-q"), QStringLiteral("-s"),
                                                        QStringLiteral("--max-time"), QStringLiteral("5"), c.address});
        ASSERT_FALSE(runner.refused()) << runner.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return runner.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(runner.exitCode() == 0, c.reached) << c.address.toStdString();
        EXPECT_EQ(runner.readAllStandardOutput() == QByteArray("hello"), c.reached) << c.address.toStdString();
    }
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

TEST_F(Sandbox, ASandboxEndedAtOnceLeavesNoProcessBehind)
{
    // Ended while bwrap still sets the sandbox up: bwrap's own --die-with-parent does not reach
    // the sandbox's first process then.
    const QString tool = writeScript(work.path(), QStringLiteral("lingerer"), "sleep 600\n");
    for (int i = 0; i < 10; ++i) {
        SandboxedProcessRunner runner;
        runner.setWorkingDirectory(work.path());
        runner.start(tool, {});
        if (i % 2 == 0)
            runner.kill();  // a cancel; the others end with the runner
    }
    const QStringList left = nettest::sandboxLeftovers(tool);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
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

TEST(SandboxRefusals, WithoutItsNetworkTheToolDoesNotRun)
{
    QTemporaryDir work, tools;
    ASSERT_TRUE(work.isValid() && tools.isValid());
    const QString bwrap = AppContainerProcess::launcherPath();
    if (bwrap.isEmpty())
        GTEST_SKIP() << "bwrap is not installed";
    // bwrap is there, slirp4netns is not: the tool would have to share this machine's network.
    ASSERT_TRUE(QFile::link(bwrap, tools.filePath(QStringLiteral("bwrap"))));
    const QString tool = writeScript(work.path(), QStringLiteral("tool"), "touch ran\n");
    SandboxedProcessRunner runner;
    runner.setWorkingDirectory(work.path());
    {
        nettest::ScopedPath onlyBwrap(QFile::encodeName(tools.path()));
        runner.start(tool, {});
    }
    EXPECT_TRUE(runner.refused());
    EXPECT_TRUE(runner.errorString().contains(QLatin1String("slirp4netns"))) << runner.errorString().toStdString();
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("ran"))));
    EXPECT_TRUE(nettest::sandboxLeftovers(tool).isEmpty());
}

TEST(SandboxGrants, OnlyTheWorkingFolderIsGranted)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Not even the web-video tool's cache folder: what one run leaves there, the next would read.
    for (const char* name : {"YT-DLP", "yt-dlp_linux", "curl"}) {
        SandboxedProcessRunner runner;
        runner.setWorkingDirectory(work.path());
        runner.start(work.filePath(QString::fromLatin1(name)), {});
        runner.waitForFinished(10000);
        EXPECT_EQ(runner.launcher().config().folders, QStringList{work.path()}) << name;
    }
    // Without a working folder the tool's own folder is where it runs, not a granted one.
    SandboxedProcessRunner runner;
    runner.start(work.filePath(QStringLiteral("tool")), {});
    runner.waitForFinished(10000);
    EXPECT_FALSE(runner.launcher().config().folders.contains(work.path()));
}

} // namespace
