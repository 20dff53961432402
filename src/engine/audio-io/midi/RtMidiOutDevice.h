// A MIDI output port of the system, through the process's MIDI output object (RtMidiPorts). Messages go out
// only while the port is open; library errors are logged and otherwise ignored. GUI thread.
#pragma once

#include "engine/audio-io/midi/MidiOutDevice.h"
#include "engine/audio-io/midi/RtMidiPorts.h"

#include <array>
#include <cstdint>

class RtMidiOutDevice : public MidiOutDevice
{
public:
    RtMidiOutDevice();
    ~RtMidiOutDevice() override;

    // The number of ports the output can reach (0 without a MIDI back end).
    int portCount() override;
    // port is the back end's port number; the port is opened as "RtMidi Output".
    void open(int port) override;
    void close() override;
    void programChange(int channel, int program) override;
    // Notes from 128 up are ignored.
    void noteOn(int channel, int note, int velocity) override;
    void noteOff(int channel, int note) override;
    // All Sound Off (controller 120).
    void allNotesOff(int channel) override;
    void pitchBend(int channel, int value) override;

protected:
    void controlChange(int channel, int controller, int value) override;

private:
    void send(int status, int channel, int data1, int data2, int length);
    void closePort();

    RtMidiPorts::Output* midiOut;
    std::array<std::uint8_t, 3> message{};
};
