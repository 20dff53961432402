#include "JackDummyServer.h"

#include "Engine/devices/PortAudioSystem.h"
#include "Engine/devices/RtAudioSystem.h"

#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

bool JackDummyServer::start(int sampleRate, int periodFrames)
{
    stop();
    static int counter = 0;
    serverName = QStringLiteral("qdtest-%1-%2").arg(getpid()).arg(++counter);
    const QByteArray name = serverName.toUtf8();
    setenv("JACK_DEFAULT_SERVER", name.constData(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const QByteArray rate = QByteArray::number(sampleRate);
    const QByteArray period = QByteArray::number(periodFrames);

    // Real-time scheduling keeps the dummy driver's clock steady on a busy machine; where the
    // system does not allow it, the server runs without.
    for (const bool realtime : {true, false}) {
        failure.clear();
        if (launch(name, rate, period, realtime) && waitUntilUp())
            return true;
        stop();
    }
    return false;
}

bool JackDummyServer::launch(const QByteArray& name, const QByteArray& rate, const QByteArray& period, bool realtime)
{
    pid = fork();
    if (pid < 0) {
        failure = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // The server dies with the test process, even when that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execlp("jackd", "jackd", "-n", name.constData(), realtime ? "--realtime" : "--no-realtime", "-d", "dummy", "-r",
               rate.constData(), "-p", period.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

bool JackDummyServer::waitUntilUp()
{
    QProcess wait;
    wait.start(QStringLiteral("jack_wait"), {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("15"),
                                              QStringLiteral("-s"), serverName});
    const bool finished = wait.waitForFinished(20000);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        failure = QStringLiteral("jackd exited at start (status %1); is jackd2 installed?").arg(status);
        return false;
    }
    if (!finished || wait.exitCode() != 0) {
        failure = QStringLiteral("JACK server %1 did not come up: %2").arg(serverName, QString::fromUtf8(wait.readAllStandardOutput()));
        return false;
    }
    return true;
}

void JackDummyServer::stop()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}

namespace JackTestEnvironment {

namespace JackDummyServerDetail {
std::unique_ptr<JackDummyServer>& server()
{
    static std::unique_ptr<JackDummyServer> instance;
    return instance;
}
QString& startError()
{
    static QString text;
    return text;
}
} // namespace JackDummyServerDetail

using JackDummyServerDetail::server;
using JackDummyServerDetail::startError;

bool ensureServer(QString* message)
{
    if (!server() && startError().isEmpty()) {
        auto candidate = std::make_unique<JackDummyServer>();
        if (candidate->start(48000, 512))
            server() = std::move(candidate);
        else
            startError() = candidate->error();
    }
    if (message)
        *message = startError();
    return server() != nullptr;
}

void shutdown()
{
    PortAudioSystem::terminate();
    // As at engine shutdown: the shared RtAudio instances go before the server does.
    RtAudioHolder none;
    acquireRtAudio(none, 0, true);
    server().reset();
}

} // namespace JackTestEnvironment
