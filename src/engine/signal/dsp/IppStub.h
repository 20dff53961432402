#pragma once
// One-time start-up of the signal-processing kit, called when the engine is constructed.

#include <string>

namespace IppStub {

// Runs once per process: sets "KMP_AFFINITY" to "disabled" unless the processor vendor is
// "GenuineIntel", starts the kit's processor dispatch and logs the kit's name and version.
// Later calls do nothing.
void init();

// The processor vendor as the system reports it ("UnknownVendor" when it does not).
std::string processorVendor();

} // namespace IppStub
