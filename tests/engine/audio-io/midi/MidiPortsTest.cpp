// MIDI ports on a private JACK server (JACK MIDI) and, where this machine has one, on the ALSA
// sequencer: the device lists, the bytes an output device sends, keys from a keyboard reaching
// the tone dispatcher (also while the GUI thread works on the selection), and the engine opening
// the ports the user chose. The test's keyboard and monitor are RtMidi clients of their own.
#include "engine/audio-io/devices/DeviceTestSupport.h"
#include "engine/audio-io/devices/JackDummyServer.h"
#include "engine/control/facade/fakes/EngineFixture.h"
#include "fakes/ToneRecorders.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/midi/MidiInput.h"
#include "engine/audio-io/midi/MidiOutDevice.h"
#include "engine/audio-io/midi/MidiStatus.h"
#include "engine/audio-io/midi/RtMidiOutDevice.h"
#include "engine/audio-io/midi/RtMidiPorts.h"
#include "options/FrequencyConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <RtMidi.h>
#include <jack/jack.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace MidiPortsTestDetail {

using Bytes = std::vector<unsigned char>;

// A channel message's status byte on a channel.
constexpr unsigned char onChannel(std::uint8_t status, int channel)
{
    return static_cast<unsigned char>(status | channel);
}

using RtMidiPorts::Backend;

using DeviceTestSupport::waitFor;

// The listed name that starts with the client's name, or empty.
std::wstring listed(const std::vector<std::wstring>& names, const std::wstring& client)
{
    for (const std::wstring& name : names)
        if (name.rfind(client + L":", 0) == 0)
            return name;
    return {};
}

// Under ThreadSanitizer the first report of a race stops the thread that met it for about half a
// second while the checker reads the symbols of its stacks, also when a suppression then drops the
// report (suppressions match names). RtMidi's JACK clients meet theirs (JACK's ring buffer, RtMidi's
// input queue: tests/tsan.supp) on JACK's process thread, and every message of that period is lost.
// So each test process first sends messages through a pair of its own until three in a row arrive;
// from then on the checker drops those races without stopping. Other builds skip this.
void letTheCheckerMeetRtMidisRaces()
{
#if defined(__SANITIZE_THREAD__)
    static bool met = false;
    if (met)
        return;
    met = true;
    RtMidiIn in(RtMidi::UNIX_JACK, "Checker Warm-up", 4096);
    in.openVirtualPort("in");
    RtMidiOut out(RtMidi::UNIX_JACK, "Checker Warm-up Sender");
    for (unsigned int port = 0; port < out.getPortCount(); ++port)
        if (out.getPortName(port).rfind("Checker Warm-up:", 0) == 0)
            out.openPort(port);
    ASSERT_TRUE(out.isPortOpen());
    int inARow = 0;
    for (int attempt = 0; attempt < 30 && inARow < 3; ++attempt) {
        const unsigned char message[] = {Midi::NoteOn, 60, 1};
        out.sendMessage(message, 3);
        Bytes m;
        inARow = waitFor([&] { return in.getMessage(&m), !m.empty(); }, 1000) ? inARow + 1 : 0;
    }
    ASSERT_EQ(inARow, 3) << "JACK MIDI carries no message here";
#endif
}

class MidiPorts : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        DeviceTestSupport::ensureStringTable();
        if (GetParam() == Backend::Alsa) {
            if (!RtMidiPorts::alsaSequencerAvailable())
                GTEST_SKIP() << "the ALSA sequencer (/dev/snd/seq) cannot be opened on this machine";
        } else {
            QString message;
            ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
            ASSERT_NO_FATAL_FAILURE(letTheCheckerMeetRtMidisRaces());
        }
        RtMidiPorts::setBackend(GetParam());
        const RtMidi::Api api = GetParam() == Backend::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
        keyboard = std::make_unique<RtMidiOut>(api, "Test Keyboard");
        keyboard->openVirtualPort("keys");
        monitor = std::make_unique<RtMidiIn>(api, "Test Monitor", 4096);
        monitor->openVirtualPort("monitor");
        monitor->ignoreTypes(false, false, false);
        keyboardName = listed(RtMidiPorts::inputPortNames(), L"Test Keyboard");
        monitorName = listed(RtMidiPorts::outputPortNames(), L"Test Monitor");
        ASSERT_FALSE(keyboardName.empty());
        ASSERT_FALSE(monitorName.empty());
    }

    void TearDown() override
    {
        keyboard.reset();
        monitor.reset();
        RtMidiPorts::releaseMidiIn();
        RtMidiPorts::releaseMidiOut();
        RtMidiPorts::setBackend(Backend::Automatic);
    }

    // What the monitor received until `count` messages arrived or the time passed.
    std::vector<Bytes> received(size_t count, int timeoutMs = 10000)
    {
        std::vector<Bytes> messages;
        waitFor(
            [&] {
                Bytes m;
                while (monitor->getMessage(&m), !m.empty())
                    messages.push_back(m);
                return messages.size() >= count;
            },
            timeoutMs);
        return messages;
    }

    void press(unsigned char status, unsigned char note, unsigned char velocity)
    {
        const unsigned char message[] = {status, note, velocity};
        keyboard->sendMessage(message, 3);
    }

    std::unique_ptr<RtMidiOut> keyboard;
    std::unique_ptr<RtMidiIn> monitor;
    std::wstring keyboardName;
    std::wstring monitorName;
};

TEST_P(MidiPorts, TheDeviceListsShowThePortsAfterTheirFixedEntries)
{
    DeviceOptionsManager::setMidiPortListers(&RtMidiPorts::outputPortNames, &RtMidiPorts::inputPortNames);
    DeviceOptionsManager options;
    options.rescanDevices();
    const auto& outputs = options.midiOutDevices();
    const auto& inputs = options.midiInDevices();
    ASSERT_GE(outputs.size(), 3u);
    EXPECT_EQ(outputs[0], L"no MIDI output");
    EXPECT_EQ(outputs[1], L"Internal software synthesizer");
    EXPECT_EQ(inputs[0], L"no MIDI input");
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), monitorName), outputs.end());
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), keyboardName), inputs.end());
    // The program's own ports are not offered: they would feed its output back to its input.
    RtMidiOutDevice device;
    device.open(RtMidiPorts::outputPortIndex(monitorName));
    ASSERT_TRUE(device.isOpen());
    options.rescanDevices();
    EXPECT_EQ(listed(options.midiInDevices(), L"RtMidi Output Client"), L"");
    // A remembered port is found again by name.
    options.selectMidiInDevice(static_cast<int>(std::find(inputs.begin(), inputs.end(), keyboardName) - inputs.begin()));
    options.rescanDevices();
    EXPECT_EQ(options.midiInDevices()[static_cast<size_t>(options.selectedMidiInIndex())], keyboardName);
}

// An active JACK client is woken every period of the server, whether or not a port of it is open:
// the lists are read without making the library's clients, which come when a port opens.
TEST_P(MidiPorts, ListingThePortsOnJackMakesNoClientOfTheLibrary)
{
    if (GetParam() != Backend::Jack)
        GTEST_SKIP() << "the ALSA sequencer's clients are not woken by a server's period";
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("MIDI client probe", JackNoStartServer, &status);
    ASSERT_NE(probe, nullptr);
    const auto present = [probe](const char* client) {
        char* uuid = jack_get_uuid_for_client_name(probe, client);
        const bool known = uuid != nullptr;
        jack_free(uuid);
        return known;
    };
    // The fixture listed both directions already; a rescan lists them again.
    DeviceOptionsManager::setMidiPortListers(&RtMidiPorts::outputPortNames, &RtMidiPorts::inputPortNames);
    DeviceOptionsManager options;
    options.rescanDevices();
    EXPECT_FALSE(options.midiPortsChanged());
    EXPECT_NE(std::find(options.midiInDevices().begin(), options.midiInDevices().end(), keyboardName),
              options.midiInDevices().end());
    EXPECT_FALSE(present("RtMidi Input Client"));
    EXPECT_FALSE(present("RtMidi Output Client"));
    // Opening a port makes the library's client, which the lists then leave out as before.
    {
        RtMidiOutDevice device;
        device.open(RtMidiPorts::outputPortIndex(monitorName));
        ASSERT_TRUE(device.isOpen());
        EXPECT_TRUE(present("RtMidi Output Client"));
        options.rescanDevices();
        EXPECT_EQ(listed(options.midiInDevices(), L"RtMidi Output Client"), L"");
        EXPECT_NE(std::find(options.midiOutDevices().begin(), options.midiOutDevices().end(), monitorName),
                  options.midiOutDevices().end());
    }
    // Released (as a rescan does), the client leaves the server.
    RtMidiPorts::releaseMidiOut();
    EXPECT_TRUE(waitFor([&] { return !present("RtMidi Output Client"); }, 5000));
    jack_client_close(probe);
}

TEST_P(MidiPorts, AnOutputDeviceSendsTheBytesOfEachMessage)
{
    RtMidiOutDevice device;
    device.noteOn(0, 60, 100);  // not open yet: nothing
    device.open(RtMidiPorts::outputPortIndex(monitorName));
    ASSERT_TRUE(device.isOpen());
    device.noteOn(0, 69, -1);
    device.pitchBend(1, -8192);
    device.allNotesOff(2);
    device.noteOn(0, 128, 100);
    device.noteOff(0, 69);
    device.pitchBendCents(1, 100.0f);
    device.programChange(3, 40);
    device.setFineTuning(50.0f);  // channels 0, 1 and 3 are in use
    device.noteOn(4, 61, 90);
    // 8192 + 4096 = 12288: 0x60 0x00. Fine, coarse, fine, then the null parameter.
    auto tuning = [](unsigned char channel, unsigned char msb, unsigned char lsb) {
        const unsigned char b = onChannel(Midi::ControlChange, channel);
        return std::vector<Bytes>{{b, 101, 0}, {b, 100, 1}, {b, 38, lsb}, {b, 6, msb}, {b, 38, lsb}, {b, 101, 127}, {b, 100, 127}};
    };
    std::vector<Bytes> expected = {{Midi::NoteOn, 0x45, 0x7F},
                                   {onChannel(Midi::PitchBend, 1), 0x00, 0x00},
                                   {onChannel(Midi::ControlChange, 2), Midi::ControllerAllSoundOff, 0x00},
                                   {Midi::NoteOff, 0x45, 0x00},
                                   {onChannel(Midi::PitchBend, 1), 0x00, 0x60},
                                   {onChannel(Midi::ProgramChange, 3), 0x28}};
    for (unsigned char channel : {0, 1, 3})
        for (const Bytes& b : tuning(channel, 0x60, 0x00))
            expected.push_back(b);
    for (const Bytes& b : tuning(4, 0x60, 0x00))
        expected.push_back(b);
    expected.push_back({onChannel(Midi::NoteOn, 4), 61, 90});
    // Closing puts the tuned channels back to the tempered pitch.
    device.close();
    for (unsigned char channel : {0, 1, 3, 4})
        for (const Bytes& b : tuning(channel, 0x40, 0x00))
            expected.push_back(b);
    EXPECT_EQ(received(expected.size()), expected);
    device.noteOn(0, 69, 100);
    EXPECT_TRUE(received(1, 300).empty());
}

TEST_P(MidiPorts, KeysFromAKeyboardSoundOnChannelZeroAndReachTheViews)
{
    ToneDispatcher dispatcher;
    ToneRecorders::Player piano;
    dispatcher.setPlayer(0, &piano);
    ToneRecorders::Source keyboardPane(&dispatcher);
    MidiInputRelay relay(&dispatcher);
    ASSERT_TRUE(relay.open(keyboardName));
    EXPECT_FALSE(relay.open(L"Nobody:nothing"));
    ASSERT_TRUE(relay.open(keyboardName));

    press(Midi::NoteOn, 60, 100);
    press(onChannel(Midi::NoteOn, 1), 62, 100);  // another MIDI channel
    press(Midi::NoteOn, 64, 100);
    ASSERT_TRUE(waitFor([&] { return dispatcher.tonesOf(nullptr, 0).size() == 2; }, 10000));
    press(Midi::NoteOff, 60, 0);
    press(Midi::NoteOn, 64, 0);
    ASSERT_TRUE(waitFor([&] { return dispatcher.tonesOf(nullptr, 0).empty(); }, 10000));
    EXPECT_EQ(piano.lists, (std::vector<std::vector<int>>{{48}, {48, 52}, {52}, {}}));
    EXPECT_EQ(keyboardPane.notices.size(), 4u);

    relay.close();
    press(Midi::NoteOn, 60, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dispatcher.tonesOf(nullptr, 0).empty());
}

// The keyboard plays on its own thread while the GUI thread changes the selection: every
// message arrives, in order, and only the GUI thread touches the dispatcher. Run under
// ThreadSanitizer (-DQD_TSAN=ON) this reports no race.
TEST_P(MidiPorts, AThousandNotesArriveWhileTheGuiThreadSelectsTones)
{
    ToneDispatcher dispatcher;
    ToneSelectionOwner owner;
    owner.activate(dispatcher);
    ToneRecorders::Player piano;
    dispatcher.setPlayer(0, &piano);
    struct Counter : MidiInputSource
    {
        using MidiInputSource::MidiInputSource;
        int added = 0;
        std::atomic<int> removed{0};  // the keyboard's thread reads it to stay a few notes ahead
        void tonesChanged(ToneSelectionOwner*, int channel, int change) override
        {
            if (channel == 0 && change == ToneDispatcher::ChangeAdded)
                ++added;
            if (channel == 0 && change == ToneDispatcher::ChangeRemoved)
                ++removed;
        }
    } counter(&dispatcher, nullptr);
    MidiInputRelay relay(&dispatcher);
    ASSERT_TRUE(relay.open(keyboardName));

    constexpr int pairs = 500;
    std::atomic<bool> givenUp{false};  // notes lost on the way must fail the test, not hang it
    // At most 16 notes ahead of the GUI thread: JACK drops what does not fit into one period's
    // MIDI buffer, which a burst after a stalled period on a busy machine could overfill.
    std::thread player([&] {
        for (int i = 0; i < pairs; ++i) {
            while (i - counter.removed.load() > 16 && !givenUp.load())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const auto note = static_cast<unsigned char>(36 + i % 48);
            press(Midi::NoteOn, note, 100);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            press(Midi::NoteOff, note, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    int round = 0;
    const bool done = waitFor(
        [&] {
            // Counted selections go through the MidiInputSource counter too (channel 1).
            dispatcher.selectTone(nullptr, 1, SelectedTone::fromNote(1000 + round % 7, 50), round % 2 == 0, false);
            ++round;
            return counter.removed.load() >= pairs;
        },
        20000);
    givenUp = true;
    player.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(counter.added, pairs);
    EXPECT_EQ(counter.removed.load(), pairs);
    EXPECT_TRUE(dispatcher.tonesOf(nullptr, 0).empty());
    ASSERT_FALSE(piano.lists.empty());
    EXPECT_TRUE(piano.lists.back().empty());
    EXPECT_GT(round, 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, MidiPorts, ::testing::Values(Backend::Jack, Backend::Alsa),
                         [](const auto& info) { return info.param == Backend::Jack ? "Jack" : "Alsa"; });

// ---- The engine's MIDI half

class EngineMidi : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        QString message;
        ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
        ASSERT_NO_FATAL_FAILURE(letTheCheckerMeetRtMidisRaces());
        DeviceTestSupport::ensureStringTable();
        RtMidiPorts::setBackend(Backend::Jack);
        EngineFixture::SetUp();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        RtMidiPorts::setBackend(Backend::Automatic);
        FrequencyConverter::instance().setA1Freq(440.0);
        FrequencyConverter::instance().rebuildTables();
    }
};

TEST_F(EngineMidi, TheEngineOpensTheChosenPortsAndReleasesThemAtShutdown)
{
    RtMidiOut keys(RtMidi::UNIX_JACK, "Test Keyboard");
    keys.openVirtualPort("keys");
    RtMidiIn monitor(RtMidi::UNIX_JACK, "Test Monitor");
    monitor.openVirtualPort("monitor");

    DeviceOptionsManager& d = engine->deviceOptions();
    d.rescanDevices();
    const auto position = [](const std::vector<std::wstring>& list, const std::wstring& client) {
        const std::wstring name = listed(list, client);
        return static_cast<int>(std::find(list.begin(), list.end(), name) - list.begin());
    };
    d.selectMidiOutDevice(position(d.midiOutDevices(), L"Test Monitor"));
    d.selectMidiInDevice(position(d.midiInDevices(), L"Test Keyboard"));
    impl().openMidi(true);

    auto* out = dynamic_cast<RtMidiOutDevice*>(impl().midiOutputDevice());
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isOpen());
    out->noteOn(0, 69, -1);
    // Opening set the instruments first: the keys' program on channel 0, the tones' on theirs.
    Bytes m;
    std::vector<Bytes> programs;
    ASSERT_TRUE(waitFor(
        [&] {
            monitor.getMessage(&m);
            if (!m.empty() && (m[0] & Midi::MessageMask) == Midi::ProgramChange)
                programs.push_back(m);
            return !m.empty() && (m[0] & Midi::MessageMask) != Midi::ProgramChange;
        },
        10000));
    EXPECT_EQ(m, (Bytes{Midi::NoteOn, 69, 127}));
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.front(), (Bytes{Midi::ProgramChange, static_cast<unsigned char>(d.midiOutInstrument())}));

    const unsigned char on[] = {Midi::NoteOn, 72, 90};
    keys.sendMessage(on, 3);
    ASSERT_TRUE(waitFor([&] { return !impl().toneDispatcher().tonesOf(nullptr, 0).empty(); }, 10000));
    EXPECT_EQ(impl().toneDispatcher().tonesOf(nullptr, 0).front().id, 60);

    // Choosing "no MIDI output" removes the device.
    d.selectMidiOutDevice(0);
    impl().openMidi(false);
    EXPECT_EQ(impl().midiOutputDevice(), nullptr);

    engine->shutdown();
    EXPECT_EQ(impl().midiInput(), nullptr);
    EXPECT_EQ(RtMidiPorts::backendInUse(), Backend::Automatic);  // both RtMidi objects are gone
}

// A JACK MIDI client that starts while the program runs raises no sound-card event: the engine's
// periodic device check lists its port, and lists it no more once the client has gone.
TEST_F(EngineMidi, PortsThatComeAndGoWhileTheProgramRunsAreListedByTheDeviceCheck)
{
    DeviceOptionsManager& d = engine->deviceOptions();
    d.rescanDevices();
    EXPECT_FALSE(impl().checkMidiPorts()) << "nothing changed";
    impl().startMidiPortPoll();
    ASSERT_EQ(listed(d.midiInDevices(), L"Late Keyboard"), L"");
    auto keys = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "Late Keyboard");
    keys->openVirtualPort("keys");
    EXPECT_TRUE(waitFor([&] { return !listed(d.midiInDevices(), L"Late Keyboard").empty(); }, 10000))
        << "the new port was never listed";
    keys.reset();
    EXPECT_TRUE(waitFor([&] { return listed(d.midiInDevices(), L"Late Keyboard").empty(); }, 10000))
        << "the port that went stayed listed";
}

TEST_F(EngineMidi, TheReferencePitchTunesTheMidiChannelsAndTheVolumeSetsTheVelocity)
{
    RtMidiIn monitor(RtMidi::UNIX_JACK, "Test Monitor");
    monitor.openVirtualPort("monitor");
    DeviceOptionsManager& d = engine->deviceOptions();
    d.rescanDevices();
    const std::wstring name = listed(d.midiOutDevices(), L"Test Monitor");
    d.selectMidiOutDevice(static_cast<int>(std::find(d.midiOutDevices().begin(), d.midiOutDevices().end(), name) -
                                           d.midiOutDevices().begin()));
    impl().openMidi(true);
    MidiOutDevice* out = impl().midiOutputDevice();
    ASSERT_NE(out, nullptr);

    struct Pitch
    {
        double a1;
        int transposition;
        float fine;
    };
    for (const Pitch& p : {Pitch{440.0, 0, 0.0f}, Pitch{450.0, 0, 38.906f}, Pitch{470.0, 1, 14.186f}, Pitch{415.0, -1, -1.270f}}) {
        FrequencyConverter::instance().setA1Freq(p.a1);
        impl().updateMidiTransposition();
        EXPECT_EQ(impl().midiTransposition(), p.transposition) << p.a1;
        EXPECT_NEAR(out->fineTuning(), p.fine, 0.01) << p.a1;
    }

    struct Volume
    {
        float volume;
        int velocity;
    };
    // midiVelocity 100: 100 / 127 x volume x 4 x 127, at most 127.
    for (const Volume& v : {Volume{1.0f, 127}, Volume{0.2f, 80}, Volume{0.1f, 40}, Volume{0.0f, 0}}) {
        impl().setPlaybackVolume(v.volume);
        EXPECT_EQ(out->defaultVelocity(), v.velocity) << v.volume;
    }
}

} // namespace MidiPortsTestDetail
