/*
 * Checks the two tone players by the exact text of the messages they send. A logging device takes
 * the place of the MIDI output; a test hands the player the complete list of wanted tones, and the
 * player compares it with what is sounding and sends the difference. The log gathers messages
 * across calls, so a test clears it before the step it wants to measure. Notes leave the player 12
 * above the tone's own number: tone note 40 is logged as 52.
 */
#include "engine/audio-io/midi/MidiOutDevice.h"
#include "engine/audio-io/midi/MidiTonePlayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MidiTonePlayersTestDetail {

// Writes down every message the players send.
class MessageLog : public MidiOutDevice
{
public:
    void programChange(int channel, int program) override { add("program", channel, program); }
    void noteOn(int channel, int note, int velocity) override { add("on", channel, note, velocity); }
    void noteOff(int channel, int note) override { add("off", channel, note); }
    void allNotesOff(int channel) override { add("alloff", channel); }
    void pitchBend(int channel, int value) override { add("bend", channel, value); }
    void controlChange(int channel, int controller, int value) override { add("cc", channel, controller, value); }

    std::vector<std::string> messages;

private:
    // An argument of -1 counts as absent and leaves no text, so the bends compared in the tests
    // use other values, such as -5 and -200.
    void add(const char* what, int a, int b = -1, int c = -1)
    {
        std::string s = std::string(what) + " " + std::to_string(a);
        if (b != -1)
            s += " " + std::to_string(b);
        if (c != -1)
            s += " " + std::to_string(c);
        messages.push_back(s);
    }
};

SelectedTone tone(int id, int note, int bend = 0)
{
    SelectedTone t;
    t.id = id;
    t.note = static_cast<int16_t>(note);
    t.pitchBend = static_cast<int16_t>(bend);
    t.frequency = 100.0f + static_cast<float>(note);
    return t;
}

TEST(MidiTonePlayer2, FourteenChannelsSkipPianoAndPercussionAndFreedChannelsAreReused)
{
    MessageLog device;
    device.setDefaultVelocity(90);
    MidiTonePlayer2 player(&device);
    ToneList tones;
    for (int i = 0; i < 15; ++i)
        tones.push_back(tone(i, 40 + i, 100 * i));
    player.setTones(tones);

    // Channels count from 0: the piano player sends on 0, and 9 is percussion in General MIDI,
    // which leaves 14.
    const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    ASSERT_EQ(player.sounding().size(), expected.size()) << "the 15th tone has no channel left";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(player.sounding()[i].midiChannel, expected[i]) << i;
    EXPECT_EQ(device.messages.size(), 2u * 14u);
    EXPECT_EQ(device.messages[0], "bend 1 0");
    EXPECT_EQ(device.messages[1], "on 1 52 90");
    // Two messages per tone, bend before note-on, put tone 8 at indexes 16 and 17; its note 48
    // goes out as 60 on the ninth usable channel, 10.
    EXPECT_EQ(device.messages[17], "on 10 60 90");

    // Tone 3 (channel 4) ends; a new tone takes that channel.
    device.messages.clear();
    ToneList fewer = tones;
    fewer.erase(fewer.begin() + 3);
    // Tone 14 never got a channel; it is dropped here so that it cannot compete with tone 20 for
    // the one that tone 3 gives up.
    fewer.pop_back();
    fewer.push_back(tone(20, 70, -5));
    player.setTones(fewer);
    // Tones that stay only get their bend again; one note ends, one begins on its channel.
    ASSERT_EQ(device.messages.size(), 13u + 1u + 2u);
    // The sounding tones are handled in order, so the off of tone 3 stands at index 3 among the
    // bends of its neighbours, and the new tone comes after them all.
    EXPECT_EQ(device.messages[3], "off 4 55");
    EXPECT_EQ(device.messages[14], "bend 4 -5");
    EXPECT_EQ(device.messages[15], "on 4 82 90");
    for (size_t i = 0; i < 14; ++i)
        EXPECT_TRUE(device.messages[i].rfind("bend", 0) == 0 || i == 3) << device.messages[i];
    EXPECT_EQ(player.sounding().back().midiChannel, 4);

    // After stopAll every channel is free again, from the first.
    player.stopAll(false);
    device.messages.clear();
    player.setTones({tone(30, 50)});
    EXPECT_EQ(device.messages, (std::vector<std::string>{"bend 1 0", "on 1 62 90"}));
}

TEST(MidiTonePlayer2, MovedToneKeepsItsChannelWithOffBendOn)
{
    MessageLog device;
    MidiTonePlayer2 player(&device);
    player.setTones({tone(1, 40), tone(7, 45, 300)});
    device.messages.clear();

    // The same id with a new note: off, bend, on, all on the tone's channel.
    player.setTones({tone(1, 40), tone(7, 47, -200)});
    // The old note ends before the bend moves, so it is not pulled to the new pitch while held.
    // 127 is the velocity when no default was set.
    EXPECT_EQ(device.messages, (std::vector<std::string>{"bend 1 0", "off 2 57", "bend 2 -200", "on 2 59 127"}));
    // Only the bend changed: no new note.
    device.messages.clear();
    player.setTones({tone(1, 40), tone(7, 47, 50)});
    EXPECT_EQ(device.messages, (std::vector<std::string>{"bend 1 0", "bend 2 50"}));

    device.messages.clear();
    // The sounding tone is found by its id and gets off and on without a bend, so the channel
    // keeps the 50 sent before.
    player.retrigger(tone(7, 47));
    player.retrigger(tone(99, 47)); // not sounding: nothing
    EXPECT_EQ(device.messages, (std::vector<std::string>{"off 2 59", "on 2 59 127"}));
}

TEST(PianoMidiPlayer, SendsOnlyTheDifferenceOnChannelZero)
{
    MessageLog device;
    PianoMidiPlayer player(&device);
    const ToneList chord{tone(3, 48), tone(8, 52)};
    player.setTones(chord);
    EXPECT_EQ(device.messages, (std::vector<std::string>{"on 0 60 127", "on 0 64 127"}));

    device.messages.clear();
    player.setTones(chord);
    // front() is not reached on an empty log, since the failure text is built only when the check
    // fails.
    EXPECT_TRUE(device.messages.empty()) << device.messages.front();

    player.setTones({tone(8, 52), tone(9, 55)});
    // Note 64 is in both lists, so it is held without a message.
    EXPECT_EQ(device.messages, (std::vector<std::string>{"off 0 60", "on 0 67 127"}));

    device.messages.clear();
    player.stopAll(true);
    player.setProgram(19);
    EXPECT_EQ(device.messages, (std::vector<std::string>{"alloff 0", "program 0 19"}));
    // After a stop the same keys sound again.
    device.messages.clear();
    player.setTones({tone(9, 55)});
    EXPECT_EQ(device.messages, (std::vector<std::string>{"on 0 67 127"}));
}

TEST(MidiTonePlayers, WithoutADeviceNothingIsKept)
{
    MidiTonePlayer2 player(nullptr);
    player.setTones({tone(1, 40)});
    // Had tone 1 been remembered here, the same tone given again below would count as sounding and
    // get no note-on.
    EXPECT_TRUE(player.sounding().empty());
    MessageLog device;
    player.setDevice(&device);
    player.setTones({tone(1, 40)});
    EXPECT_EQ(device.messages, (std::vector<std::string>{"bend 1 0", "on 1 52 127"}));
}

} // namespace MidiTonePlayersTestDetail
