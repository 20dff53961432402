// Process entry: everything the program does from start to exit is StartUp::run's sequence.
#include "app/core/StartUp.h"
#include "foundation/AddressSanitizerSettings.h"

#include <cstdlib>
#include <malloc.h>

#if defined(__SANITIZE_THREAD__)
#include "foundation/ThreadSanitizerSettings.h"

// A ThreadSanitizer build checks the program as the tests are checked (see the settings' header).
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions()
{
    return ThreadSanitizerSettings::kSuppressions;
}
#endif

int main(int argc, char** argv)
{
    // Before any thread starts; a setting in the environment wins. One malloc arena: by default
    // each of the program's dozen allocating threads gets one, and their free but unreturned
    // pages added 3-5 MB to a start's peak (the audio and drawing paths allocate nothing, and
    // small blocks come from each thread's own cache, so the shared lock costs nothing there).
    // A fixed mmap threshold: glibc raises it to the size of each large block freed, after which
    // the start's many large passing buffers (images, analysis set-ups) stayed in the heap as
    // free pages, about 5 MB more. Fixing the threshold also fixes the trim threshold at its
    // 128 KB default, and the software renderer frees a frame's working memory at the heap's top:
    // the heap then shrank and grew again every frame (a system call and fresh zeroed pages each
    // time, a sixth of the GUI thread's time during playback). 4 MB at the top stay kept; they
    // are pages the peak has already counted.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 1);
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (!std::getenv("MALLOC_TRIM_THRESHOLD_"))
        mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    return StartUp::run(argc, argv);
}
