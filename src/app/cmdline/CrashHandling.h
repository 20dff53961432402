// What happens when the program crashes: handlers for the fatal signals (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL) write one line to the log, start the program again with "--crash" and
// end the process with exit code 1. Everything they need (the argument list, the log lines, the
// log's descriptor) is prepared when they are installed, because a handler may run while another
// thread holds the log's lock or is inside the memory allocator: it only calls functions that are
// safe in a signal handler. A hang is not noticed: nothing here watches the GUI thread.
//
// The run started with "--crash" packs what the crash-dumps folder holds and hands it to the
// crash report (runCrashReport).
#pragma once

#include <QString>

#include <functional>

namespace CrashHandling
{
// The program that a crash starts again: the application's file path. Set by the application
// object when it is built, before install(). GUI thread.
void setRelaunchTarget(const QString& applicationFilePath);
QString relaunchTarget();

// Prepares the relaunch and the log lines and installs the handlers. The lines go to the log only
// when this process writes it (Logger::hasFile). On failure logs "registering std signal handler
// failed" and returns false; start-up goes on. GUI thread, once; later calls prepare again.
bool install();
// Whether the handlers are in place.
bool installed();

// The handler itself (signal number): the log line ("SIGABRT received" or "Unexpected signal %i
// received"), "calling app at %s", the relaunch, _exit(1). Does not return.
[[noreturn]] void abortSignalHandler(int signalNumber);

// What the user chose in the crash report: restart the program, and in safe mode.
struct ReportChoice
{
    bool restartApp = true;
    bool restartInSafeMode = false;
};

struct CrashReportContext
{
    // The folder of crash dumps ("CrashDumps/" under the per-user data folder).
    QString dumpsFolder;
    // The archiver program; empty: "7za" beside the program, else "7z" on the search path.
    QString archiver;
    // Folder of the program, where the archiver is looked for first.
    QString applicationFolder;
    // Shows the crash report with the attachment; returns false when no report can be shown in
    // this build. The choice starts as "restart, not in safe mode".
    std::function<bool(const QString& attachment, ReportChoice& choice)> showReport;
};

// The run of "--crash": packs the first "*.dmp" of the dumps folder (in name order ignoring case;
// the folder itself when there is none) into "<dump>.7z", hands the archive (or the dump when
// packing failed) to the report, starts the program again as chosen and empties the dumps
// folder. When no report can be shown the dumps are kept for a later report. Returns the
// attachment. GUI thread.
QString runCrashReport(const CrashReportContext& context);
} // namespace CrashHandling
