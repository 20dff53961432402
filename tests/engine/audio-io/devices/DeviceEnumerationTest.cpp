// Device lists on the JACK dummy server, and remembered devices that go away and come back.
#include "DeviceTestSupport.h"
#include "JackDummyServer.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioSystem.h"

#include "foundation/StringTable.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <algorithm>

namespace DeviceEnumerationTestDetail {

using DeviceTestSupport::JackDeviceTest;

const QString kJackDevice = QStringLiteral("JACK Audio Connection Kit: system");

int indexOf(const std::vector<std::unique_ptr<DeviceInfo>>& list, const QString& name)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->name == name)
            return static_cast<int>(i);
    }
    return -1;
}

void load(DeviceOptionsManager& options, const std::wstring& attributes)
{
    AdvXMLParser::Parser parser;
    auto document = parser.parse(L"<DeviceOptions " + attributes + L"/>");
    options.readFromNode(document->getRootElement());
}

class DeviceEnumeration : public JackDeviceTest
{
};

TEST_F(DeviceEnumeration, AnInitialisationBegunAtStartUpIsTheOneTheListIsReadFrom)
{
    PortAudioSystem::terminate();
    PortAudioSystem::beginInitialization();
    // Begun again while the worker runs, and once PortAudio runs: nothing more is started.
    PortAudioSystem::beginInitialization();
    DeviceOptionsManager options;
    options.enumerateDevices(false);
    EXPECT_TRUE(PortAudioSystem::isInitialized());
    EXPECT_GE(indexOf(options.inputDevices(), kJackDevice), 0);
    PortAudioSystem::beginInitialization();
    // PortAudio counts its initialisations: one termination ends it only if it was initialised once.
    PortAudioSystem::terminate();
    EXPECT_EQ(Pa_GetDeviceCount(), paNotInitialized);
}

TEST_F(DeviceEnumeration, ListsTheVirtualDeviceTheToneGeneratorAndTheMidiEntries)
{
    DeviceOptionsManager options;
    options.enumerateDevices(true);

    const int input = indexOf(options.inputDevices(), kJackDevice);
    ASSERT_GE(input, 0);
    const auto* jack = dynamic_cast<const DeviceInfoPortAudio*>(options.inputDevices()[static_cast<size_t>(input)].get());
    ASSERT_NE(jack, nullptr);
    EXPECT_EQ(jack->backend, AudioBackendPortAudio);
    EXPECT_EQ(jack->hostApi, 12); // PortAudio's JACK host API
    EXPECT_EQ(jack->apiFamily, ApiFamilyOther);
    EXPECT_EQ(jack->defaultSamplingRate(), 48000);
    EXPECT_GE(jack->deviceIndex, 0);

    // The tone generator comes last; its rate is the wave generator's.
    const DeviceInfo& tone = *options.inputDevices().back();
    EXPECT_EQ(tone.name, uiString(185));
    EXPECT_EQ(tone.name, QStringLiteral("Tone Generator"));
    EXPECT_EQ(tone.backend, AudioBackendToneGenerator);
    EXPECT_EQ(tone.hostApi, 0);
    EXPECT_EQ(tone.defaultSamplingRate(), options.waveGeneratorSamplingRate());
    EXPECT_EQ(toneGeneratorDeviceIndex(options.inputDevices()), static_cast<int>(options.inputDevices().size()) - 1);

    const int output = indexOf(options.outputDevices(), kJackDevice);
    ASSERT_GE(output, 0);
    EXPECT_EQ(toneGeneratorDeviceIndex(options.outputDevices()), -1);
    options.selectOutputDevice(output);
    EXPECT_EQ(options.outputDevice()->name, kJackDevice);
    int hostApi = -1;
    EXPECT_EQ(options.portAudioOutputDevice(&hostApi, 0), jack->deviceIndex);
    EXPECT_EQ(hostApi, 12);

    ASSERT_GE(options.midiOutDevices().size(), 2u);
    EXPECT_EQ(options.midiOutDevices()[0], L"no MIDI output");
    EXPECT_EQ(options.midiOutDevices()[1], L"Internal software synthesizer");
    EXPECT_EQ(options.rememberedMidiOutName(), L"Internal software synthesizer");
    EXPECT_EQ(options.selectedMidiOutIndex(), 1);
    ASSERT_GE(options.midiInDevices().size(), 1u);
    EXPECT_EQ(options.midiInDevices()[0], L"no MIDI input");

    // Selecting the tone generator makes it the (non-PortAudio) input.
    options.selectInputDevice(static_cast<int>(options.inputDevices().size()) - 1);
    EXPECT_TRUE(options.isToneGeneratorInput());
    EXPECT_EQ(options.inputPortAudioIndex(), -1);
    EXPECT_TRUE(options.selectInputDeviceByName(kJackDevice));
    EXPECT_EQ(options.inputPortAudioIndex(), jack->deviceIndex);
    EXPECT_FALSE(options.isToneGeneratorInput());

    options.writeDeviceReport();
}

TEST_F(DeviceEnumeration, MissingDevicesFallBackAsRememberedByName)
{
    DeviceOptionsManager options;
    load(options, L"inputDevice=\"Gone Microphone\" outputDevice=\"Gone Speakers\" signalOutDevice=\"Gone Signal\" "
                  L"midiOutDevice3=\"Gone Synth\" midiInDevice=\"Gone Keys\"");
    options.enumerateDevices(true);

    // Input and output fall back to the default device (the first one where the system has
    // none) and keep their names for the next rescan.
    const int defaultInput = std::max(defaultDeviceIndex(options.inputDevices()), 0);
    const int defaultOutput = std::max(defaultDeviceIndex(options.outputDevices()), 0);
    EXPECT_EQ(options.selectedInputIndex(), defaultInput);
    EXPECT_EQ(options.rememberedInputName(), QStringLiteral("Gone Microphone"));
    EXPECT_EQ(options.selectedOutputIndex(), defaultOutput);
    EXPECT_EQ(options.rememberedOutputName(), QStringLiteral("Gone Speakers"));
    // Signal output and MIDI ports are replaced by what is selected instead.
    EXPECT_EQ(options.selectedSignalOutIndex(), defaultOutput);
    ASSERT_FALSE(options.outputDevices().empty());
    EXPECT_EQ(options.rememberedSignalOutName(), options.outputDevices()[static_cast<size_t>(defaultOutput)]->name);
    EXPECT_EQ(options.selectedMidiOutIndex(), 1);
    EXPECT_EQ(options.rememberedMidiOutName(), L"Internal software synthesizer");
    EXPECT_EQ(options.selectedMidiInIndex(), 0);
    EXPECT_EQ(options.rememberedMidiInName(), L"no MIDI input");
}

TEST_F(DeviceEnumeration, ADeviceThatGoesAwayIsFoundAgainWhenItReturns)
{
    DeviceOptionsManager options;
    options.enumerateDevices(true);
    const int output = indexOf(options.outputDevices(), kJackDevice);
    ASSERT_GE(output, 0);
    options.selectOutputDevice(output);
    ASSERT_TRUE(options.selectInputDeviceByName(kJackDevice));

    // The server goes away; PortAudio only notices when it is initialised again.
    JackTestEnvironment::shutdown();
    options.enumerateDevices(true);
    EXPECT_EQ(indexOf(options.outputDevices(), kJackDevice), -1);
    EXPECT_EQ(indexOf(options.inputDevices(), kJackDevice), -1);
    EXPECT_EQ(options.selectedOutputIndex(), 0);
    EXPECT_EQ(options.rememberedOutputName(), kJackDevice);
    EXPECT_EQ(options.rememberedInputName(), kJackDevice);
    EXPECT_NE(options.inputDeviceName(), kJackDevice);

    QString message;
    ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
    options.rescanDevices();
    // Without re-initialising, PortAudio still holds the list it read when it started.
    EXPECT_EQ(indexOf(options.outputDevices(), kJackDevice), -1);
    options.enumerateDevices(true);
    EXPECT_EQ(options.outputDevice()->name, kJackDevice);
    EXPECT_EQ(options.inputDeviceName(), kJackDevice);
}

} // namespace DeviceEnumerationTestDetail
