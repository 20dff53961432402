#include "JackDummyServer.h"

#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/audio-io/devices/RtAudioSystem.h"
#include "engine/audio-io/midi/RtMidiPorts.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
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
// process, also when it dies. Its file names the holder, for a waiter that gives up.
class JackUserLock
{
public:
    // Waits for the lock; false, with the holder named, when it stays taken longer than the
    // limit. Without a lock file the tests still run, only less safely in parallel.
    bool acquire(QString* failure)
    {
        if (fd >= 0 || takeOverFromParent())
            return true;
        fd = open(path().constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Clock::time_point lastNote = start;
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return true;
            const Clock::time_point now = Clock::now();
            if (now - start > kLimit) {
                if (failure)
                    *failure = QStringLiteral("the JACK test lock (one server per user at a time) stayed taken for %1 s by %2")
                                   .arg(std::chrono::duration_cast<std::chrono::seconds>(kLimit).count())
                                   .arg(holder());
                close(fd);
                fd = -1;
                return false;
            }
            // Waiting is normal while other test processes run theirs; a long wait says for whom.
            if (now - lastNote > std::chrono::minutes(1)) {
                lastNote = now;
                std::fprintf(stderr, "waiting for the JACK test lock, held by %s\n", qPrintable(holder()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The command line names the test that ctest runs.
        QFile commandLine(QStringLiteral("/proc/self/cmdline"));
        QByteArray command = commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
        command.replace('\0', ' ');
        const QByteArray note = "process " + QByteArray::number(getpid()) + ": " + command.trimmed() + "\n";
        if (ftruncate(fd, 0) == 0) {
            const ssize_t written = pwrite(fd, note.constData(), static_cast<size_t>(note.size()), 0);
            (void)written;
        }
        return true;
    }

    void release()
    {
        if (fd < 0)
            return;
        // A lock taken over from the parent stays the parent's.
        if (!inherited) {
            const int emptied = ftruncate(fd, 0);
            (void)emptied;
            flock(fd, LOCK_UN);
        }
        close(fd);
        fd = -1;
        inherited = false;
        unsetenv(kInheritedVariable);
    }

    // Hands the held lock to the child processes started from now on (death-test children that
    // run servers of their own while this process runs none): they take it over without waiting.
    bool handToChildren()
    {
        if (fd < 0)
            return false;
        if (fcntl(fd, F_SETFD, 0) != 0)
            return false;
        setenv(kInheritedVariable, QByteArray::number(fd).constData(), 1);
        return true;
    }

private:
    static constexpr const char* kInheritedVariable = "QD_JACK_TEST_LOCK_FD";
    static constexpr std::chrono::minutes kLimit{60};

    static QByteArray path()
    {
        return QFile::encodeName(QDir::tempPath() + QStringLiteral("/quorindel-jack-tests-%1.lock").arg(getuid()));
    }

    bool takeOverFromParent()
    {
        const QByteArray text = qgetenv(kInheritedVariable);
        if (text.isEmpty())
            return false;
        unsetenv(kInheritedVariable);
        bool number = false;
        const int given = text.toInt(&number);
        struct stat held{};
        struct stat named{};
        // The descriptor must still be the lock file's: the flock below then only confirms the
        // parent's hold, which the two share.
        if (!number || fstat(given, &held) != 0 || stat(path().constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino || flock(given, LOCK_EX | LOCK_NB) != 0)
            return false;
        fcntl(given, F_SETFD, FD_CLOEXEC);
        fd = given;
        inherited = true;
        return true;
    }

    QString holder() const
    {
        QFile file(QString::fromLocal8Bit(path()));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("another process");
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        return text.isEmpty() ? QStringLiteral("another process") : text;
    }

    int fd = -1;
    bool inherited = false;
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
        QString lockFailure;
        if (!userLock().acquire(&lockFailure)) {
            // The later tests of this process would wait as long again.
            startError() = lockFailure;
            if (message)
                *message = lockFailure;
            return false;
        }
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

// Closes this process's clients and stops its server; the lock stays as it is.
void closeClientsAndStopServer()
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
}

void shutdown()
{
    closeClientsAndStopServer();
    userLock().release();
}

bool holdForChildren(QString* message)
{
    closeClientsAndStopServer();
    QString failure;
    if (!userLock().acquire(&failure)) {
        if (message)
            *message = failure;
        return false;
    }
    if (!userLock().handToChildren()) {
        if (message)
            *message = QStringLiteral("the JACK test lock could not be handed to child processes");
        return false;
    }
    return true;
}

} // namespace JackTestEnvironment
