// Process entry: everything the program does from start to exit is StartUp::run's sequence.
#include "app/core/StartUp.h"
#include "foundation/AddressSanitizerSettings.h"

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
    return StartUp::run(argc, argv);
}
