// Process-wide PortAudio initialisation. The device enumeration owns it: every PortAudio
// stream depends on it, and PortAudio reads the system's device list only when initialised.
#pragma once

namespace PortAudioSystem {

// Terminates a running PortAudio (when reinitialize is set or it is not yet running) and
// initialises it again. GUI thread. Failures are logged; the holder is installed all the same.
void ensureInitialized(bool reinitialize);
// Whether Pa_Initialize succeeded for the current holder.
bool isInitialized();
// Terminates PortAudio now instead of at process exit (before the audio server goes away).
// No stream may be open.
void terminate();

} // namespace PortAudioSystem
