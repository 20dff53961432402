// A child process in a sandbox: bubblewrap runs the program with the system read-only, private
// /proc, /dev and /tmp, no access to the user's files beyond the granted folders, and the network
// only when the internet capability is given. When the sandbox cannot be set up the program does
// not run at all: an untrusted tool never runs unconfined.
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
    ~AppContainerProcess() override;

    void setConfig(const AppContainerConfig& config) { m_config = config; }
    const AppContainerConfig& config() const { return m_config; }
    // Appends a folder unless the identical string is listed already.
    void addFolder(const QString& path);

    // Starts program() with arguments() inside the sandbox. False, with sandboxError() set and
    // nothing started, when bwrap is missing; a refused namespace shows as bwrap's own failure
    // (exit code 1 and its message on standard error) without the tool having run.
    bool startSandboxed(QIODevice::OpenMode mode = QIODevice::ReadWrite);
    QString sandboxError() const { return m_sandboxError; }

    // The bwrap argument list for the current program, arguments, working folder and config.
    QStringList sandboxArguments() const;
    // Path of bwrap, empty when it is not installed.
    static QString launcherPath();
    // Whether bwrap can set up its namespaces on this machine (tests skip, the program reports
    // web links unavailable); why receives bwrap's answer when it cannot.
    static bool sandboxWorks(QString* why = nullptr);

private:
    AppContainerConfig m_config;
    QString m_sandboxError;
};
