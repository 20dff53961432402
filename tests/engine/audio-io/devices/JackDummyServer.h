// A JACK server on the dummy driver, the virtual sound card of the device tests. Each test
// process starts its own under a unique name and stops it.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class JackDummyServer
{
public:
    JackDummyServer() = default;
    ~JackDummyServer() { stop(); }
    JackDummyServer(const JackDummyServer&) = delete;
    JackDummyServer& operator=(const JackDummyServer&) = delete;

    // Starts jackd (four capture ports, two playback ports) and waits until clients can connect; points this process's JACK clients
    // (PortAudio's JACK host API) at it. False, with error() set, when it did not come up.
    // synchronous: each cycle waits for every client, so a client that is late loses nothing and
    // the server's clock counts only what all clients delivered.
    bool start(int sampleRate, int periodFrames, bool synchronous = false);
    // Stops the server and waits for it to exit. Terminate PortAudio before calling this.
    void stop();
    // Ends the server under running clients, as an unplugged interface or a server that quits
    // would (it tells its clients it is going and cleans up after itself).
    void kill();

    const QString& name() const { return serverName; }
    // The server's process (-1 when none runs), for tests that end it from another process.
    pid_t processId() const { return pid; }
    const QString& error() const { return failure; }

private:
    bool launch(const QByteArray& name, const QByteArray& rate, const QByteArray& period, bool realtime, bool synchronous);
    bool waitUntilUp();

    pid_t pid = -1;
    QString serverName;
    QString failure;
};

// The device tests share one server per test process; these run it and shut PortAudio down
// before it goes away. Test processes of one user take turns (a lock file, waited for at most
// an hour): JACK clients of the same name under different servers disturb each other.
namespace JackTestEnvironment {
// Starts the server on first use (synchronous: see JackDummyServer::start); false (with a
// message) when it cannot run.
bool ensureServer(QString* message, bool synchronous = false);
// Terminates PortAudio, empties the RtAudio instance cache and stops the server.
void shutdown();
// As shutdown, but keeps the lock (waiting for it when this process does not hold it) and hands
// it to the child processes started from now on: death-test children that each run a server of
// their own then start at once instead of queueing behind other test processes one by one. This
// process runs no server while they run. False (with a message) when the lock stayed taken.
bool holdForChildren(QString* message);
// Kills the server under running clients (PortAudio stays as it is); ensureServer starts a new one.
void killServer();
// The running server's process, -1 when none runs.
pid_t serverProcessId();
}
