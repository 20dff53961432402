// A small program for the process-level tests of the start-up pieces: it opens its log like the
// program does (appending after a crash), runs the command line, arms the crash handlers and,
// when asked through its environment, crashes. Run with "--crash" it does the crash-report run.
// Environment: QD_CHILD_LOG (log file), QD_CHILD_DUMPS (crash-dumps folder), QD_CHILD_CRASH
// ("SEGV", "ABRT" or "STACK" for a stack overflow), QD_CHILD_RECORD (file that receives the arguments, and nothing else runs),
// QD_CHILD_HANG ("CLEANUP": a clean-up under the exit limit that never returns; "EXIT": exit(3)
// during the run, with a static object whose destructor never returns).
#include "app/cmdline/CommandLine.h"
#include "app/cmdline/CrashHandling.h"
#include "app/cmdline/SafeMode.h"
#include "app/core/ExitGuard.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdlib>

#include <unistd.h>

namespace
{
volatile int g_depthLimit = 1 << 30;

// Stands for a clean-up stuck in an audio server that has gone.
[[noreturn]] void waitForever()
{
    for (;;)
        pause();
}

struct StuckAtDestruction
{
    ~StuckAtDestruction() { waitForever(); }
};

// A store through a null pointer, left to the processor: the undefined-behaviour checker of the
// sanitizer build would otherwise end the run at the store, before the signal it is meant to raise.
__attribute__((no_sanitize("undefined"))) void storeThroughNull()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

// Deep enough to overflow any stack; the array keeps the frames from being folded away.
int recurseForever(int depth)
{
    volatile char frame[512];
    frame[depth % 512] = static_cast<char>(depth);
    if (depth >= g_depthLimit)
        return frame[0];
    return recurseForever(depth + 1) + frame[(depth + 1) % 512];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString record = qEnvironmentVariable("QD_CHILD_RECORD");
    if (!record.isEmpty()) {
        // Written aside and renamed, so a test polling for the file never reads it half-written.
        QSaveFile file(record);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(arguments.mid(1).join(QLatin1Char('|')).toUtf8());
            file.commit();
        }
        return 0;
    }

    Logger::instance().open(qEnvironmentVariable("QD_CHILD_LOG").toUtf8().constData(), LogMessage,
                            !RawArguments::crashRun(arguments));
    logMessage(QStringLiteral("child started [%1]").arg(arguments.mid(1).join(QLatin1Char(' '))));
    CrashHandling::setRelaunchTarget(QCoreApplication::applicationFilePath());

    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandLine::Actions actions;
    actions.crashReport = [] {
        CrashHandling::CrashReportContext context;
        context.dumpsFolder = qEnvironmentVariable("QD_CHILD_DUMPS");
        CrashHandling::runCrashReport(context);
        logMessage("crash report run finished");
    };
    const CommandLine::Result result = CommandLine::handle(arguments, out, err, actions);
    if (result.exitNow)
        return result.exitCode;

    CrashHandling::install();
    if (SafeMode::enterIfAsked(arguments, nullptr, out))
        logMessage("child in safe mode");

    const QByteArray crash = qgetenv("QD_CHILD_CRASH");
    if (crash == "SEGV") {
        storeThroughNull();
    } else if (crash == "ABRT") {
        std::abort();
    } else if (crash == "STACK") {
        return recurseForever(0);
    }
    const QByteArray hang = qgetenv("QD_CHILD_HANG");
    if (hang == "CLEANUP") {
        ExitGuard::arm(300, 5);
        waitForever();
    } else if (hang == "EXIT") {
        static StuckAtDestruction stuck;
        (void)stuck;
        ExitGuard::watchExitDuringRun(true);
        std::exit(3);
    }
    logMessage("child ended normally");
    return 0;
}
