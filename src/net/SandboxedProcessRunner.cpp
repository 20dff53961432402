#include "net/SandboxedProcessRunner.h"

#include "net/AppContainerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

SandboxedProcessRunner::SandboxedProcessRunner(QObject* parent)
    : QObject(parent),
      process(new AppContainerProcess(this)),
      containerName(QStringLiteral("SandboxedProcess-QMW-%1").arg(QCoreApplication::applicationPid()))
{
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    connect(process, &QProcess::finished, this, &SandboxedProcessRunner::finished);
    connect(process, &QProcess::started, this, &SandboxedProcessRunner::started);
    connect(process, &QProcess::readyReadStandardOutput, this, &SandboxedProcessRunner::readyReadStandardOutput);
    connect(process, &QProcess::readyReadStandardError, this, &SandboxedProcessRunner::readyReadStandardError);
    AppContainerConfig config;
    config.name = containerName;
    config.description = QStringLiteral("Sandboxed Process Runner for %1").arg(QCoreApplication::applicationName());
    config.capabilities = {AppContainerConfig::kInternetClient};
    process->setConfig(config);
    process->setProcessChannelMode(QProcess::SeparateChannels);
}

SandboxedProcessRunner::~SandboxedProcessRunner() = default;

void SandboxedProcessRunner::setWorkingDirectory(const QString& dir)
{
    workingDirectory = dir;
    workingDirectoryGiven = !dir.isEmpty();
    process->setWorkingDirectory(dir);
}

void SandboxedProcessRunner::start(const QString& program_, const QStringList& arguments_)
{
    program = program_;
    arguments = arguments_;
    process->setProgram(program);
    process->setArguments(arguments);
    m_refused = false;
    if (program.isEmpty()) {
        m_errorString = QStringLiteral("No program specified");
        m_refused = true;
        return;
    }
    if (workingDirectory.isEmpty())
        workingDirectory = QFileInfo(program).absolutePath();
    // The tool's own folder is where it runs by default, but it is not granted for writing: here
    // it is a system folder.
    if (workingDirectoryGiven)
        process->addFolder(workingDirectory);
    if (!process->startSandboxed(QIODevice::ReadWrite)) {
        m_errorString = process->sandboxError();
        m_refused = true;
        return;
    }
    if (process->error() == QProcess::FailedToStart && process->state() == QProcess::NotRunning)
        m_errorString = process->errorString();
}

bool SandboxedProcessRunner::waitForStarted(int msecs) { return !m_refused && process->waitForStarted(msecs); }

bool SandboxedProcessRunner::waitForFinished(int msecs) { return !m_refused && process->waitForFinished(msecs); }

QProcess::ProcessState SandboxedProcessRunner::state() const { return process->state(); }

int SandboxedProcessRunner::exitCode() const { return process->exitCode(); }

QProcess::ExitStatus SandboxedProcessRunner::exitStatus() const { return process->exitStatus(); }

QProcess::ProcessError SandboxedProcessRunner::error() const
{
    return m_refused ? QProcess::FailedToStart : process->error();
}

void SandboxedProcessRunner::kill() { process->killSandbox(); }

QByteArray SandboxedProcessRunner::readAllStandardOutput() { return process->readAllStandardOutput(); }

QByteArray SandboxedProcessRunner::readAllStandardError() { return process->readAllStandardError(); }

QString SandboxedProcessRunner::errorString() const
{
    return m_errorString.isEmpty() ? process->errorString() : m_errorString;
}
