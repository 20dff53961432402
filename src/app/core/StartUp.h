#pragma once
// The process entry's sequence: names and renderer choice, the application object, its
// initialisation, style, surface format, the main window and the event loop, then the teardown
// in fixed order (exit hook, main window, engine, application object). GUI thread.

namespace StartUp {

// Runs the program; returns the process's exit code.
int run(int argc, char** argv);

} // namespace StartUp
