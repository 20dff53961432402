#include "NetTestSupport.h"
#include "foundation/Log.h"
#include "net/AppContainerProcess.h"
#include "net/YtDlp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <cstddef>
#include <cstring>
#include <functional>
#include <ios>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

using nettest::LocalServer;
using nettest::RecordingListener;

namespace {

class WebVideoTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!AppContainerProcess::sandboxWorks(&why))
            GTEST_SKIP() << "the sandbox cannot run here: " << why.toStdString();
        ASSERT_FALSE(YtDlp::toolPath().isEmpty()) << "yt-dlp is not installed";
        ASSERT_TRUE(site.isValid());
        ASSERT_TRUE(target.isValid());
        // The tool reaches this machine only as it would a web site: not on its loopback.
        const QString outward = nettest::outwardAddress();
        if (outward.isEmpty())
            GTEST_SKIP() << "this machine has no address outside the loopback to stand for a web site";
        ASSERT_TRUE(nettest::makeMedia(site.filePath(QStringLiteral("song.m4a")), 2.0, 44100));
        server = std::make_unique<LocalServer>(LocalServer::Plain, site.path(), outward);
        ASSERT_TRUE(server->isRunning());
    }
    void TearDown() override
    {
        // No tool of a run, cancelled, failed or done, outlives it, and no private folder stays.
        if (server) {
            const QStringList left = nettest::sandboxLeftovers(server->url(QString()));
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
        }
        const QStringList runs = QDir(target.path()).entryList({QStringLiteral(".yt-dlp-run-*")}, QDir::AllEntries | QDir::Hidden, QDir::Name);
        EXPECT_TRUE(runs.isEmpty()) << runs.join(QLatin1Char(' ')).toStdString();
    }

    QTemporaryDir site, target;
    std::unique_ptr<LocalServer> server;
};

TEST_F(WebVideoTool, FetchInfoListsTheLinksSoundAndTheDownloadLands)
{
    QString title, fileName, description, best;
    double duration = -1;
    QJsonArray formats;
    const QString link = server->url(QStringLiteral("/song.m4a"));
    ASSERT_TRUE(YtDlp::fetchInfo(link, title, fileName, description, duration, formats, best));
    EXPECT_EQ(title, QStringLiteral("song"));
    ASSERT_FALSE(formats.isEmpty());
    // The preferred format is one of the listed ones, named by its id alone.
    bool listed = false;
    for (const QJsonValue& format : formats)
        listed = listed || format.toObject().value(QStringLiteral("format_id")).toString() == best;
    EXPECT_TRUE(listed) << best.toStdString();
    EXPECT_FALSE(fileName.contains(QLatin1Char('/')));

    const QString file = target.filePath(QStringLiteral("sub/song.m4a"));
    RecordingListener listener;
    ASSERT_TRUE(YtDlp::download(link, file, QString(), &listener));
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

TEST_F(WebVideoTool, FailedOrCancelledDownloadsLeaveNoFiles)
{
    const QString file = target.filePath(QStringLiteral("gone.m4a"));
    EXPECT_FALSE(YtDlp::download(server->url(QStringLiteral("/missing.m4a")), file, QString(), nullptr));
    EXPECT_FALSE(QFileInfo::exists(file));

    RecordingListener listener;
    listener.cancelled = true;  // the user cancels at once
    EXPECT_FALSE(YtDlp::download(server->url(QStringLiteral("/song.m4a")), file, QString(), &listener));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
}

TEST_F(WebVideoTool, AConfigurationPlantedWhereTemporaryFilesGoIsNotRead)
{
    // Another local user may write the temporary folder: a yt-dlp.conf there must not add
    // options to the link check.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QString marker = shared.filePath(QStringLiteral("ran"));
    QFile config(shared.filePath(QStringLiteral("yt-dlp.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("--exec \"pre_process:touch '" + QFile::encodeName(marker) + "'\"\n");
    config.close();
    nettest::ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(shared.path()));
    ASSERT_EQ(QDir::tempPath(), shared.path());

    QString title, fileName, description, best;
    double duration = -1;
    QJsonArray formats;
    ASSERT_TRUE(YtDlp::fetchInfo(server->url(QStringLiteral("/song.m4a")), title, fileName, description, duration,
                                 formats, best));
    EXPECT_EQ(title, QStringLiteral("song"));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// A stand-in for the web-video tool where the program looks for it (first on PATH).
class StandInTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!AppContainerProcess::sandboxWorks(&why))
            GTEST_SKIP() << "the sandbox cannot run here: " << why.toStdString();
        ASSERT_TRUE(tools.isValid());
        ASSERT_TRUE(target.isValid());
    }
    void install(const QByteArray& script)
    {
        QFile file(tools.filePath(QStringLiteral("yt-dlp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!path)
            path = std::make_unique<nettest::ScopedPath>(QFile::encodeName(tools.path()) + ":/usr/bin:/bin");
        ASSERT_EQ(YtDlp::toolPath(), tools.filePath(QStringLiteral("yt-dlp")));
    }
    void TearDown() override
    {
        const QStringList left = nettest::sandboxLeftovers(tools.path());
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
    }

    QTemporaryDir tools, target;
    std::unique_ptr<nettest::ScopedPath> path;
};

// An abstract unix socket (as X servers and agents offer) listening in this process.
class AbstractSocket
{
public:
    explicit AbstractSocket(const QByteArray& name)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
        listening = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 4) == 0;
    }
    ~AbstractSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool listening = false;

private:
    int fd = -1;
};

TEST_F(StandInTool, TheToolSeesNoSharedTmpNoConfigurationNoLoopbackAndNoSecrets)
{
    const QString outward = nettest::outwardAddress();
    if (outward.isEmpty())
        GTEST_SKIP() << "this machine has no address outside the loopback to stand for a web site";
    QTcpServer local, site;
    ASSERT_TRUE(local.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(site.listen(QHostAddress(outward)));
    const QByteArray socketName = "quorindel-test-" + QByteArray::number(QCoreApplication::applicationPid());
    AbstractSocket abstract(socketName);
    ASSERT_TRUE(abstract.listening);
    nettest::ScopedEnvironment secret("QD_TEST_ACCESS_TOKEN", "s3cret");
    nettest::ScopedEnvironment display("DISPLAY", ":99");
    nettest::ScopedEnvironment agent("SSH_AUTH_SOCK", "/tmp/agent.sock");

    // Reports what it finds as the description of a link.
    install("#!/usr/bin/python3\n"
            "import json, os, socket, sys\n"
            "def reach(family, address):\n"
            "    s = socket.socket(family, socket.SOCK_STREAM)\n"
            "    s.settimeout(5)\n"
            "    try:\n"
            "        s.connect(address)\n"
            "        return True\n"
            "    except OSError:\n"
            "        return False\n"
            "    finally:\n"
            "        s.close()\n"
            "def environ(path):\n"
            "    try:\n"
            "        with open(path, 'rb') as f:\n"
            "            return f.read().decode('utf-8', 'replace').replace('\\0', '\\n')\n"
            "    except OSError as e:\n"
            "        return 'unreadable: ' + str(e)\n"
            "found = {'args': sys.argv[1:], 'tmp': sorted(os.listdir('/tmp')), 'cwd': os.getcwd(),\n"
            "         'here': sorted(os.listdir('.')), 'env': dict(os.environ),\n"
            "         'init': environ('/proc/1/environ'), 'self': environ('/proc/self/environ'),\n"
            "         'loopback': reach(socket.AF_INET, ('127.0.0.1', " + QByteArray::number(local.serverPort()) + ")),\n"
            "         'hostLoopback': reach(socket.AF_INET, ('10.0.2.2', " + QByteArray::number(local.serverPort()) + ")),\n"
            "         'abstract': reach(socket.AF_UNIX, '\\0" + socketName + "'),\n"
            "         'site': reach(socket.AF_INET, ('" + outward.toLatin1() + "', " + QByteArray::number(site.serverPort()) + "))}\n"
            "print(json.dumps({'title': 'probe', 'description': json.dumps(found), 'formats': []}))\n");

    QString title, fileName, description, best;
    double duration = -1;
    QJsonArray formats;
    ASSERT_TRUE(YtDlp::fetchInfo(QStringLiteral("https://media.example/watch?v=1"), title, fileName, description,
                                 duration, formats, best));
    const QJsonObject found = QJsonDocument::fromJson(description.toUtf8()).object();
    ASSERT_FALSE(found.isEmpty()) << description.toStdString();
    EXPECT_EQ(found.value(QStringLiteral("args")).toArray().first().toString(), QStringLiteral("--ignore-config"));
    EXPECT_TRUE(found.value(QStringLiteral("tmp")).toArray().isEmpty()) << description.toStdString();
    EXPECT_TRUE(found.value(QStringLiteral("here")).toArray().isEmpty()) << description.toStdString();
    const QString cwd = found.value(QStringLiteral("cwd")).toString();
    EXPECT_FALSE(cwd.startsWith(QDir::tempPath())) << cwd.toStdString();
    EXPECT_FALSE(found.value(QStringLiteral("loopback")).toBool());
    EXPECT_FALSE(found.value(QStringLiteral("hostLoopback")).toBool());
    EXPECT_FALSE(found.value(QStringLiteral("abstract")).toBool());
    EXPECT_TRUE(found.value(QStringLiteral("site")).toBool()) << "the network itself works";
    const QJsonObject env = found.value(QStringLiteral("env")).toObject();
    QStringList names = env.keys();
    names.removeAll(QStringLiteral("PWD"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("HOME"), QStringLiteral("LANG"), QStringLiteral("PATH")}))
        << description.toStdString();
    EXPECT_EQ(env.value(QStringLiteral("HOME")).toString(), cwd);
    // The sandbox's first process is bwrap itself: what it started with is there for the tool to
    // read, so it starts with nothing of this program's environment either.
    const struct
    {
        const char* file;
        QStringList names;
    } environs[] = {{"init", {QStringLiteral("PATH")}},
                    {"self", {QStringLiteral("HOME"), QStringLiteral("LANG"), QStringLiteral("PATH"), QStringLiteral("PWD")}}};
    for (const auto& e : environs) {
        SCOPED_TRACE(e.file);
        const QString text = found.value(QLatin1String(e.file)).toString();
        EXPECT_FALSE(text.contains(QLatin1String("QD_TEST_ACCESS_TOKEN")) || text.contains(QLatin1String("s3cret"))
                     || text.contains(QLatin1String("SSH_AUTH_SOCK")) || text.contains(QLatin1String("DISPLAY")))
            << text.toStdString();
        QStringList seen;
        for (const QString& entry : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            seen << entry.section(QLatin1Char('='), 0, 0);
        seen.sort();
        EXPECT_EQ(seen, e.names) << text.toStdString();
    }
    // Its private folder is gone with the run.
    EXPECT_FALSE(QFileInfo::exists(cwd));
}

TEST_F(StandInTool, TheToolInheritsOnlyItsStandardDescriptors)
{
    // A socket and a file held as libraries hold them (the sound server's, an open recording):
    // without close-on-exec.
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int file = ::open("/proc/self/exe", O_RDONLY);
    ASSERT_GE(file, 0);
    auto closeAll = qScopeGuard([&] {
        ::close(pair[0]);
        ::close(pair[1]);
        ::close(file);
    });
    // Reports its open descriptors (opening none to look) as the description of a link.
    install("#!/usr/bin/python3\n"
            "import json, os\n"
            "found = []\n"
            "for fd in range(4096):\n"
            "    try:\n"
            "        os.fstat(fd)\n"
            "    except OSError:\n"
            "        continue\n"
            "    found.append('%d %s' % (fd, os.readlink('/proc/self/fd/%d' % fd)))\n"
            "print(json.dumps({'title': 'probe', 'description': '\\n'.join(found), 'formats': []}))\n");
    QString title, fileName, description, best;
    double duration = -1;
    QJsonArray formats;
    ASSERT_TRUE(YtDlp::fetchInfo(QStringLiteral("https://media.example/watch?v=1"), title, fileName, description,
                                 duration, formats, best));
    QStringList numbers;
    for (const QString& line : description.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        numbers << line.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")})) << description.toStdString();
}

TEST_F(StandInTool, ADownloadAnsweredWithALinkIsRefusedAndNothingIsMoved)
{
    QFile secret(target.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("the user's own file");
    secret.close();
    // Leaves a link to the user's file where the download belongs.
    install("#!/bin/sh\n"
            "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
            "ln -s '" + QFile::encodeName(secret.fileName()) + "' \"$out\"\n");
    const QString file = target.filePath(QStringLiteral("song.m4a"));
    QString failure;
    EXPECT_FALSE(YtDlp::download(QStringLiteral("https://media.example/watch?v=1"), file, QString(), nullptr, &failure));
    EXPECT_TRUE(failure.contains(QLatin1String("symbolic link"))) << failure.toStdString();
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("secret.txt")});

    // A regular file is taken, with the permissions of a file this program makes: not those the
    // tool gave it (setuid, setgid, writable by anyone).
    install("#!/bin/sh\n"
            "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
            "echo sound > \"$out\"\n"
            "chmod 6777 \"$out\"\n");
    const mode_t savedMask = ::umask(027);
    auto restoreMask = qScopeGuard([&] { ::umask(savedMask); });
    EXPECT_TRUE(YtDlp::download(QStringLiteral("https://media.example/watch?v=1"), file, QString(), nullptr, &failure))
        << failure.toStdString();
    EXPECT_TRUE(YtDlp::isRegularFile(file));
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0640)) << std::oct << (info.st_mode & 07777);
}

// The tool's language is the user's only when it is a plain locale name: a trailing newline or a
// blank makes it "C.UTF-8".
TEST_F(StandInTool, TheToolGetsThePlainLanguageOfTheUserOnly)
{
    install("#!/usr/bin/python3\n"
            "import json, os\n"
            "print(json.dumps({'title': 'probe', 'description': os.environ.get('LANG', ''), 'formats': []}))\n");
    const struct
    {
        QByteArray lang;
        const char* seen;
    } cases[] = {{"de_DE.UTF-8", "de_DE.UTF-8"}, {"de_DE.UTF-8\n", "C.UTF-8"}, {"de_DE UTF-8", "C.UTF-8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang.toStdString());
        nettest::ScopedEnvironment lang("LANG", c.lang);
        QString title, fileName, description, best;
        double duration = -1;
        QJsonArray formats;
        ASSERT_TRUE(YtDlp::fetchInfo(QStringLiteral("https://media.example/watch?v=1"), title, fileName, description,
                                     duration, formats, best));
        EXPECT_EQ(description, QString::fromLatin1(c.seen));
    }
}

// A link the tool cannot open reaches the caller with the tool's reason for it.
TEST_F(StandInTool, AFailedLinkComesBackWithTheToolsReason)
{
    install("#!/bin/sh\n"
            "echo \"ERROR: [generic] None: Unable to download webpage: <urlopen error [Errno -2] Name or service not known>"
            " (caused by URLError(gaierror(-2, 'Name or service not known')))\" >&2\n"
            "exit 1\n");
    QString title, fileName, description, best, failure;
    double duration = -1;
    QJsonArray formats;
    EXPECT_FALSE(YtDlp::fetchInfo(QStringLiteral("https://media.example/watch?v=1"), title, fileName, description,
                                  duration, formats, best, &failure));
    EXPECT_EQ(failure.toStdString(), "Name or service not known");
}

// What the tool writes about a link is read up to a bound: a megabyte before the description is
// read through, twenty stop the tool and the link counts as failed.
TEST_F(StandInTool, TheToolsOutputAboutALinkIsBounded)
{
    const struct
    {
        int megabytes;
        bool read;
    } cases[] = {{1, true}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        install("#!/usr/bin/python3\n"
                "import json, sys\n"
                "sys.stdout.write('x' * (" + QByteArray::number(c.megabytes) + " << 20) + '\\n')\n"
                "print(json.dumps({'title': 'probe', 'formats': []}))\n");
        QString title, fileName, description, best;
        double duration = -1;
        QJsonArray formats;
        EXPECT_EQ(YtDlp::fetchInfo(QStringLiteral("https://media.example/watch?v=1"), title, fileName, description,
                                   duration, formats, best),
                  c.read);
        EXPECT_EQ(title, c.read ? QStringLiteral("probe") : QString());
    }
}

// This process's memory in kB as /proc/self/status gives it ("VmRSS:", "VmHWM:"); -1 without it.
qint64 memoryKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The peak ("VmHWM:") starts again from the memory in use now.
bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The log's text (UTF-16LE) from byte offset on.
QString logTextFrom(const QString& path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return QString();
    const QByteArray bytes = file.readAll();
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

// The tool's standard error is read as it comes, in every run: 200 MB of it, with lines made to
// look like the log's own, cost neither memory nor log, and what the log quotes of it stays on
// the log's line.
TEST_F(StandInTool, TheToolsErrorOutputIsBoundedInMemoryAndLog)
{
    install("#!/usr/bin/python3\n"
            "import json, sys\n"
            "block = (b'Error: ' + b'x' * 1000 + b'\\n12/17/26 10:00:00: (Error) FORGED line\\n') * 1000\n"
            "for _ in range(200):\n"
            "    sys.stderr.buffer.write(block)\n"
            "sys.stderr.buffer.write(b'Error: the last word\\n')\n"
            "sys.stderr.flush()\n"
            "if '-j' in sys.argv:\n"
            "    print(json.dumps({'title': 'probe', 'formats': []}))\n"
            "else:\n"
            "    sys.exit(1)\n");
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString logPath = logs.filePath(QStringLiteral("quorindel.log"));
    const int savedLevel = Logger::instance().level();
    Logger::instance().open(QFile::encodeName(logPath).constData(), LogMessage, true);
    auto restoreLevel = qScopeGuard([&] { Logger::instance().setLevel(savedLevel); });
    ASSERT_TRUE(Logger::instance().hasFile());

    const QString link = QStringLiteral("https://media.example/watch?v=1");
    const struct
    {
        const char* what;
        std::function<bool()> run;
        bool succeeds;
    } cases[] = {{"link check",
                  [&] {
                      QString title, fileName, description, best;
                      double duration = -1;
                      QJsonArray formats;
                      return YtDlp::fetchInfo(link, title, fileName, description, duration, formats, best)
                             && title == QStringLiteral("probe");
                  },
                  true},
                 {"download", [&] { return YtDlp::download(link, target.filePath(QStringLiteral("song.m4a")), QString(), nullptr); },
                  false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Logger::instance().flush();
        const qint64 logBefore = QFileInfo(logPath).size();
        ASSERT_TRUE(resetPeakMemory());
        const qint64 before = memoryKb("VmRSS:");
        ASSERT_GT(before, 0);
        EXPECT_EQ(c.run(), c.succeeds);
        const qint64 growth = memoryKb("VmHWM:") - before;
        EXPECT_LT(growth, 50 * 1024) << "peak memory grew by " << growth << " kB";
        Logger::instance().flush();
        EXPECT_LT(QFileInfo(logPath).size() - logBefore, 8 * 1024);
        const QString logged = logTextFrom(logPath, logBefore);
        // The end of what the tool said is there, its line breaks written out.
        EXPECT_TRUE(logged.contains(QLatin1String("\\n12/17/26 10:00:00: (Error) FORGED line\\nError: the last word")))
            << logged.toStdString();
        for (const QString& line : logged.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            EXPECT_FALSE(line.startsWith(QLatin1String("12/17/26 10:00:00")) || line.startsWith(QLatin1String("Error:")))
                << line.toStdString();
        }
    }
}

// bwrap 0.8 and later can forbid the tool to make user namespaces of its own.
TEST_F(StandInTool, TheToolMakesNoUserNamespacesWhereBwrapCanForbidThem)
{
    QByteArray version;
    ASSERT_TRUE(nettest::runTool(AppContainerProcess::launcherPath(), {QStringLiteral("--version")}, &version));
    const QVersionNumber number =
        QVersionNumber::fromString(QString::fromLatin1(version).section(QLatin1Char(' '), 1).trimmed());
    if (number < QVersionNumber(0, 8))
        GTEST_SKIP() << "this bwrap cannot forbid user namespaces: " << version.toStdString();
    install("#!/usr/bin/python3\n"
            "import json, subprocess\n"
            "made = subprocess.run(['unshare', '--user', 'true'], stderr=subprocess.DEVNULL).returncode == 0\n"
            "print(json.dumps({'title': 'probe', 'description': 'made' if made else 'refused', 'formats': []}))\n");
    QString title, fileName, description, best;
    double duration = -1;
    QJsonArray formats;
    ASSERT_TRUE(YtDlp::fetchInfo(QStringLiteral("https://media.example/watch?v=1"), title, fileName, description,
                                 duration, formats, best));
    EXPECT_EQ(description, QStringLiteral("refused"));
}

TEST(WebVideoLinks, TheToolsMessagesAreQuotedOnOneLineAndShort)
{
    const QString link = QStringLiteral("https://user:pw@media.example/watch?v=1&token=s3cret");
    const struct
    {
        QByteArray said;
        QString logged;
    } cases[] = {
        {"ERROR: no\nsuch link\r\n", QStringLiteral("ERROR: no\\nsuch link")},
        {"a\tb\x1b[31mc\x7f", QStringLiteral("a\\tb\\u001b[31mc\\u007f")},
        {"name\xe2\x80\xae" "gpj.exe\xe2\x80\xa8next", QStringLiteral("name\\u202egpj.exe\\u2028next")},
        {"fetching " + link.toUtf8() + " failed", QStringLiteral("fetching https://media.example/watch failed")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YtDlp::loggableMessages(c.said, link), c.logged) << c.said.toStdString();

    // Of a long text the end is kept.
    const QString longText = YtDlp::loggableMessages(QByteArray(5000, 'x') + "\nthe end", link);
    EXPECT_LE(longText.size(), 1003);
    EXPECT_TRUE(longText.startsWith(QLatin1String("...")));
    EXPECT_TRUE(longText.endsWith(QLatin1String("x\\nthe end")));
}

TEST(WebVideoLinks, OnlyWebLinksReachTheTool)
{
    QString title, fileName, description, best;
    double duration = 0;
    QJsonArray formats;
    for (const char* link : {"--exec=touch /tmp/x", "file:///etc/passwd", "ftp://127.0.0.1/x", "https://", "notalink"}) {
        EXPECT_FALSE(YtDlp::isWebLink(QString::fromLatin1(link))) << link;
        EXPECT_FALSE(YtDlp::fetchInfo(QString::fromLatin1(link), title, fileName, description, duration, formats, best));
    }
    EXPECT_TRUE(YtDlp::isWebLink(QStringLiteral("https://example.org/watch?v=1")));
}

// What the tool wrote about a link it could not open comes to the user as its reason alone.
TEST(WebVideoLinks, TheReasonOfTheToolsLastErrorLine)
{
    const struct
    {
        const char* errors;
        const char* reason;
    } cases[] = {
        // Offline: the system's words inside Python's.
        {"WARNING: [generic] Falling back on generic information extractor\n"
         "ERROR: [generic] None: Unable to download webpage: <urlopen error [Errno -2] Name or service not known> "
         "(caused by URLError(gaierror(-2, 'Name or service not known')))\n",
         "Name or service not known"},
        {"ERROR: [generic] None: Unable to download webpage: <urlopen error [Errno -3] Temporary failure in name "
         "resolution> (caused by URLError(gaierror(-3, 'Temporary failure in name resolution')))",
         "Temporary failure in name resolution"},
        {"ERROR: [generic] None: Unable to download webpage: <urlopen error timed out> (caused by URLError(timeout('timed out')))",
         "timed out"},
        // The extractor's tag and the id go, the message and its own colons stay.
        {"ERROR: [generic] None: Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: "
         "'Not Found'>)",
         "Unable to download webpage: HTTP Error 404: Not Found"},
        {"ERROR: [youtube:truncated_id] abc: Incomplete YouTube ID abc. URL https://www.youtube.com/watch?v=abc looks "
         "truncated.",
         "Incomplete YouTube ID abc. URL https://www.youtube.com/watch?v=abc looks truncated."},
        {"ERROR: Unsupported URL: https://media.example/", "Unsupported URL: https://media.example/"},
        // The last error counts; without one there is no reason.
        {"ERROR: first\nERROR: [generic] x: second\n", "second"},
        {"WARNING: something\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YtDlp::errorReason(QString::fromUtf8(c.errors)).toStdString(), c.reason) << c.errors;
}

TEST(WebVideoLinks, ProposedNamesBecomePlainFileNames)
{
    struct Case
    {
        const char* proposed;
        const char* plain;
    };
    for (const Case& c : {Case{"../../.bashrc", "bashrc"}, Case{"/etc/x/song.webm", "song.webm"},
                          Case{"a\\b\\c.m4a", "c.m4a"}, Case{"-rf.m4a", "rf.m4a"}, Case{"..", ""},
                          Case{"./../../../tmp/x/.xsessionrc", "xsessionrc"}, Case{"song..m4a", "song.m4a"},
                          Case{"- .-.. song", "song"}, Case{"a\nb\tc\x7f.m4a", "abc.m4a"},
                          Case{"clip\xe2\x80\xae" "avm.m4a", "clipavm.m4a"}}) {
        EXPECT_EQ(YtDlp::plainFileName(QString::fromUtf8(c.proposed)), QString::fromUtf8(c.plain)) << c.proposed;
    }
    // A name of 10 kB keeps its extension within the bound.
    const QString longName = YtDlp::plainFileName(QString(10000, QChar(0x00e9)) + QStringLiteral(".m4a"));
    EXPECT_LE(longName.toUtf8().size(), YtDlp::kMaxNameBytes);
    EXPECT_TRUE(longName.endsWith(QStringLiteral("\u00e9.m4a"))) << longName.right(10).toStdString();
}

TEST(WebVideoLinks, OnlyPlainExtensionsAndTargetsInsideTheFolderAreTaken)
{
    for (const char* ext : {"m4a", "webm", "MP4", "a1b2c3d4e5"})
        EXPECT_EQ(YtDlp::plainExtension(QString::fromLatin1(ext)), QString::fromLatin1(ext));
    for (const char* ext : {"", "a1b2c3d4e5f", "./../../../tmp/x/.xsessionrc", "m4a/..", ".m4a", "m 4a", "m4a\n", "m\xc3\xa4" "a"})
        EXPECT_TRUE(YtDlp::plainExtension(QString::fromUtf8(ext)).isEmpty()) << ext;

    struct Case
    {
        const char* target;
        bool inside;
    };
    for (const Case& c : {Case{"/home/ann/Videos/song.m4a", true}, Case{"/home/ann/Videos/sub/song.m4a", true},
                          Case{"/home/ann/Videos/../.xsessionrc", false}, Case{"/home/ann/Videos", false},
                          Case{"/home/ann/Videos/", false}, Case{"/home/ann/Videos2/song.m4a", false},
                          Case{"/home/ann/Videos/sub/../../x/../Videos/song.m4a", true},
                          Case{"/home/ann/Videos/./../../../tmp/x/.xsessionrc", false}, Case{"", false}})
        EXPECT_EQ(YtDlp::liesInside(QString::fromLatin1(c.target), QStringLiteral("/home/ann/Videos/")), c.inside) << c.target;
}

TEST(WebVideoLinks, TheLastDownloadLineOfAChunkCounts)
{
    EXPECT_DOUBLE_EQ(YtDlp::lastProgress(QStringLiteral("[download]  10.5% of 1MiB\n[download]  42.0% of 1MiB\n")), 42.0);
    EXPECT_DOUBLE_EQ(YtDlp::lastProgress(QStringLiteral("[info] nothing")), -1.0);
}

} // namespace
