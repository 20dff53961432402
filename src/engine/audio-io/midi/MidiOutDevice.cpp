/*
 * Holds the state that MIDI outputs share: whether the port is open, the sounding notes and bends
 * while tracking is on, and the fine tuning of each channel. No byte is written here; the tuning
 * goes out through the derived class's controlChange. prepareChannel marks a channel as used and
 * tunes it, setFineTuning retunes the used channels, and appliedTuning records what each was last
 * sent so that equal values are not repeated. resetFineTuning has to run before close, which
 * clears that record.
 */
#include "engine/audio-io/midi/MidiOutDevice.h"

#include "engine/audio-io/midi/MidiStatus.h"

#include <algorithm>
#include <cmath>

namespace MidiOutDeviceDetail {

// Controllers of the registered-parameter sequence.
constexpr int RpnMsb = 101;
constexpr int RpnLsb = 100;
constexpr int DataEntryMsb = 6;
constexpr int DataEntryLsb = 38;
constexpr int ChannelFineTuning = 1;
constexpr int NullParameter = 127;

} // namespace MidiOutDeviceDetail

MidiOutDevice::MidiOutDevice() = default;

MidiOutDevice::~MidiOutDevice() = default;

int MidiOutDevice::portCount()
{
    return 1;
}

void MidiOutDevice::open(int)
{
    opened = true;
}

void MidiOutDevice::close()
{
    sounding.clear();
    pitchBends.fill(0);
    trackNotes = false;
    opened = false;
    usedChannels = 0;
    // tuningCents stays, so after the next open the first prepareChannel of a channel sends it
    // again unless it is 0.
    appliedTuning.fill(0.0f);
}

void MidiOutDevice::setOutputTap(PlayerListener*)
{
}

void MidiOutDevice::programChange(int, int)
{
}

void MidiOutDevice::noteOn(int channel, int note, int)
{
    if (trackNotes)
        sounding.insert({channel, note});
}

void MidiOutDevice::noteOff(int channel, int note)
{
    if (trackNotes)
        sounding.erase({channel, note});
}

void MidiOutDevice::allNotesOff(int)
{
    if (trackNotes)
        sounding.clear();
}

void MidiOutDevice::pitchBend(int channel, int value)
{
    if (trackNotes && validChannel(channel))
        pitchBends[static_cast<size_t>(channel)] = value;
}

void MidiOutDevice::pitchBendCents(int channel, float cents)
{
    // 200 cents give 8191; 50 cents give 2047.75, rounded to 2048.
    pitchBend(channel, static_cast<int>(std::round(double(cents) / 200.0 * 8191.0)));
}

void MidiOutDevice::setFineTuning(float cents)
{
    tuningCents = std::clamp(cents, -100.0f, 100.0f);
    if (!opened)
        return;
    for (int c = 0; c < 16; ++c)
        if ((usedChannels & (1u << c)) && appliedTuning[static_cast<size_t>(c)] != tuningCents)
            sendFineTuning(c, tuningCents);
}

void MidiOutDevice::prepareChannel(int channel)
{
    if (!opened || !validChannel(channel))
        return;
    usedChannels |= 1u << channel;
    if (appliedTuning[static_cast<size_t>(channel)] != tuningCents)
        sendFineTuning(channel, tuningCents);
}

void MidiOutDevice::resetFineTuning()
{
    if (!opened)
        return;
    // Goes by appliedTuning, not usedChannels: a channel at the tempered pitch already gets
    // nothing.
    for (int c = 0; c < 16; ++c)
        if (appliedTuning[static_cast<size_t>(c)] != 0.0f)
            sendFineTuning(c, 0.0f);
}

void MidiOutDevice::sendFineTuning(int channel, float cents)
{
    namespace D = MidiOutDeviceDetail;
    // 14 bits with 8192 at the tempered pitch and +-100 cents at the ends.
    const int value = std::clamp(8192 + static_cast<int>(std::lround(double(cents) / 100.0 * 8192.0)), 0, 16383);
    // 50 cents give 12288, sent as coarse 96 and fine 0; 100 cents would give 16384 and are held
    // at 16383, coarse and fine 127.
    controlChange(channel, D::RpnMsb, 0);
    controlChange(channel, D::RpnLsb, D::ChannelFineTuning);
    // Fine before coarse and fine again: some receivers take the value when the coarse part
    // arrives, others reset the fine part then.
    controlChange(channel, D::DataEntryLsb, value & Midi::DataMask);
    controlChange(channel, D::DataEntryMsb, value >> 7);
    controlChange(channel, D::DataEntryLsb, value & Midi::DataMask);
    // Deselects the parameter, so that a later data entry message does not change the tuning.
    controlChange(channel, D::RpnMsb, D::NullParameter);
    controlChange(channel, D::RpnLsb, D::NullParameter);
    appliedTuning[static_cast<size_t>(channel)] = cents;
}
