// A MIDI output port of the system, through the process's RtMidi output object. Messages go out
// only while the port is open; library errors are logged and otherwise ignored. GUI thread.
#pragma once

#include "engine/audio-io/midi/MidiOutDevice.h"

#include <array>
#include <cstdint>

class RtMidiOut;

class RtMidiOutDevice : public MidiOutDevice
{
public:
    RtMidiOutDevice();
    ~RtMidiOutDevice() override;

    // The number of ports of the RtMidi output (0 without a MIDI back end).
    int portCount() override;
    // port is the library's port number; the port is opened as "RtMidi Output".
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

    RtMidiOut* midiOut;
    std::array<std::uint8_t, 3> message{};
};
