// Shared helpers of the network and external-tool tests: media made with ffmpeg itself, a
// recording progress listener and a PATH that holds nothing.
#pragma once

#include "engine/store/audio/WaveViewModelDataSource.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace nettest {

// Runs a program to its end; true when it exited normally with code 0.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr, int timeoutMs = 60000);
// Makes a media file with ffmpeg's generators: a sine of the given length, and with
// videoWidth > 0 a test picture of that size.
bool makeMedia(const QString& path, double seconds, int sampleRate, int videoWidth = 0, int videoHeight = 0);

class RecordingListener : public WaveViewLoadListener
{
public:
    void start(const QString& text, bool) override { texts.push_back(text); }
    void startWithStringId(unsigned) override {}
    bool progress(double percent) override
    {
        values.push_back(percent);
        if (cancelAfter >= 0 && int(values.size()) >= cancelAfter)
            cancelled = true;
        return !cancelled;
    }
    bool isCancelled() override { return cancelled; }
    void finish(bool) override {}

    std::vector<QString> texts;
    std::vector<double> values;
    bool cancelled = false;
    int cancelAfter = -1;  // cancel once this many progress reports arrived
};

// Sets PATH for the life of the object (tools then are "missing").
class ScopedPath
{
public:
    explicit ScopedPath(const QByteArray& value);
    ~ScopedPath();

private:
    QByteArray saved;
};

// Sets an environment variable for the life of the object (unset with a null value).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();

private:
    const char* name;
    QByteArray saved;
    bool wasSet;
};

// A ~/.curlrc of the user that says "insecure", as curl finds it (CURL_HOME), for the life of
// the object: what the program sets must hold regardless.
class InsecureCurlrc
{
public:
    InsecureCurlrc();

private:
    QTemporaryDir home;
    ScopedEnvironment curlHome;
};

// Certificates made once per test process with openssl: a test CA with a server certificate for
// 127.0.0.1 it signed, and a self-signed one nobody trusts.
struct TestCertificates
{
    QString caCert, serverCert, serverKey, strangerCert, strangerKey;
    bool valid = false;
};
const TestCertificates& testCertificates();
// Makes Qt and curl (CURL_CA_BUNDLE) trust the test CA, as a user's system store would.
void trustTestCa();

// This machine's first IPv4 address outside the loopback, empty when it has none. The
// sandboxed tool reaches a server there as it would a web site, but never one on 127.0.0.1.
QString outwardAddress();

// Processes other than this one whose command line contains text ("pid: command line").
QStringList processesMentioning(const QString& text);
// Child processes of this one running bwrap or slirp4netns ("pid: name").
QStringList sandboxChildren();
// Waits up to msecs for both lists to be empty; returns what is left.
QStringList sandboxLeftovers(const QString& text, int msecs = 5000);

// The local HTTP(S) server of tests/data/net/local_server.py in a child process.
class LocalServer
{
public:
    enum Kind
    {
        Plain,
        Trusted,   // certificate from the test CA
        Stranger,  // self-signed
    };
    // host: the address it listens on (127.0.0.1 when empty).
    explicit LocalServer(Kind kind, const QString& root = QString(), const QString& host = QString());
    ~LocalServer();
    bool isRunning() const { return port > 0; }
    QString url(const QString& path) const;

private:
    QProcess* process = nullptr;
    Kind kind;
    QString host;
    int port = 0;
};

} // namespace nettest
