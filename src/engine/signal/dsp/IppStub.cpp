/*
 * Starts the signal-processing kit once per process and reads the processor vendor from the
 * system's CPU description. The processor affinity setting is made before the kit is started, so
 * it is in place when qdk::init runs.
 */
#include "engine/signal/dsp/IppStub.h"

#include "foundation/Log.h"
#include "kit/KitCore.h"
#include "machine/SystemInfoLog.h"

#include <fstream>
#include <mutex>
#include <string>

namespace IppStub {

std::string processorVendor()
{
    // Linux reports the vendor string of CPUID as "vendor_id" (x86 only).
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("vendor_id", 0) != 0)
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            break;
        // The value is trimmed on both sides; a line with nothing after the colon ends the search
        // and gives "UnknownVendor".
        const auto first = line.find_first_not_of(" \t", colon + 1);
        const auto last = line.find_last_not_of(" \t\r");
        if (first == std::string::npos)
            break;
        return line.substr(first, last - first + 1);
    }
    return "UnknownVendor";
}

void init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SystemInfo::setKmpAffinityForCpuVendor();
        const qdk::Status status = qdk::init();
        // A failing status is only logged; the call still counts as done and is not repeated.
        if (status != qdk::StsNoErr)
            logPrintf(LogError, "IppStub::init returned %i", status);
        const qdk::LibraryVersion *version = qdk::getLibVersion();
        logMessage((std::string(version->name) + version->version).c_str());
    });
}

} // namespace IppStub
