#pragma once
// qd_kit: the program's own signal-processing and vector kit.
//
// Conventions shared by every kit header (new operations follow them too):
// - Free functions in namespace qdk, named operation_type[_I]: 32f float, 64f double, 32fc/64fc
//   interleaved complex, 16s int16; the suffix _I means in place (the last array is read and written).
// - Arguments in the order sources, destination, length; constants come first in the _I forms.
// - Every call returns a Status: 0 success, negative error (nothing written), positive warning
//   (the result is written, but some input was out of the operation's domain).
// - Lengths are int; a length below 1 is StsSizeErr, a null array StsNullPtrErr.
// - Loops are plain C++ over __restrict pointers so that the compiler vectorises them; nothing
//   allocates except the memory functions and the transform initialisers.

#include <complex>
#include <cstdint>

namespace qdk {

using Status = int;

enum : Status {
    StsNoErr = 0,
    // errors
    StsBadArgErr = -5,
    StsSizeErr = -6,
    StsNullPtrErr = -8,
    StsMemAllocErr = -9,
    StsDivByZeroErr = -10,
    StsFftOrderErr = -15,
    StsFftFlagErr = -16,
    StsNotInitializedErr = -17,
    // warnings
    StsDivByZero = 6,
    StsLnZeroArg = 7,
    StsLnNegArg = 8,
    StsSqrtNegArg = 9,
    StsDomain = 11,
};

// Readable name of a status ("StsSizeErr", ...), for log lines.
const char *statusText(Status status);

// Algorithm hint of the transforms and of some reductions. The FFTW back end computes both the
// same way; the hint is kept so that callers can state what they asked for.
enum HintAlgorithm { AlgHintNone = 0, AlgHintFast = 1, AlgHintAccurate = 2 };

using Complex32f = std::complex<float>;
using Complex64f = std::complex<double>;

struct LibraryVersion {
    int major;
    int minor;
    int patch;
    const char *name;    // "qd_kit"
    const char *version; // our version and the FFTW build it runs on, e.g. " 1.0.0 (fftw-3.3.10-sse2-avx)"
};

// The kit's version record; valid for the whole process.
const LibraryVersion *getLibVersion();

// Processor dispatch start-up. Safe to call more than once and from any thread.
Status init();

} // namespace qdk
