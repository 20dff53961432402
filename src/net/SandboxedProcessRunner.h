// Runs an external tool that is not trusted (the web-video tool) in the sandbox, with network
// access (its own, not this machine's loopback) and write access only to its working folder.
// Looks like a small QProcess; lives on the thread that made it, one run at a time. The tool and
// everything it started end with kill() and with the runner.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class AppContainerProcess;

class SandboxedProcessRunner : public QObject
{
    Q_OBJECT

public:
    explicit SandboxedProcessRunner(QObject* parent = nullptr);
    ~SandboxedProcessRunner() override;

    void setWorkingDirectory(const QString& dir);
    // Never runs the tool outside the sandbox: without one, error() is FailedToStart and
    // errorString() says why.
    void start(const QString& program, const QStringList& arguments);
    bool waitForStarted(int msecs = 30000);
    bool waitForFinished(int msecs = 30000);
    QProcess::ProcessState state() const;
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    QProcess::ProcessError error() const;
    // Ends the tool and every process it started; waits for the end.
    void kill();
    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();
    // The runner's own failure text when there is one (kept after later starts), else Qt's.
    QString errorString() const;
    // Whether a start was refused before anything ran.
    bool refused() const { return m_refused; }

    // The launcher, for tests that look at the granted folders.
    const AppContainerProcess& launcher() const { return *process; }

signals:
    void finished(int exitCode, QProcess::ExitStatus exitStatus = QProcess::NormalExit);
    void started();
    void readyReadStandardOutput();
    void readyReadStandardError();

private:
    AppContainerProcess* process;
    QString program;
    QStringList arguments;
    QString workingDirectory;
    QString m_errorString;
    QString containerName;
    bool m_refused = false;
    bool workingDirectoryGiven = false;
};
