#include "net/AppContainerProcess.h"

#include "foundation/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace app_container_detail {

// Read-only system parts a tool needs to run, resolve names and check certificates.
const char* const kSystemFiles[] = {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/alternatives",
                                    "/etc/ssl",          "/etc/ca-certificates", "/etc/ca-certificates.conf",
                                    "/etc/resolv.conf", "/etc/hosts",       "/etc/nsswitch.conf", "/etc/host.conf",
                                    "/etc/gai.conf",    "/etc/localtime",   "/etc/mime.types"};
const char* const kRootLinks[] = {"bin", "sbin", "lib", "lib32", "lib64", "libx32"};

bool underFolder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace app_container_detail

AppContainerProcess::AppContainerProcess(QObject* parent) : QProcess(parent) {}

AppContainerProcess::~AppContainerProcess()
{
    // The tool ends with its launcher (bwrap also has --die-with-parent for a crash of ours).
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(5000);
    }
}

void AppContainerProcess::addFolder(const QString& path)
{
    if (!m_config.folders.contains(path))
        m_config.folders.append(path);
}

QString AppContainerProcess::launcherPath() { return QStandardPaths::findExecutable(QStringLiteral("bwrap")); }

QStringList AppContainerProcess::sandboxArguments() const
{
    using namespace app_container_detail;
    QStringList args{QStringLiteral("--unshare-all")};
    if (m_config.capabilities.contains(AppContainerConfig::kInternetClient)
        || m_config.capabilities.contains(AppContainerConfig::kPrivateNetworkClientServer))
        args << QStringLiteral("--share-net");
    args << QStringLiteral("--die-with-parent") << QStringLiteral("--new-session");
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
    const QString tool = QFileInfo(program()).absoluteFilePath();
    bool toolVisible = underFolder(tool, QStringLiteral("/usr")) || underFolder(tool, work);
    for (const QString& folder : writable)
        toolVisible = toolVisible || underFolder(tool, folder);
    if (!toolVisible)
        args << QStringLiteral("--ro-bind") << tool << tool;
    args << QStringLiteral("--") << tool;
    args << arguments();
    return args;
}

bool AppContainerProcess::startSandboxed(QIODevice::OpenMode mode)
{
    m_sandboxError.clear();
    const QString bwrap = launcherPath();
    if (bwrap.isEmpty()) {
        m_sandboxError = QStringLiteral("The sandbox (bwrap) is not installed: web links unavailable.");
        logError(m_sandboxError);
        return false;
    }
    // From here on program() is bwrap: set the tool again before the next start.
    QProcess::start(bwrap, sandboxArguments(), mode);
    return true;
}

bool AppContainerProcess::sandboxWorks(QString* why)
{
    const QString bwrap = launcherPath();
    if (bwrap.isEmpty()) {
        if (why)
            *why = QStringLiteral("bwrap is not installed");
        return false;
    }
    AppContainerProcess probe;
    probe.setProgram(QStringLiteral("/bin/true"));
    probe.setWorkingDirectory(QStringLiteral("/usr"));
    probe.startSandboxed();
    probe.closeWriteChannel();
    const bool ok = probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    if (!ok && why)
        *why = QString::fromUtf8(probe.readAllStandardError()).trimmed();
    return ok;
}
