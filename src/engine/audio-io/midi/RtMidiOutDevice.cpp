/*
 * Builds the two or three bytes of each channel message and hands them to the process's shared
 * MIDI output object, which this class uses but does not own. Notes, programs and bends first call
 * prepareChannel, so that a channel has its tuning before it is heard, and then go through send,
 * which drops everything while the device is closed. The base class is called along with them to
 * keep its record of notes and bends.
 */
#include "engine/audio-io/midi/RtMidiOutDevice.h"

#include "engine/audio-io/midi/MidiStatus.h"
#include "engine/audio-io/midi/RtMidiPorts.h"

#include <algorithm>

RtMidiOutDevice::RtMidiOutDevice()
    : midiOut(RtMidiPorts::midiOutInstance())
{
}

RtMidiOutDevice::~RtMidiOutDevice()
{
    // The tuning is reset while the port is open and while controlChange still resolves to this
    // class; in the base destructor it would be pure virtual.
    resetFineTuning();
    MidiOutDevice::close();
    closePort();
}

int RtMidiOutDevice::portCount()
{
    return midiOut ? static_cast<int>(midiOut->targetNames().size()) : 0;
}

void RtMidiOutDevice::open(int port)
{
    close();
    if (!midiOut || port < 0)
        return;
    if (midiOut->open(static_cast<unsigned>(port), "RtMidi Output"))
        MidiOutDevice::open(port);
}

void RtMidiOutDevice::close()
{
    // An external synthesiser keeps its tuning after the port closes.
    resetFineTuning();
    // Clears opened, after which send drops everything, so the reset has to come before it.
    MidiOutDevice::close();
    closePort();
}

void RtMidiOutDevice::closePort()
{
    if (midiOut)
        midiOut->close();
}

void RtMidiOutDevice::send(int status, int channel, int data1, int data2, int length)
{
    if (!opened || !midiOut || !validChannel(channel))
        return;
    // status must have its lower four bits clear, since the channel is put there: 0x90 on channel
    // 3 gives 0x93.
    message = {static_cast<std::uint8_t>(status | channel), static_cast<std::uint8_t>(data1 & Midi::DataMask),
               static_cast<std::uint8_t>(data2 & Midi::DataMask)};
    midiOut->send(message.data(), static_cast<std::size_t>(length));
}

void RtMidiOutDevice::programChange(int channel, int program)
{
    prepareChannel(channel);
    // Two bytes: a third would be read as a second program change (running status).
    send(Midi::ProgramChange, channel, program, 0, 2);
}

void RtMidiOutDevice::noteOn(int channel, int note, int noteVelocity)
{
    if (note >= 128 || note < 0)
        return;
    if (noteVelocity < 0)
        noteVelocity = velocity;
    prepareChannel(channel);
    // Capped before send masks the byte: 128 would become 0, and a note-on of velocity 0 means
    // note-off.
    send(Midi::NoteOn, channel, note, std::min(noteVelocity, 127), 3);
    MidiOutDevice::noteOn(channel, note, noteVelocity);
}

void RtMidiOutDevice::noteOff(int channel, int note)
{
    if (note >= 128 || note < 0)
        return;
    send(Midi::NoteOff, channel, note, 0, 3);
    MidiOutDevice::noteOff(channel, note);
}

void RtMidiOutDevice::allNotesOff(int channel)
{
    send(Midi::ControlChange, channel, Midi::ControllerAllSoundOff, 0, 3);
    MidiOutDevice::allNotesOff(channel);
}

void RtMidiOutDevice::pitchBend(int channel, int value)
{
    value = std::clamp(value, -8192, 8191);
    MidiOutDevice::pitchBend(channel, value);
    prepareChannel(channel);
    // Low seven bits first. The offset of 8192 leaves them unchanged, so it is added for the high
    // part only: 0 gives 0 and 64, -1 gives 127 and 63.
    send(Midi::PitchBend, channel, value & Midi::DataMask, ((value + 8192) >> 7) & Midi::DataMask, 3);
}

void RtMidiOutDevice::controlChange(int channel, int controller, int value)
{
    send(Midi::ControlChange, channel, controller, value, 3);
}
