// The JACK server goes away while the real program plays a file: within a second nothing plays,
// one message names the device, Space cannot claim to play, and closing the window ends the process
// within five seconds.
#include "ProgramTest.h"

#include "Engine/devices/JackDummyServer.h"
#include "../core/AppTestSupport.h"
#include "../core/ProgramHome.h"

#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>

#include <sys/types.h>

namespace ProgramDeviceLossDetail {

const QString kJackDevice = QStringLiteral("JACK Audio Connection Kit: system");
constexpr double kSeconds = 20.0;

} // namespace ProgramDeviceLossDetail

class ProgramDeviceLoss : public ProgramTest
{
};

TEST_F(ProgramDeviceLoss, TheServerGoneWhilePlayingStopsWithOneMessageAndTheProgramEndsSoon)
{
    using namespace ProgramDeviceLossDetail;
    const QString name = QStringLiteral("long.wav");
    const QString closing = QStringLiteral("closing");
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), kSeconds, ProgramHome::JackRate, 220.0));
        const pid_t server = JackTestEnvironment::serverProcessId();
        ASSERT_GT(server, 0);
        QProcess& program = startInsideProgram({testFile(name)}, {{QStringLiteral("server"), QString::number(server)}});
        ASSERT_TRUE(program.waitForStarted(30000));
        // The run inside notes when it has seen what it should and lets the window close.
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(testFile(closing)) && program.state() == QProcess::Running && waited.elapsed() < 120000)
            program.waitForFinished(20);
        QElapsedTimer sinceClose;
        sinceClose.start();
        const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(5000);
        const qint64 endedAfter = sinceClose.elapsed();
        // The server was ended inside: what it left behind goes with it.
        JackTestEnvironment::killServer();
        EXPECT_TRUE(QFile::exists(testFile(closing))) << "the run inside never came to closing the window";
        EXPECT_TRUE(ended) << "the program was still running 5 s after its window was told to close";
        EXPECT_LT(endedAfter, 5000);
        EXPECT_TRUE(insideRunPassed(program, 10000));
        return;
    }
    ASSERT_TRUE(waitFor([this] {
        FileSession* s = activeSession();
        return s && s->fileManager()->frameCount() == int(kSeconds * ProgramHome::JackRate);
    }));
    FileSession* session = activeSession();
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return engine().currentStateIndex() == 2 && session->cursor() > 4800; }, 10000))
        << "playback did not start";

    ASSERT_EQ(::kill(pid_t(value(QStringLiteral("server")).toLongLong()), SIGTERM), 0);
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    const auto namingTheDevice = [this] {
        int messages = 0;
        for (const auto& box : prompts->shown)
            if (box.text.contains(QStringLiteral("\"%1\"").arg(kJackDevice)))
                ++messages;
        return messages;
    };
    EXPECT_TRUE(waitFor([&] { return engine().isWaiting() && namingTheDevice() > 0; }, 1000))
        << "a second after the loss: " << (engine().isWaiting() ? "stopped" : "still playing") << ", "
        << namingTheDevice() << " message(s) naming the device";
    const qint64 stoppedAfter = sinceLoss.elapsed();
    settle(500);
    EXPECT_EQ(namingTheDevice(), 1) << "stopped after " << stoppedAfter << " ms";
    EXPECT_EQ(prompts->shown.size(), 1u);

    // Space tries again and, without the device, is stopped again at once.
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(waitFor([this] { return engine().isWaiting(); }, 3000)) << "Space claims to play without a device";

    QFile note(testFile(closing));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
}
