// The process's two MIDI objects: one input and one output, made on first use and shared by the
// device lists, the MIDI input port and the MIDI output device. They use the ALSA sequencer
// (through RtMidi); where its device cannot be opened (containers usually have none), JACK MIDI
// while a JACK server runs; without either there are no MIDI ports. On JACK each open port is a
// client of its own (see JackMidiPort), and the lists are read through a client that is never
// activated, so a program that opens no MIDI port adds no client to the server's period. GUI
// thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace RtMidiPorts {

enum class Backend { Automatic, Alsa, Jack };

// Where an open input delivers each message as it came, on the back end's own thread (under JACK,
// the real-time process thread): it must neither lock nor allocate.
using Receiver = void (*)(const unsigned char* bytes, std::size_t count);

class Input
{
public:
    virtual ~Input() = default;
    // The ports that send, in the back end's order.
    virtual std::vector<std::string> sourceNames() = 0;
    // Opens the own port portName, connected to the source with that number of sourceNames();
    // false (logged) when there is no such source or the back end refuses. Closes what was open.
    virtual bool open(unsigned index, const std::string& portName, Receiver receiver) = 0;
    // Once this returns, the receiver is called no more.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

class Output
{
public:
    virtual ~Output() = default;
    // The ports that receive, in the back end's order.
    virtual std::vector<std::string> targetNames() = 0;
    // As Input::open, towards the target with that number of targetNames().
    virtual bool open(unsigned index, const std::string& portName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // One message, as it stands; errors are logged.
    virtual void send(const unsigned char* bytes, std::size_t count) = 0;
};

// The shared objects, or null when no MIDI back end is there (logged once). The input's port
// belongs to the client "RtMidi Input Client" (on ALSA with a queue of 100 messages), the output's
// to "RtMidi Output Client".
Input* midiInInstance();
Output* midiOutInstance();
void releaseMidiIn();
void releaseMidiOut();

// Names of the ports a user can choose, in the back end's order; the program's own ports are left
// out (choosing them would feed the output back into the input). Empty without a back end.
std::vector<std::wstring> inputPortNames();
std::vector<std::wstring> outputPortNames();
// The back end's number of the port with that name, or -1.
int inputPortIndex(const std::wstring& name);
int outputPortIndex(const std::wstring& name);

// Which back end objects made from now on use (Automatic: as above). For tests.
void setBackend(Backend backend);
// The back end of the existing objects; Automatic while there are none.
Backend backendInUse();
bool alsaSequencerAvailable();
bool jackServerRunning();

} // namespace RtMidiPorts
