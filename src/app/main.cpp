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
    // Two malloc arenas, before any thread starts: by default each of the program's dozen threads
    // that allocates gets an arena of its own, and their free but unreturned pages added a few MB
    // to every start's peak. No thread allocates on a path where the shared lock would tell.
    // A setting in the environment wins.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    return StartUp::run(argc, argv);
}
