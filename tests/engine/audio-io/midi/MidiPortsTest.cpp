// MIDI ports on a private JACK server (JACK MIDI) and, where this machine has one, on the ALSA
// sequencer: the device lists, the bytes an output device sends, keys from a keyboard reaching
// the tone dispatcher (also while the GUI thread works on the selection), and the engine opening
// the ports the user chose. The test's keyboard and monitor are clients of their own: RtMidi's on
// ALSA, JackMidiPort's on JACK.
#include "engine/audio-io/devices/DeviceTestSupport.h"
#include "engine/audio-io/devices/JackDummyServer.h"
#include "common/StageWatchdog.h"
#include "engine/control/facade/fakes/EngineFixture.h"
#include "fakes/ToneRecorders.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/midi/JackMidiPort.h"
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
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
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

// What a monitor port on JACK received, in order. Filled on JACK's process thread; a test may
// lock there.
struct JackInbox
{
    static void receive(const unsigned char* bytes, std::size_t count, void* self)
    {
        auto* inbox = static_cast<JackInbox*>(self);
        const std::lock_guard<std::mutex> lock(inbox->mutex);
        inbox->messages.emplace_back(bytes, bytes + count);
    }
    // The next message, or empty.
    Bytes take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (next >= messages.size())
            return {};
        return messages[next++];
    }
    std::mutex mutex;
    std::vector<Bytes> messages;
    std::size_t next = 0;
};

// A keyboard and a monitor of the test on JACK: ports that others connect to.
struct JackTestPorts
{
    explicit JackTestPorts(const char* keyboardClient = "Test Keyboard", bool withMonitor = true)
    {
        opened = keyboard.open(JackMidiPort::Direction::Send, keyboardClient, "keys", {});
        if (withMonitor)
            opened = opened && monitor.open(JackMidiPort::Direction::Receive, "Test Monitor", "monitor", {},
                                            &JackInbox::receive, &inbox);
    }
    void press(unsigned char status, unsigned char note, unsigned char velocity)
    {
        const unsigned char message[] = {status, note, velocity};
        keyboard.send(message, 3);
    }
    JackMidiPort keyboard;
    JackMidiPort monitor;
    JackInbox inbox;
    bool opened = false;
};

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
        }
        RtMidiPorts::setBackend(GetParam());
        if (GetParam() == Backend::Alsa) {
            keyboard = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Test Keyboard");
            keyboard->openVirtualPort("keys");
            monitor = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "Test Monitor", 4096);
            monitor->openVirtualPort("monitor");
            monitor->ignoreTypes(false, false, false);
        } else {
            jack = std::make_unique<JackTestPorts>();
            ASSERT_TRUE(jack->opened) << jack->keyboard.errorText() << jack->monitor.errorText();
        }
        keyboardName = listed(RtMidiPorts::inputPortNames(), L"Test Keyboard");
        monitorName = listed(RtMidiPorts::outputPortNames(), L"Test Monitor");
        ASSERT_FALSE(keyboardName.empty());
        ASSERT_FALSE(monitorName.empty());
    }

    void TearDown() override
    {
        keyboard.reset();
        monitor.reset();
        jack.reset();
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
                for (Bytes m = nextMessage(); !m.empty(); m = nextMessage())
                    messages.push_back(m);
                return messages.size() >= count;
            },
            timeoutMs);
        return messages;
    }

    void press(unsigned char status, unsigned char note, unsigned char velocity)
    {
        if (jack) {
            jack->press(status, note, velocity);
            return;
        }
        const unsigned char message[] = {status, note, velocity};
        keyboard->sendMessage(message, 3);
    }

    Bytes nextMessage()
    {
        if (jack)
            return jack->inbox.take();
        Bytes m;
        monitor->getMessage(&m);
        return m;
    }

    std::unique_ptr<RtMidiOut> keyboard;
    std::unique_ptr<RtMidiIn> monitor;
    std::unique_ptr<JackTestPorts> jack;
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

// A JACK port's buffer holds one period's messages: a burst larger than that goes out over the
// following periods, whole and in order, and a queue that is full refuses a message instead of
// overwriting one.
TEST(JackMidiPorts, ABurstLargerThanOnePeriodsBufferArrivesWholeAndInOrder)
{
    QString message;
    ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
    JackMidiPort monitor;
    JackInbox inbox;
    ASSERT_TRUE(monitor.open(JackMidiPort::Direction::Receive, "Burst Monitor", "in", {}, &JackInbox::receive, &inbox))
        << monitor.errorText();
    JackMidiPort sender;
    ASSERT_TRUE(sender.open(JackMidiPort::Direction::Send, "Burst Sender", "out", monitor.fullName())) << sender.errorText();

    // 3000 messages of three bytes: about thirty periods' buffers at 512 frames.
    constexpr int count = 3000;
    int queued = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char bytes[] = {onChannel(Midi::ControlChange, i % 16), static_cast<unsigned char>(i % 120),
                                       static_cast<unsigned char>(i / 120)};
        queued += sender.send(bytes, 3) ? 1 : 0;
    }
    EXPECT_EQ(queued, count);
    std::vector<Bytes> got;
    ASSERT_TRUE(waitFor(
        [&] {
            for (Bytes m = inbox.take(); !m.empty(); m = inbox.take())
                got.push_back(m);
            return got.size() >= static_cast<size_t>(count);
        },
        20000))
        << got.size() << " of " << count;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], (Bytes{onChannel(Midi::ControlChange, i % 16), static_cast<unsigned char>(i % 120),
                                                     static_cast<unsigned char>(i / 120)}))
            << i;

    // A full queue: the rest is refused, and what was queued still goes out. A message larger than
    // a period's buffer is dropped instead of holding up those behind it.
    const unsigned char sysex[4096] = {0xF0};
    EXPECT_TRUE(sender.send(sysex, sizeof sysex));
    int refused = 0;
    int lastQueued = -1;
    for (int i = 0; i < 8000; ++i) {
        const unsigned char bytes[] = {Midi::NoteOn, static_cast<unsigned char>(i % 128), 1};
        if (sender.send(bytes, 3))
            lastQueued = i;
        else
            ++refused;
    }
    EXPECT_GT(refused, 0);
    ASSERT_TRUE(waitFor(
        [&] {
            for (Bytes m = inbox.take(); !m.empty(); m = inbox.take())
                got.push_back(m);
            return got.size() >= static_cast<size_t>(count + 8000 - refused);
        },
        20000))
        << got.size() - count << " of " << 8000 - refused;
    EXPECT_EQ(got.back(), (Bytes{Midi::NoteOn, static_cast<unsigned char>(lastQueued % 128), 1}))
        << "the last queued note came last";
    sender.close();
    EXPECT_FALSE(sender.send(sysex, 3)) << "a closed port sends nothing";
}

// The JACK server goes away under an open keyboard, an open relay and an open output device:
// closing them and letting go of the process's MIDI objects returns within a bound and does not
// crash (libjack would, closing a client of a server that has gone). Run in a child of its own,
// since the clients of the lost server stay behind.
std::string midiLossScenario()
{
    QString message;
    if (!JackTestEnvironment::ensureServer(&message))
        return message.toStdString();
    RtMidiPorts::setBackend(Backend::Jack);
    JackTestPorts ports;
    if (!ports.opened)
        return "the test's ports did not open: " + ports.keyboard.errorText() + ports.monitor.errorText();
    ToneDispatcher dispatcher;
    MidiInputRelay relay(&dispatcher);
    if (!relay.open(listed(RtMidiPorts::inputPortNames(), L"Test Keyboard")))
        return "the relay did not open";
    auto device = std::make_unique<RtMidiOutDevice>();
    device->open(RtMidiPorts::outputPortIndex(listed(RtMidiPorts::outputPortNames(), L"Test Monitor")));
    if (!device->isOpen())
        return "the output device did not open";
    device->noteOn(0, 60, 100);
    ports.press(Midi::NoteOn, 60, 100);
    {
        StageWatchdog::Stage stopping("stopping the JACK server under the MIDI ports", 30);
        JackTestEnvironment::killServer();
    }
    const auto since = std::chrono::steady_clock::now();
    {
        StageWatchdog::Stage closing("closing the MIDI ports of a lost server", 30);
        device->noteOn(0, 62, 100);  // queued for a server that is gone
        device.reset();
        relay.close();
        ports.keyboard.close();
        ports.monitor.close();
        RtMidiPorts::releaseMidiIn();
        RtMidiPorts::releaseMidiOut();
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    if (ms > 3000)
        return "closing took " + std::to_string(ms) + " ms";
    return {};
}

TEST(JackMidiLoss, PortsOfAServerThatWentAwayCloseWithinABound)
{
    QString message;
    ASSERT_TRUE(JackTestEnvironment::holdForChildren(&message)) << message.toStdString();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string failure;
            {
                StageWatchdog::Stage whole("MIDI ports losing their server", 150);
                failure = midiLossScenario();
            }
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::fflush(nullptr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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
    JackTestPorts ports;
    ASSERT_TRUE(ports.opened);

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
            m = ports.inbox.take();
            if (!m.empty() && (m[0] & Midi::MessageMask) == Midi::ProgramChange)
                programs.push_back(m);
            return !m.empty() && (m[0] & Midi::MessageMask) != Midi::ProgramChange;
        },
        10000));
    EXPECT_EQ(m, (Bytes{Midi::NoteOn, 69, 127}));
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.front(), (Bytes{Midi::ProgramChange, static_cast<unsigned char>(d.midiOutInstrument())}));

    ports.press(Midi::NoteOn, 72, 90);
    ASSERT_TRUE(waitFor([&] { return !impl().toneDispatcher().tonesOf(nullptr, 0).empty(); }, 10000));
    EXPECT_EQ(impl().toneDispatcher().tonesOf(nullptr, 0).front().id, 60);

    // Choosing "no MIDI output" removes the device.
    d.selectMidiOutDevice(0);
    impl().openMidi(false);
    EXPECT_EQ(impl().midiOutputDevice(), nullptr);

    engine->shutdown();
    EXPECT_EQ(impl().midiInput(), nullptr);
    EXPECT_EQ(RtMidiPorts::backendInUse(), Backend::Automatic);  // both MIDI objects are gone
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
    auto keys = std::make_unique<JackTestPorts>("Late Keyboard", false);
    ASSERT_TRUE(keys->opened);
    EXPECT_TRUE(waitFor([&] { return !listed(d.midiInDevices(), L"Late Keyboard").empty(); }, 10000))
        << "the new port was never listed";
    keys.reset();
    EXPECT_TRUE(waitFor([&] { return listed(d.midiInDevices(), L"Late Keyboard").empty(); }, 10000))
        << "the port that went stayed listed";
}

TEST_F(EngineMidi, TheReferencePitchTunesTheMidiChannelsAndTheVolumeSetsTheVelocity)
{
    JackMidiPort monitor;
    JackInbox inbox;
    ASSERT_TRUE(monitor.open(JackMidiPort::Direction::Receive, "Test Monitor", "monitor", {}, &JackInbox::receive, &inbox));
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
