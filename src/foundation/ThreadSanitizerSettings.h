// Run settings of ThreadSanitizer builds (-DQD_TSAN=ON), shared by the program and the test
// binaries, each of which hands them to the run-time from its own __tsan_default_suppressions.
// Included once per program, by its main: it also defines the process-wide clone below.
#pragma once

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

// Qt starts a child process with vfork semantics: a clone that shares the parent's memory and
// thread state until the child runs its program. The run-time's clone wrapper treats the child as
// a fork and, in that shared memory, marks the process as forked while multi-threaded and turns
// off the checking of the calling thread's locks for good. From then on every lock that thread
// takes is invisible (false reports), and a thread started later ends the run ("starting new
// threads after multi-threaded fork"). In this build such a clone gets memory of its own: it is
// then an ordinary fork, which the run-time handles, and the child still only runs the program.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...);
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & (CLONE_VM | CLONE_VFORK)) == (CLONE_VM | CLONE_VFORK))
        flags &= ~CLONE_VM;
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}

namespace ThreadSanitizerSettings {

// The system's Qt, Mesa, GLib and font libraries are not built with ThreadSanitizer, and their
// internal locks are futex based, so it cannot see them: the memory they hand between their own
// threads (a thread-pool task, a posted event, a driver's worker state) looks raced. The calls they
// make into the run-time are left unchecked (called_from_lib); every access from our own code is
// still checked, also when Qt hands it to another thread.
//
// Each called_from_lib name matches exactly one library that stays loaded (the run-time stops when
// a pattern matches two, or when its library is unloaded): Mesa's driver and LLVM, which the GL
// library unloads again, only have their reports suppressed. The dynamic loader is listed because
// libraries' destructors release the GL dispatch lock through it. The audio libraries (JACK, ALSA,
// PortAudio, PulseAudio) are left out on purpose: they stop their threads with pthread_cancel, and
// a thread cancelled inside an ignored call leaves with its ignores still on, which the run-time
// treats as fatal ("thread finished with ignores enabled").
inline constexpr const char* kSuppressions = "called_from_lib:/libQt6Core.so\n"
                                             "called_from_lib:/libQt6Gui.so\n"
                                             "called_from_lib:/libQt6Widgets.so\n"
                                             "called_from_lib:/libQt6OpenGL.so\n"
                                             "called_from_lib:/libQt6OpenGLWidgets.so\n"
                                             "called_from_lib:/libQt6DBus.so\n"
                                             "called_from_lib:/libQt6Network.so\n"
                                             "called_from_lib:/libQt6Svg.so\n"
                                             "called_from_lib:/libQt6Concurrent.so\n"
                                             "called_from_lib:/libQt6XcbQpa.so\n"
                                             "called_from_lib:/libqxcb.so\n"
                                             "called_from_lib:/libqoffscreen.so\n"
                                             "called_from_lib:/libqxcb-glx-integration.so\n"
                                             "called_from_lib:/libqxcb-egl-integration.so\n"
                                             "called_from_lib:/libqsvg.so\n"
                                             "called_from_lib:/libGL.so\n"
                                             "called_from_lib:/libOpenGL.so\n"
                                             "called_from_lib:/libGLX.so\n"
                                             "called_from_lib:/libGLX_mesa.so\n"
                                             "called_from_lib:/libGLdispatch.so\n"
                                             "called_from_lib:/libEGL.so\n"
                                             "called_from_lib:/libEGL_mesa.so\n"
                                             "called_from_lib:/libglapi.so\n"
                                             "race:/swrast_dri.so\n"
                                             "race:/libLLVM-15.so\n"
                                             "mutex:/swrast_dri.so\n"
                                             "called_from_lib:/ld-linux-x86-64.so\n"
                                             "called_from_lib:/libglib-2.0.so\n"
                                             "called_from_lib:/libgio-2.0.so\n"
                                             "called_from_lib:/libgobject-2.0.so\n"
                                             "called_from_lib:/libdbus-1.so\n"
                                             "called_from_lib:/libfontconfig.so\n"
                                             "called_from_lib:/libfreetype.so\n"
                                             "called_from_lib:/libxcb.so\n"
                                             "called_from_lib:/libX11.so\n"
                                             "called_from_lib:/libxkbcommon.so\n"
                                             "called_from_lib:/libfluidsynth.so\n";

} // namespace ThreadSanitizerSettings
