#include "net/AppContainerProcess.h"

#include "foundation/ChildProcess.h"
#include "foundation/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/nsfs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace app_container_detail {

// Read-only system parts a tool needs to run, resolve names and check certificates. The name
// server is the user-mode network's own (below), never the host's, which may be on its loopback.
const char* const kSystemFiles[] = {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/alternatives",
                                    "/etc/ssl",          "/etc/ca-certificates", "/etc/ca-certificates.conf",
                                    "/etc/hosts",        "/etc/nsswitch.conf", "/etc/host.conf",
                                    "/etc/gai.conf",    "/etc/localtime",   "/etc/mime.types"};
const char* const kRootLinks[] = {"bin", "sbin", "lib", "lib32", "lib64", "libx32"};
// slirp4netns's resolver address inside the namespace (its default 10.0.2.0/24 network).
const char kResolvConf[] = "nameserver 10.0.2.3\n";
// A tool outside the folders the sandbox shows is shown here, read-only: not under /tmp, so that
// the tool's private /tmp stays empty.
const char kToolFolder[] = "/run/sandboxed-tool";
constexpr int kSetUpTimeoutMs = 10000;

bool underFolder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Both ends close on exec unless the child's set-up clears the flag of its end. As a socket pair,
// writing to an end whose reader is gone fails instead of raising SIGPIPE.
struct Pipe
{
    int read = -1;
    int write = -1;
    bool open(bool socketPair = false)
    {
        int fds[2];
        const int made = socketPair ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) : ::pipe2(fds, O_CLOEXEC);
        if (made != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    ~Pipe()
    {
        closeFd(read);
        closeFd(write);
    }
};

// Waits up to timeoutMs for fd to become readable; false on time-out.
bool waitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0)
            return false;
        const int ready = ::poll(&entry, 1, left);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// The sandbox's first process as bwrap tells it on its info pipe; 0 when bwrap ended first.
qint64 readSandboxPid(int fd)
{
    QByteArray text;
    while (!text.contains('}') && waitReadable(fd, kSetUpTimeoutMs)) {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, int(n));
    }
    const QJsonDocument info = QJsonDocument::fromJson(text.left(text.indexOf('}') + 1));
    return info.isObject() ? qint64(info.object().value(QStringLiteral("child-pid")).toDouble(0)) : 0;
}

// bwrap gives the sandbox's loopback its address in the new namespace; slirp4netns brings the
// loopback up as well, and must not do so first (bwrap would then fail on an address that exists).
bool waitForLoopbackAddress(qint64 pid)
{
    QFile routes(QStringLiteral("/proc/%1/net/fib_trie").arg(pid));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kSetUpTimeoutMs) {
        if (!routes.open(QIODevice::ReadOnly))
            return false;  // the sandbox ended
        const bool ready = routes.readAll().contains("127.0.0.1");
        routes.close();
        if (ready)
            return true;
        ::usleep(2000);
    }
    return false;
}

// The user namespace that owns the sandbox's network, open, when it is not this program's own; -1
// otherwise. slirp4netns enters the network through it: left to itself, it is refused the network
// of a sandbox made with --disable-userns (setns: operation not permitted).
int openNetworkOwner(qint64 pid)
{
    const int network = ::open(QFile::encodeName(QStringLiteral("/proc/%1/ns/net").arg(pid)).constData(), O_RDONLY | O_CLOEXEC);
    if (network < 0)
        return -1;
    const int owner = ::ioctl(network, NS_GET_USERNS);
    ::close(network);
    if (owner < 0)
        return -1;
    ::fcntl(owner, F_SETFD, FD_CLOEXEC);
    struct stat ownerInfo = {}, ownInfo = {};
    const bool own = ::fstat(owner, &ownerInfo) == 0 && ::stat("/proc/self/ns/user", &ownInfo) == 0
                     && ownerInfo.st_dev == ownInfo.st_dev && ownerInfo.st_ino == ownInfo.st_ino;
    if (!own)
        return owner;
    ::close(owner);
    return -1;
}

int openPidFd(qint64 pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#endif
    return -1;
}

// What bwrap and slirp4netns start with: the sandbox's first process is bwrap itself, and the
// tool reads its environment from /proc/1/environ, so nothing of this program's may be in it.
// Neither needs more than PATH (bwrap runs the tool by its full path).
QProcessEnvironment helperEnvironment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    return environment;
}

// Whether the bwrap at launcher can keep the tool from making user namespaces of its own
// (--disable-userns, bwrap 0.8 and later, which needs a user namespace of the sandbox's own):
// a dry run tells, once per launcher, and a launcher that cannot is named in the log.
bool blocksNestedUserNamespaces(const QString& launcher)
{
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(launcher);
    if (found != known.cend())
        return found.value();
    QProcess probe;
    probe.setProcessEnvironment(helperEnvironment());
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.setStandardOutputFile(QProcess::nullDevice());
    ChildProcess::confine(probe);
    probe.start(launcher, {QStringLiteral("--unshare-user"), QStringLiteral("--disable-userns"), QStringLiteral("--ro-bind"),
                           QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/bin/true")});
    const bool finished = probe.waitForFinished(kSetUpTimeoutMs);
    if (!finished)
        probe.kill();
    const bool blocks = finished && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    if (!blocks) {
        const QString why = QString::fromLocal8Bit(probe.readAllStandardError().left(300)).trimmed();
        logMessage(QStringLiteral("The sandbox (%1) cannot keep the tool from making user namespaces "
                                  "(--disable-userns): %2")
                       .arg(launcher, why.isEmpty() ? probe.errorString() : why));
    }
    known.insert(launcher, blocks);
    return blocks;
}

// The user's language for the tool's messages, when it is a plain locale name.
QString toolLanguage()
{
    // \z, not $: "$" also matches before a final newline.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_.@-]{1,64}\\z"));
    const QString lang = qEnvironmentVariable("LANG");
    return plain.match(lang).hasMatch() ? lang : QStringLiteral("C.UTF-8");
}

} // namespace app_container_detail

AppContainerProcess::AppContainerProcess(QObject* parent) : QProcess(parent)
{
    // The network lives as long as the sandbox it serves.
    connect(this, &QProcess::finished, this, &AppContainerProcess::endNetwork);
}

AppContainerProcess::~AppContainerProcess()
{
    // bwrap's --die-with-parent does not cover a sandbox ended early, while bwrap still sets it
    // up: its first process would stay behind. So the sandbox is ended here, whole.
    killSandbox();
}

void AppContainerProcess::addFolder(const QString& path)
{
    if (!m_config.folders.contains(path))
        m_config.folders.append(path);
}

QString AppContainerProcess::launcherPath() { return QStandardPaths::findExecutable(QStringLiteral("bwrap")); }

QString AppContainerProcess::networkHelperPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("slirp4netns"));
}

bool AppContainerProcess::wantsNetwork() const
{
    return m_config.capabilities.contains(AppContainerConfig::kInternetClient)
           || m_config.capabilities.contains(AppContainerConfig::kPrivateNetworkClientServer);
}

QStringList AppContainerProcess::toolEnvironment() const
{
    QString work = workingDirectory();
    if (work.isEmpty())
        work = QFileInfo(program()).absolutePath();
    work = QFileInfo(work).absoluteFilePath();
    bool granted = false;
    for (const QString& folder : m_config.folders)
        granted = granted || (QFileInfo(folder).isDir() && QFileInfo(folder).absoluteFilePath() == work);
    return {QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
            QStringLiteral("HOME=") + (granted ? work : QStringLiteral("/tmp")),
            QStringLiteral("LANG=") + app_container_detail::toolLanguage()};
}

QStringList AppContainerProcess::sandboxArguments() const
{
    using namespace app_container_detail;
    // Every namespace of its own, the network too: the tool never shares this machine's loopback
    // or abstract sockets (an X server, agents, local services).
    QStringList args{QStringLiteral("--unshare-all")};
    // Nor may the tool make namespaces of its own, where this bwrap can stop it.
    const QString launcher = launcherPath();
    if (!launcher.isEmpty() && blocksNestedUserNamespaces(launcher))
        args << QStringLiteral("--unshare-user") << QStringLiteral("--disable-userns");
    args << QStringLiteral("--die-with-parent") << QStringLiteral("--new-session");
    // Nothing of this program's environment (tokens, agent sockets, the display) reaches the tool.
    args << QStringLiteral("--clearenv");
    for (const QString& variable : toolEnvironment())
        args << QStringLiteral("--setenv") << variable.section(QLatin1Char('='), 0, 0)
             << variable.section(QLatin1Char('='), 1);
    args << QStringLiteral("--ro-bind") << QStringLiteral("/usr") << QStringLiteral("/usr");
    for (const char* name : kRootLinks) {
        const QString root = QStringLiteral("/") + QLatin1String(name);
        const QFileInfo info(root);
        if (info.isSymLink())
            args << QStringLiteral("--symlink") << info.symLinkTarget().mid(1) << root;
        else if (info.isDir())
            args << QStringLiteral("--ro-bind") << root << root;
    }
    for (const char* file : kSystemFiles)
        args << QStringLiteral("--ro-bind-try") << QLatin1String(file) << QLatin1String(file);
    args << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev") << QStringLiteral("/dev")
         << QStringLiteral("--tmpfs") << QStringLiteral("/tmp");

    QStringList writable;
    for (const QString& folder : m_config.folders) {
        const QString path = QFileInfo(folder).absoluteFilePath();
        if (!QFileInfo(path).isDir()) {
            logMessage(QStringLiteral("Directory does not exist (skipping permission grant): %1").arg(QDir::toNativeSeparators(folder)));
            continue;
        }
        if (writable.contains(path))
            continue;
        writable << path;
        args << QStringLiteral("--bind") << path << path;
    }

    // The working folder (by default the program's own) must exist inside the sandbox; it is
    // writable only when granted.
    QString work = workingDirectory();
    if (work.isEmpty())
        work = QFileInfo(program()).absolutePath();
    work = QFileInfo(work).absoluteFilePath();
    bool reachable = underFolder(work, QStringLiteral("/usr"));
    for (const QString& folder : writable)
        reachable = reachable || underFolder(work, folder);
    if (!reachable && QFileInfo(work).isDir())
        args << QStringLiteral("--ro-bind") << work << work;
    args << QStringLiteral("--chdir") << work;

    // The program itself, when it lies outside what the sandbox already shows.
    QString tool = QFileInfo(program()).absoluteFilePath();
    bool toolVisible = underFolder(tool, QStringLiteral("/usr")) || underFolder(tool, work);
    for (const QString& folder : writable)
        toolVisible = toolVisible || underFolder(tool, folder);
    if (!toolVisible) {
        const QString shown = QLatin1String(kToolFolder) + QLatin1Char('/') + QFileInfo(tool).fileName();
        args << QStringLiteral("--ro-bind") << tool << shown;
        tool = shown;
    }
    args << QStringLiteral("--") << tool;
    args << arguments();
    return args;
}

bool AppContainerProcess::startSandboxed(QIODevice::OpenMode mode)
{
    using namespace app_container_detail;
    releaseSandbox();
    m_sandboxError.clear();
    const QString bwrap = launcherPath();
    if (bwrap.isEmpty()) {
        m_sandboxError = QStringLiteral("The sandbox (bwrap) is not installed: web links unavailable.");
        logError(m_sandboxError);
        return false;
    }
    const bool network = wantsNetwork();
    if (network && networkHelperPath().isEmpty()) {
        m_sandboxError = QStringLiteral("The sandbox's network (slirp4netns) is not installed: web links unavailable.");
        logError(m_sandboxError);
        return false;
    }
    // bwrap tells the sandbox's first process on the info pipe and holds the tool back until the
    // block pipe gets a byte: the network is set up in between.
    Pipe info, block, resolver;
    if (!info.open() || !block.open(true) || !resolver.open()) {
        m_sandboxError = QStringLiteral("The sandbox could not be prepared: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        logError(m_sandboxError);
        return false;
    }
    QStringList args{QStringLiteral("--info-fd"), QString::number(info.write), QStringLiteral("--block-fd"),
                     QString::number(block.read)};
    if (network) {
        const ssize_t written = ::write(resolver.write, kResolvConf, sizeof kResolvConf - 1);
        Q_UNUSED(written);
        closeFd(resolver.write);
        args << QStringLiteral("--perms") << QStringLiteral("0444") << QStringLiteral("--ro-bind-data")
             << QString::number(resolver.read) << QStringLiteral("/etc/resolv.conf");
    }
    args << sandboxArguments();
    const int infoFd = info.write;
    const int blockFd = block.read;
    const int resolverFd = network ? resolver.read : -1;
    // bwrap passes on what it inherits: besides 0-2 it gets these three of its own, nothing else.
    ChildProcess::confine(*this, {infoFd, blockFd, resolverFd});
    setProcessEnvironment(helperEnvironment());
    // From here on program() is bwrap: set the tool again before the next start.
    QProcess::start(bwrap, args, mode);
    setChildProcessModifier({});
    closeFd(info.write);
    closeFd(block.read);
    closeFd(resolver.read);

    m_sandboxPid = readSandboxPid(info.read);
    if (m_sandboxPid <= 0) {
        // bwrap ended (or never ran) before the sandbox existed: its exit code and message, or
        // Qt's failure to start, tell why.
        return true;
    }
    m_sandboxPidFd = openPidFd(m_sandboxPid);
    if (network) {
        QString why;
        if (!startNetwork(m_sandboxPid, why)) {
            // bwrap failed on its own: its exit code and message tell why.
            if (waitForFinished(200))
                return true;
            // The tool is still held back: it ends without having run.
            killSandbox();
            m_sandboxError = QStringLiteral("The sandbox's network could not be set up: %1").arg(why);
            logError(m_sandboxError);
            return false;
        }
    }
    // A sandbox that failed meanwhile is not there to read this; its exit code tells.
    const ssize_t released = ::send(block.write, "1", 1, MSG_NOSIGNAL);
    Q_UNUSED(released);
    return true;
}

bool AppContainerProcess::startNetwork(qint64 sandboxPid, QString& why)
{
    using namespace app_container_detail;
    if (!waitForLoopbackAddress(sandboxPid)) {
        why = QStringLiteral("the sandbox's loopback was not set up");
        return false;
    }
    Pipe ready, quit;
    if (!ready.open() || !quit.open()) {
        why = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    int owner = openNetworkOwner(sandboxPid);
    m_network = new QProcess(this);
    m_network->setProgram(networkHelperPath());
    // The host's loopback stays out of reach; slirp4netns confines itself as well.
    QStringList arguments{QStringLiteral("--configure"), QStringLiteral("--mtu=65520"),
                          QStringLiteral("--disable-host-loopback"), QStringLiteral("--enable-sandbox"),
                          QStringLiteral("--enable-seccomp"), QStringLiteral("--ready-fd=%1").arg(ready.write),
                          QStringLiteral("--exit-fd=%1").arg(quit.read)};
    if (owner >= 0)
        arguments << QStringLiteral("--userns-path=/proc/self/fd/%1").arg(owner);
    arguments << QString::number(sandboxPid) << QStringLiteral("tap0");
    m_network->setArguments(arguments);
    m_network->setStandardOutputFile(QProcess::nullDevice());
    m_network->setStandardInputFile(QProcess::nullDevice());
    m_network->setProcessEnvironment(helperEnvironment());
    const int readyFd = ready.write;
    const int exitFd = quit.read;
    ChildProcess::confine(*m_network, {readyFd, exitFd, owner});
    m_network->start(QIODevice::ReadOnly);
    closeFd(ready.write);
    closeFd(quit.read);
    closeFd(owner);
    // This end stays open as long as the sandbox: closing it, or this program's end, ends
    // slirp4netns.
    m_networkExitFd = quit.write;
    quit.write = -1;

    char answer = 0;
    const bool up = waitReadable(ready.read, kSetUpTimeoutMs) && ::read(ready.read, &answer, 1) == 1 && answer == '1';
    if (!up) {
        m_network->waitForFinished(200);
        why = QString::fromLocal8Bit(m_network->readAllStandardError()).trimmed();
        if (why.isEmpty())
            why = m_network->error() == QProcess::FailedToStart ? m_network->errorString()
                                                                 : QStringLiteral("slirp4netns did not answer");
        endNetwork();
    }
    return up;
}

void AppContainerProcess::endNetwork()
{
    app_container_detail::closeFd(m_networkExitFd);
    if (!m_network)
        return;
    if (m_network->state() != QProcess::NotRunning && !m_network->waitForFinished(2000)) {
        m_network->kill();
        m_network->waitForFinished(2000);
    }
    delete m_network;
    m_network = nullptr;
}

void AppContainerProcess::killSandbox()
{
    // The sandbox's first process is the init of its process namespace: when it ends, the kernel
    // ends every process inside, also one that escaped the tool's process group or session.
    if (m_sandboxPidFd >= 0) {
#ifdef SYS_pidfd_send_signal
        ::syscall(SYS_pidfd_send_signal, m_sandboxPidFd, SIGKILL, nullptr, 0);
#endif
    } else if (m_sandboxPid > 0 && state() != QProcess::NotRunning) {
        ::kill(pid_t(m_sandboxPid), SIGKILL);
    }
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(5000);
    }
    releaseSandbox();
}

void AppContainerProcess::releaseSandbox()
{
    endNetwork();
    app_container_detail::closeFd(m_sandboxPidFd);
    m_sandboxPid = 0;
}

bool AppContainerProcess::sandboxWorks(QString* why)
{
    AppContainerProcess probe;
    AppContainerConfig config;
    config.capabilities = {AppContainerConfig::kInternetClient};
    probe.setConfig(config);
    probe.setProgram(QStringLiteral("/bin/true"));
    probe.setWorkingDirectory(QStringLiteral("/usr"));
    if (!probe.startSandboxed()) {
        if (why)
            *why = probe.sandboxError();
        return false;
    }
    probe.closeWriteChannel();
    const bool ok = probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    if (!ok && why)
        *why = QString::fromUtf8(probe.readAllStandardError()).trimmed();
    return ok;
}
