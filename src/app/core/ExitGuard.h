#pragma once
// The program always ends. Audio servers that went away can hold a call into their libraries for
// good (a client that never closes); the end of the process therefore has a time limit, after
// which the process ends at once, with its log stored and the log's lock given up, so that the
// log ends as the program left it and the next start writes its own.

namespace ExitGuard {

// Ends the process at once with exitCode, skipping whatever clean-up is left: stores the log's
// lines, gives up its lock and calls _exit. Any thread.
[[noreturn]] void endNow(int exitCode);

// From now on the process ends with endNow(exitCode) when it is still running limitMs later, after
// logging that its clean-up did not finish. A later call sets a new limit. Any thread.
void arm(int limitMs, int exitCode);
// As arm, but only during the program's run (watchExitDuringRun on: not in a test that closes a
// window of its own), and a limit already armed that ends sooner is kept. The user's Exit starts
// the end: from then on the process ends within limitMs, whatever its clean-up waits for.
void armForEnd(int limitMs, int exitCode);
// The process takes as long as it needs again. Any thread.
void disarm();

// While watching, a call of exit() on this thread (Qt makes one when its connection to the display
// breaks) logs that the run was ended from within and ends the process at once with endNow and
// exit()'s code: the static objects' destructors would otherwise run under the engine's live
// threads and audio clients. Call on the GUI thread.
void watchExitDuringRun(bool on);

} // namespace ExitGuard
