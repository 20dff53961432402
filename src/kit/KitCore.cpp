#include "kit/KitCore.h"

#include "kit/KitFFT.h"

#include <string>

namespace qdk {

const char *statusText(Status status)
{
    switch (status) {
    case StsNoErr: return "StsNoErr";
    case StsBadArgErr: return "StsBadArgErr";
    case StsSizeErr: return "StsSizeErr";
    case StsNullPtrErr: return "StsNullPtrErr";
    case StsMemAllocErr: return "StsMemAllocErr";
    case StsDivByZeroErr: return "StsDivByZeroErr";
    case StsFftOrderErr: return "StsFftOrderErr";
    case StsFftFlagErr: return "StsFftFlagErr";
    case StsNotInitializedErr: return "StsNotInitializedErr";
    case StsDivByZero: return "StsDivByZero";
    case StsLnZeroArg: return "StsLnZeroArg";
    case StsLnNegArg: return "StsLnNegArg";
    case StsSqrtNegArg: return "StsSqrtNegArg";
    case StsDomain: return "StsDomain";
    default: return status < 0 ? "unknown error" : "unknown warning";
    }
}

const LibraryVersion *getLibVersion()
{
    // Built once; the strings live as long as the process.
    static const std::string versionText = std::string(" 1.0.0 (") + fftBackendVersion() + ")";
    static const LibraryVersion version{1, 0, 0, "qd_kit", versionText.c_str()};
    return &version;
}

Status init()
{
    // FFTW chooses its SIMD code paths when a plan is made, so there is no dispatch table to set
    // up; touching the version record builds it before any worker thread reads it.
    getLibVersion();
    return StsNoErr;
}

} // namespace qdk
