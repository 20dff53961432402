// The process's two RtMidi objects: one input and one output, made on first use and shared by
// the device lists, the MIDI input port and the MIDI output device. They use the ALSA sequencer;
// where its device cannot be opened (containers usually have none), JACK MIDI while a JACK server
// runs; without either there are no MIDI ports. On JACK the lists are read without them, through
// a client that is never activated, so a program that opens no MIDI port adds no client to the
// server's period. GUI thread.
#pragma once

#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

namespace RtMidiPorts {

enum class Backend { Automatic, Alsa, Jack };

// The shared objects, or null when no MIDI back end is there (logged once). The input object
// has the client name "RtMidi Input Client" and a queue of 100 messages, the output object the
// client name "RtMidi Output Client".
RtMidiIn* midiInInstance();
RtMidiOut* midiOutInstance();
void releaseMidiIn();
void releaseMidiOut();

// Names of the ports a user can choose, in the library's order; the program's own ports are left
// out (choosing them would feed the output back into the input). Empty without a back end.
std::vector<std::wstring> inputPortNames();
std::vector<std::wstring> outputPortNames();
// The library's number of the port with that name, or -1.
int inputPortIndex(const std::wstring& name);
int outputPortIndex(const std::wstring& name);

// Which back end objects made from now on use (Automatic: as above). For tests.
void setBackend(Backend backend);
// The back end of the existing objects; Automatic while there are none.
Backend backendInUse();
bool alsaSequencerAvailable();
bool jackServerRunning();

} // namespace RtMidiPorts
