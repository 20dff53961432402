// Process entry: everything the program does from start to exit is StartUp::run's sequence.
#include "app/core/StartUp.h"

#if defined(__SANITIZE_THREAD__)
// A ThreadSanitizer build checks the program as the tests are checked: accesses made from inside
// the uninstrumented system libraries (Qt, Mesa, JACK, ALSA), whose own locks it cannot see, are
// left unchecked; every access from our own code is still checked.
extern "C" const char* __tsan_default_options();
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

int main(int argc, char** argv)
{
    return StartUp::run(argc, argv);
}
