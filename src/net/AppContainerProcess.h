// A child process in a sandbox: bubblewrap runs the program with the system read-only, private
// /proc, /dev and /tmp, no access to the user's files beyond the granted folders, an environment
// of its own (PATH, HOME, LANG and nothing inherited; bwrap and slirp4netns themselves start with
// PATH alone), no user namespaces of its own making where bwrap can forbid them, and a network
// namespace of its own. With the internet capability, slirp4netns gives that namespace user-mode
// networking to the outside world but not to this machine's loopback or abstract sockets. When
// the sandbox or its network cannot be set up the program does not run at all: an untrusted tool
// never runs unconfined.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

struct AppContainerConfig
{
    QString name = QStringLiteral("QAppContainer");
    QString description = QStringLiteral("Qt AppContainer Sandbox");
    QStringList folders;  // granted writable
    QList<int> capabilities{kPrivateNetworkClientServer};

    static constexpr int kInternetClient = 85;
    static constexpr int kPrivateNetworkClientServer = 87;
};

class AppContainerProcess : public QProcess
{
    Q_OBJECT

public:
    explicit AppContainerProcess(QObject* parent = nullptr);
    // Ends the tool and all it started.
    ~AppContainerProcess() override;

    void setConfig(const AppContainerConfig& config) { m_config = config; }
    const AppContainerConfig& config() const { return m_config; }
    // Appends a folder unless the identical string is listed already.
    void addFolder(const QString& path);

    // Starts program() with arguments() inside the sandbox and returns once the tool runs. False,
    // with sandboxError() set and nothing running, when bwrap is missing or the network the
    // capabilities ask for cannot be given; a refused namespace shows as bwrap's own failure
    // (exit code 1 and its message on standard error) without the tool having run.
    bool startSandboxed(QIODevice::OpenMode mode = QIODevice::ReadWrite);
    QString sandboxError() const { return m_sandboxError; }
    // Ends the whole sandbox (the tool and every process it started, also one that left the
    // tool's process group) and its network, and waits for the launcher to end.
    void killSandbox();

    // The bwrap argument list for the current program, arguments, working folder and config.
    QStringList sandboxArguments() const;
    // The environment the tool gets, as NAME=value: PATH, HOME (its working folder when that is
    // granted, else the sandbox's private /tmp) and LANG.
    QStringList toolEnvironment() const;
    // Path of bwrap, empty when it is not installed.
    static QString launcherPath();
    // Path of slirp4netns, empty when it is not installed.
    static QString networkHelperPath();
    // Whether bwrap can set up its namespaces and the tool's network on this machine (tests skip,
    // the program reports web links unavailable); why receives the reason when it cannot.
    static bool sandboxWorks(QString* why = nullptr);

private:
    bool wantsNetwork() const;
    bool startNetwork(qint64 sandboxPid, QString& why);
    void endNetwork();
    void releaseSandbox();

    AppContainerConfig m_config;
    QString m_sandboxError;
    qint64 m_sandboxPid = 0;   // the sandbox's first process; its end ends every process inside
    int m_sandboxPidFd = -1;   // the same, safe from a reused process id
    QProcess* m_network = nullptr;
    int m_networkExitFd = -1;  // slirp4netns ends when this closes, also when this program dies
};
