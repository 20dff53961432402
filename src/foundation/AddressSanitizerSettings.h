// Run setting of the sanitizer builds (-DQD_SANITIZE=ON, -DQD_TSAN=ON), shared by the program, its device
// scanner and the test binaries. Include it in exactly one file of an executable (the one with
// main): it defines a function of the C library's interface.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// LeakSanitizer looks for leaks at the end of the process. A library unloaded before then (ALSA's
// plugins with the codec and drawing libraries they bring, Mesa's driver, which the GL library
// unloads with its last context) takes its globals along, so what they still pointed to is reported
// as leaked, with the library's frames nameless and so beyond any suppression. The sanitizer build
// keeps every loaded library to the end instead: what they hold stays reachable, and a leak of
// theirs names its library. ThreadSanitizer needs the same: it stops the process when a library
// named in a called_from_lib line of its settings is unloaded, as the GL library's vendor library
// is with its last display.
#include <dlfcn.h>

extern "C" int dlclose(void* handle) noexcept
{
    (void)handle;
    return 0;
}
#endif
