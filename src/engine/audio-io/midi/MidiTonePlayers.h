// The tone players that sound tones as MIDI notes on the engine's MIDI output device: the piano
// keys of tone channel 0 as plain notes on MIDI channel 0, and arbitrary frequencies as notes with
// pitch bend, one MIDI channel per tone. Neither takes a lock: their calls come from the thread
// that changes the tone lists, and the device is called on that thread.
#pragma once

#include "engine/audio-io/midi/TonePlayer.h"

#include <array>

class MidiOutDevice;

// Every key on MIDI channel 0; MIDI note = tone note + 12.
class PianoMidiPlayer : public TonePlayer
{
public:
    // device is not owned and may be null (nothing is sent then).
    explicit PianoMidiPlayer(MidiOutDevice* device);

    void setTones(const ToneList& tones) override;
    // All notes off on channel 0 (hard or not: a MIDI device releases by itself).
    void stopAll(bool hard) override;
    void retrigger(const SelectedTone& tone) override;
    void setProgram(int program);

    void setDevice(MidiOutDevice* d) { device = d; }
    MidiOutDevice* midiDevice() const { return device; }

private:
    MidiOutDevice* device = nullptr;
    ToneList current;
    ToneList next;
};

// Each tone on a MIDI channel of its own, with its pitch bend; channel 0 (the piano's) and 9
// (percussion) are never handed out, so at most 14 tones sound at once.
class MidiTonePlayer2 : public TonePlayer
{
public:
    // The end marker of the free-channel chain.
    static constexpr int kEndOfChain = 16;

    explicit MidiTonePlayer2(MidiOutDevice* device);

    void setTones(const ToneList& tones) override;
    // All notes off on MIDI channels 1 .. 15 and every channel free again.
    void stopAll(bool hard) override;
    void retrigger(const SelectedTone& tone) override;
    // The program of every channel the player hands out.
    void setProgram(int program);

    void setDevice(MidiOutDevice* d) { device = d; }
    MidiOutDevice* midiDevice() const { return device; }
    // The sounding tones, each with its channel in midiChannel.
    const ToneList& sounding() const { return current; }

private:
    void resetFreeChain();

    // nextFree[c] is the channel after c in the chain of free channels.
    std::array<int, 16> nextFree{};
    int firstFree = 1;
    MidiOutDevice* device = nullptr;
    ToneList current;
    ToneList next;
};
