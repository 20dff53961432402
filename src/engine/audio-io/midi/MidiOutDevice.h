// Where MIDI notes go: the built-in software synthesiser (FSMidiOutDevice) or a MIDI output port
// of the system (RtMidiOutDevice). Calls come from the GUI thread; the devices take no lock.
#pragma once

#include <array>
#include <set>
#include <utility>

class PlayerListener;

class MidiOutDevice
{
public:
    MidiOutDevice();
    virtual ~MidiOutDevice();
    MidiOutDevice(const MidiOutDevice&) = delete;
    MidiOutDevice& operator=(const MidiOutDevice&) = delete;

    // 0: the device cannot be opened.
    virtual int portCount();
    virtual void open(int port);
    // Forgets the sounding notes and bends and stops tracking them.
    virtual void close();
    // The listener of the output player that renders the device, where there is one.
    virtual void setOutputTap(PlayerListener* listener);
    virtual void programChange(int channel, int program);
    // A velocity below 0 plays with the default velocity.
    virtual void noteOn(int channel, int note, int velocity);
    virtual void noteOff(int channel, int note);
    virtual void allNotesOff(int channel);
    // value -8192 .. 8191.
    virtual void pitchBend(int channel, int value);
    // A bend range of +-2 semitones.
    virtual void pitchBendCents(int channel, float cents);

    // The tuning in cents (-100 .. 100) against the tempered pitch of A4 = 440 Hz, sent as channel
    // fine tuning (registered parameter 1) to every channel in use, before a channel's first
    // message and again when it changes; a device that was never detuned gets nothing.
    void setFineTuning(float cents);
    float fineTuning() const { return tuningCents; }

    bool isOpen() const { return opened; }
    int defaultVelocity() const { return velocity; }
    void setDefaultVelocity(int v) { velocity = v; }
    bool tracksNotes() const { return trackNotes; }
    const std::set<std::pair<int, int>>& soundingNotes() const { return sounding; }

protected:
    // Sends one controller message (the fine tuning's registered-parameter sequence).
    virtual void controlChange(int channel, int controller, int value) = 0;
    // Before the first message of a channel: its fine tuning.
    void prepareChannel(int channel);
    // Puts every detuned channel back to the tempered pitch (before a port closes).
    void resetFineTuning();
    static bool validChannel(int channel) { return channel >= 0 && channel < 16; }

    bool opened = false;
    int velocity = 127;
    bool trackNotes = false;

private:
    void sendFineTuning(int channel, float cents);

    std::set<std::pair<int, int>> sounding;
    std::array<int, 16> pitchBends{};
    float tuningCents = 0.0f;
    // Channels that had a message since the device opened, and the tuning each one has.
    unsigned usedChannels = 0;
    std::array<float, 16> appliedTuning{};
};
