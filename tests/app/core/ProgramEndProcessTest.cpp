// The built program as a child process on a JACK dummy server and an X display of its own, both
// stopped under it: the process always ends, soon, with its log ended and released. A normal run
// whose server went away is closed by its user; a crash-report run loses its display and server,
// or starts without a display at all. The crash report opens no audio device.
#include "AppTestSupport.h"
#include "ProgramHome.h"
#include "X11WindowProbe.h"
#include "common/XDisplayChild.h"
#include "engine/audio-io/devices/JackDummyServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ProgramEndTests {

// What a hang looks like from outside: the process is still there long after it should have gone.
// The program's own limit is a few seconds; the margin is for a loaded machine.
constexpr int kEndWithinMs = 15000;

// Whether the JACK server has a client of that name (the program's PortAudio client is named after
// the program, whether or not it has ports). -1 when the server cannot be asked.
int jackHasClient(const char* name)
{
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("qdtest-client-probe", JackNoStartServer, &status);
    if (!probe)
        return -1;
    char* uuid = jack_get_uuid_for_client_name(probe, name);
    const int found = uuid ? 1 : 0;
    jack_free(uuid);
    jack_client_close(probe);
    return found;
}

// How many ports the client of that name has on the test's server; -1 without a server.
int jackClientPorts(const char* name)
{
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("qdtest-port-probe", JackNoStartServer, &status);
    if (!probe)
        return -1;
    const std::string pattern = std::string("^") + name + ":";
    const char** ports = jack_get_ports(probe, pattern.c_str(), nullptr, 0);
    int count = 0;
    while (ports && ports[count])
        ++count;
    jack_free(ports);
    jack_client_close(probe);
    return count;
}

bool writeTone(const QString& path)
{
    SF_INFO info{};
    info.samplerate = ProgramHome::JackRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(std::size_t(2 * info.samplerate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(12000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / info.samplerate));
    const sf_count_t written = sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size());
}

class ProgramEnd : public ::testing::Test
{
public:
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QString message;
        // Points this process's environment, and so the program's, at a dummy server of its own.
        ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(30000);
        }
    }

    // A display that the test can take away; skips without an X server program.
    bool startDisplay()
    {
        display = std::make_unique<XDisplayChild::PrivateDisplay>();
        return !display->name.isEmpty();
    }

    void start(const QStringList& arguments, bool onDisplay)
    {
        QProcessEnvironment env = AppTest::programEnvironment(home);
        env.remove(QStringLiteral("QD_EXIT_AFTER_START"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (onDisplay)
            env.insert(QStringLiteral("DISPLAY"), display->name);
        else
            env.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(QD_PROGRAM_PATH), arguments);
    }

    // Waits until the program shows a window on the test's display.
    std::uint32_t waitForWindow(const X11WindowProbe& probe, const QString& logLine = QString())
    {
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            const std::uint32_t window = probe.findWindow(program.processId());
            if (window && (logLine.isEmpty() || log().contains(logLine)))
                return window;
            program.waitForFinished(200);
        }
        return 0;
    }

    // How long the program took to end from now; -1 when it is still running after kEndWithinMs.
    qint64 msUntilEnded()
    {
        QElapsedTimer clock;
        clock.start();
        if (program.state() != QProcess::NotRunning && !program.waitForFinished(kEndWithinMs))
            return -1;
        return clock.elapsed();
    }

    QString log() const { return ProgramHome::log(home); }

    // The program gave up its mark on the log: the next start writes its own.
    bool logReleased() const
    {
        return !QFile::exists(ProgramHome::dataFolder(home) + QStringLiteral("Quorindel.log.lock"));
    }

    std::string describe() { return program.readAll().toStdString() + "\nthe log:\n" + log().toStdString(); }

    QTemporaryDir home;
    QProcess program;
    std::unique_ptr<XDisplayChild::PrivateDisplay> display;
};

TEST_F(ProgramEnd, ClosedAfterItsJackServerWentAwayTheProgramEndsAndEndsItsLog)
{
    if (!startDisplay())
        GTEST_SKIP() << "needs Xvfb (scripts/install-deps.sh)";
    ASSERT_TRUE(ProgramHome::chooseJackDevice(home));
    const QString wav = home.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(wav));

    start({wav}, true);
    ASSERT_TRUE(program.waitForStarted(30000));
    const X11WindowProbe probe(display->name.toUtf8().constData());
    ASSERT_TRUE(probe.connected());
    const std::uint32_t window = waitForWindow(probe, QStringLiteral("finished device set-up"));
    ASSERT_NE(window, 0u) << "no window, or the devices were not set up:\n" << describe();
    // The program is a client of the server: it has its devices from there.
    EXPECT_EQ(jackHasClient("Quorindel"), 1);
    // The level meter opens its input stream after the set-up. PortAudio's JACK host aborts the
    // process when the server dies while it opens a stream, a moment this program cannot guard;
    // the server goes once the meter's ports are there.
    QElapsedTimer meter;
    meter.start();
    while (jackClientPorts("Quorindel") <= 0 && meter.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_GT(jackClientPorts("Quorindel"), 0) << "the level meter opened no input:\n" << describe();

    JackTestEnvironment::killServer();
    ASSERT_TRUE(probe.requestClose(window));
    const qint64 took = msUntilEnded();
    ASSERT_GE(took, 0) << "the program is still running after its window was closed:\n" << describe();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << describe();
    EXPECT_EQ(program.exitCode(), 0) << describe();
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("(Message) main window deleted"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(Message) AppEngine: finished shutdown")) ||
                text.contains(QStringLiteral("did not finish within")))
        << text.toStdString();
    EXPECT_TRUE(logReleased());
}

TEST_F(ProgramEnd, ACrashReportOpensNoAudioDeviceAndEndsWhenItsDisplayAndServerGo)
{
    if (!startDisplay())
        GTEST_SKIP() << "needs Xvfb (scripts/install-deps.sh)";
    start({QStringLiteral("--crash")}, true);
    ASSERT_TRUE(program.waitForStarted(30000));
    const X11WindowProbe probe(display->name.toUtf8().constData());
    ASSERT_TRUE(probe.connected());
    ASSERT_NE(waitForWindow(probe), 0u) << "the crash report was not shown:\n" << describe();
    EXPECT_EQ(jackHasClient("Quorindel"), 0) << "the crash report opened the audio devices";

    JackTestEnvironment::killServer();
    display.reset();
    const qint64 took = msUntilEnded();
    ASSERT_GE(took, 0) << "the crash report is still running without its display:\n" << describe();
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("(Error)   exit(1) was called during the run"))) << text.toStdString();
    EXPECT_TRUE(logReleased());
}

TEST_F(ProgramEnd, ACrashReportWithoutADisplayEndsNormallyAndKeepsTheCrashFiles)
{
    const QString dumps = ProgramHome::dataFolder(home) + QStringLiteral("CrashDumps/");
    ASSERT_TRUE(QDir().mkpath(dumps));
    {
        QFile dump(dumps + QStringLiteral("run.dmp"));
        ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
        dump.write(QByteArray(1000, 'd'));
    }
    start({QStringLiteral("--crash")}, false);
    ASSERT_TRUE(program.waitForStarted(30000));
    JackTestEnvironment::killServer();
    const qint64 took = msUntilEnded();
    ASSERT_GE(took, 0) << "the crash report is still running without a display:\n" << describe();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << describe();
    EXPECT_EQ(program.exitCode(), 0) << describe();
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("(Message) The crash report cannot be shown: there is no display.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("are kept"))) << text.toStdString();
    EXPECT_TRUE(QFile::exists(dumps + QStringLiteral("run.dmp")));
    EXPECT_TRUE(logReleased());
}

} // namespace ProgramEndTests
