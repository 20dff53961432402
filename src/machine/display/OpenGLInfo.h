#pragma once
// The OpenGL context block of the log ("*** Context information ***", the driver's strings, the
// surface format, Qt's OpenGL module type) and the driver's strings the diagnostics report shows.

#include "machine/DisplayProbe.h"

class QSurfaceFormat;
class QTextStream;

namespace SystemInfo {

// Logs the context block of the current OpenGL context, or one error line when no context is
// current. Thread of the current context.
void logOpenGLInfo();
// logOpenGLInfo once per process: the first caller with a current context logs it; a caller
// without one (GUI thread only) makes a context of its own on an offscreen surface. True when
// this call logged.
bool logOpenGLInfoOnce();
// The format's lines ("OpenGL version: ", "Profile: ", "Options: ", ...).
void logSurfaceFormat(QTextStream& stream, const QSurfaceFormat& format);

// What the last described OpenGL context reported; empty texts before any. Any thread.
OpenGLIdentity openGLIdentity();
// The strings of a context of its own on an offscreen surface, remembered for openGLIdentity;
// nothing is logged. GUI thread; empty texts when no context can be made.
OpenGLIdentity probeOpenGLIdentity();

} // namespace SystemInfo
