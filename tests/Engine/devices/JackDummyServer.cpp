#include "JackDummyServer.h"

#include "Engine/devices/PortAudioSystem.h"
#include "Engine/devices/RtAudioSystem.h"
#include "Engine/midi/RtMidiPorts.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

bool JackDummyServer::start(int sampleRate, int periodFrames, bool synchronous)
{
    stop();
    // JACK frees a dead server's slot in its table of servers (eight of them) only when a server
    // of the same name starts: names made of the user and a count within the process come back
    // in every test process, so servers of killed test processes do not use the table up. One
    // process of a user at a time runs servers (the user lock below), and within a process each
    // server gets a new name, since clients left over from a lost server keep using theirs.
    static int counter = 0;
    serverName = QStringLiteral("qdtest-%1-%2").arg(getuid()).arg(++counter);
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
        if (launch(name, rate, period, realtime, synchronous) && waitUntilUp())
            return true;
        stop();
    }
    return false;
}

bool JackDummyServer::launch(const QByteArray& name, const QByteArray& rate, const QByteArray& period, bool realtime,
                             bool synchronous)
{
    // Made before the fork: the child of a threaded process must not allocate. A client that
    // misses its cycles on a loaded machine (or under a sanitizer) is waited for up to 4 s instead
    // of being thrown out after the default half second.
    std::vector<const char*> args = {"jackd", "-n", name.constData(), realtime ? "--realtime" : "--no-realtime", "-t", "4000"};
    if (synchronous)
        args.push_back("--sync");
    for (const char* arg : {"-d", "dummy", "-r", rate.constData(), "-p", period.constData(), "-C", "4", "-P", "2"})
        args.push_back(arg);
    args.push_back(nullptr);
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
        execvp("jackd", const_cast<char* const*>(args.data()));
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
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}

void JackDummyServer::kill()
{
    // Terminated, not killed: a killed server leaves its shared-memory registry entries behind,
    // and the servers of later tests fail to start.
    stop();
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

// JACK names a client's socket in /dev/shm after the client and the user alone, not after the
// server: test processes running at the same time (parallel ctest, other build folders) whose
// clients share a name (PortAudio's, RtAudio's, jack_wait's) take each other's socket, and client
// opens fail at random. So one process of a user at a time runs a server; the lock goes with the
// process, also when it dies.
class JackUserLock
{
public:
    void acquire()
    {
        if (fd >= 0)
            return;
        const QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/quorindel-jack-tests-%1.lock").arg(getuid()));
        fd = open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return; // no lock: the tests still run, only less safely in parallel
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    void release()
    {
        if (fd < 0)
            return;
        flock(fd, LOCK_UN);
        close(fd);
        fd = -1;
    }

private:
    int fd = -1;
};

JackUserLock& userLock()
{
    static JackUserLock lock;
    return lock;
}
} // namespace JackDummyServerDetail

using JackDummyServerDetail::server;

// Lets go of the process's shared MIDI objects as engine shutdown does; no engine may hold them.
void releaseMidiPorts()
{
    RtMidiPorts::releaseMidiIn();
    RtMidiPorts::releaseMidiOut();
}
using JackDummyServerDetail::startError;
using JackDummyServerDetail::userLock;

bool ensureServer(QString* message, bool synchronous)
{
    if (!server() && startError().isEmpty()) {
        userLock().acquire();
        // Clients set up before this process ran any server (PortAudio or RtAudio made by an
        // earlier test, which spoke to whatever server was the default then) go first: the
        // device tests talk to their own server only.
        static bool firstServer = true;
        if (firstServer) {
            firstServer = false;
            PortAudioSystem::terminate();
            RtAudioHolder none;
            acquireRtAudio(none, 0, true);
        }
        // The shared MIDI objects (made by any device enumeration once an engine has set the
        // port listers) may be JACK clients of a server killed before: the JACK library serves
        // one server per process, and such a client crashes when closed after clients of the
        // new server were opened.
        releaseMidiPorts();
        auto candidate = std::make_unique<JackDummyServer>();
        if (candidate->start(48000, 512, synchronous)) {
            server() = std::move(candidate);
            // A test that leaves clients of the server open (PortAudio's, made by any device
            // enumeration) must not have the server stopped under them by the static destructor at
            // exit: their threads would handle its going while the process takes its libraries
            // down. At exit the clients close first, as after a suite. Registered after the
            // server's holder was made, so it runs before that is destroyed.
            static const bool closesAtExit = std::atexit([] { shutdown(); }) == 0;
            (void)closesAtExit;
        } else {
            startError() = candidate->error();
            userLock().release();
        }
    }
    if (message)
        *message = startError();
    return server() != nullptr;
}

void killServer()
{
    if (!server())
        return;
    const QString name = server()->name();
    server()->kill();
    server().reset();
    // This process's clients of that server never close (their streams cannot be closed once
    // the server is gone), so their semaphores are left over; nothing else uses that name.
    QDir shm(QStringLiteral("/dev/shm"));
    const QStringList leftovers = shm.entryList({QStringLiteral("jack_sem.%1_%2_*").arg(getuid()).arg(name)}, QDir::Files | QDir::System);
    for (const QString& file : leftovers)
        shm.remove(file);
}

pid_t serverProcessId()
{
    return server() ? server()->processId() : -1;
}

void shutdown()
{
    PortAudioSystem::terminate();
    // As at engine shutdown: the shared RtAudio instances go before the server does.
    RtAudioHolder none;
    acquireRtAudio(none, 0, true);
    releaseMidiPorts();
    server().reset();
    // Until this process starts a server again, its clients find none: the next process that
    // takes the lock may start one under the name this one used.
    const QByteArray nowhere = QStringLiteral("qdtest-%1-none-%2").arg(getuid()).arg(getpid()).toUtf8();
    setenv("JACK_DEFAULT_SERVER", nowhere.constData(), 1);
    userLock().release();
}

} // namespace JackTestEnvironment
