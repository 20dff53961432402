// Capture through RtAudio's JACK API on the JACK dummy server (four capture ports).
#include "DeviceTestSupport.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/RtAudioRecorder.h"
#include "engine/audio-io/devices/RtAudioSystem.h"
#include "engine/audio-io/devices/ToneGeneratorRecorder.h"
#include "engine/control/facade/RecorderFactory.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <RtAudio.h>
#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace RtAudioRecorderTestDetail {

using DeviceTestSupport::JackDeviceTest;

// Records through RtAudio's JACK API and compares what arrives with the server's own view. The
// recorder hands blocks to CountingClient on the audio side while the test thread polls its atomic
// counters. JackObserver is a separate JACK client that reads the server's frame clock and shows
// which capture ports are connected. The remaining tests check the format probe against edited
// device data and see what happens when the selected input is not an RtAudio device.
const QString kJackInput = QStringLiteral("JACK: system");

class CountingClient : public RecorderClient
{
public:
    explicit CountingClient(AudioFormat f) : format(f) {}
    // The block counter goes up last, because its zero value marks the first block, whose stream
    // time is stored once. Raising it earlier would lose that start time.
    void onAudioData(const uint8_t*, int byteCount, double streamTime) override
    {
        if (blocks.load() == 0)
            firstTime.store(streamTime);
        lastTime.store(streamTime);
        lastBytes.store(byteCount);
        total.fetch_add(byteCount);
        blocks.fetch_add(1);
    }
    AudioFormat audioFormat() override { return format; }
    // Polls every 5 ms and counts the sleeps, not real time, so a timeout of 10000 means 2000
    // polls and may last longer on a busy machine. The total is never reset, so the target counts
    // from the client's creation.
    bool waitForBytes(long long bytes, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs && total.load() < bytes; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return total.load() >= bytes;
    }
    AudioFormat format;
    std::atomic<long long> total{0};
    std::atomic<int> blocks{0};
    std::atomic<double> firstTime{0.0}; // stream time of the first and the last block
    std::atomic<double> lastTime{0.0};
    std::atomic<int> lastBytes{0};
};

AudioFormat recordingFormat(int rate, BitDepthType depth, ChannelFormat channels)
{
    AudioFormat format;
    format.set(rate, depth, channelCountForFormat(channels), channels);
    format.setChannelFormat(channels);
    return format;
}

// A client of our own on the test's server, to read its clock and its connections.
class JackObserver
{
public:
    JackObserver()
    {
        jack_status_t status{};
        // JackNoStartServer makes the open fail when no server is running instead of launching
        // one. The client is then null, and a test must check that before using the other calls.
        client = jack_client_open("quorindel-rtaudio-observer", JackNoStartServer, &status);
    }
    ~JackObserver()
    {
        if (client)
            jack_client_close(client);
    }
    // The system capture ports (1-based numbers) that have a connection.
    std::set<int> connectedCapturePorts() const
    {
        std::set<int> ports;
        for (int i = 1; i <= 4; ++i) {
            jack_port_t* port = jack_port_by_name(client, ("system:capture_" + std::to_string(i)).c_str());
            if (!port)
                continue;
            // JACK returns null for a port without connections, so only connected ports reach the
            // set. A returned array belongs to the caller and has to go back through jack_free.
            if (const char** connections = jack_port_get_all_connections(client, port)) {
                ports.insert(i);
                jack_free(connections);
            }
        }
        return ports;
    }
    jack_client_t* client = nullptr;
};

class RtAudioRecording : public JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_NE(rtAudioAsioApi(), 0) << "RtAudio was built without JACK support";
    }
    // Selects the JACK input with the given zero-based first channel. The options are read and the
    // back end set before enumerating, since the device is looked up by name in the resulting
    // list.
    void configure(int firstChannel)
    {
        AdvXMLParser::Parser parser;
        auto document = parser.parse(L"<DeviceOptions enableASIO=\"true\" inputFirstChannel=\"" +
                                     std::to_wstring(firstChannel) + L"\"/>");
        options.readFromNode(document->getRootElement());
        options.setBackend(AudioBackendRtAudio);
        options.enumerateDevices(true);
        ASSERT_TRUE(options.selectInputDeviceByName(kJackInput));
    }
    DeviceOptionsManager options;
};

TEST_F(RtAudioRecording, DeliversTheServersFramesFromTheChosenFirstChannel)
{
    configure(2);
    Options::BrisantoGraphOptions appOptions;
    // Goes through the factory and not the constructor, so the choice of recorder type for an
    // RtAudio input is tested as well.
    std::unique_ptr<RecorderBase> made = createRecorder(options, appOptions, true);
    auto* recorder = dynamic_cast<RtAudioRecorder*>(made.get());
    ASSERT_NE(recorder, nullptr) << "an RtAudio input records through RtAudio";
    EXPECT_TRUE(recorder->acceptsApi(AudioApiRtAudio));
    EXPECT_FALSE(recorder->acceptsApi(AudioApiPortAudio));

    CountingClient client(recordingFormat(48000, BitDepthType::Int16, ChannelFormat::Stereo));
    recorder->setClient(&client);
    recorder->setOption(1);
    JackObserver jack;
    ASSERT_NE(jack.client, nullptr);
    // Read before start and again after stop, so the span encloses the whole capture and is an
    // upper limit for the frames delivered.
    const jack_nframes_t before = jack_frame_time(jack.client);
    ASSERT_TRUE(recorder->start());
    EXPECT_TRUE(recorder->isActive());
    EXPECT_EQ(recorder->heldApi(), static_cast<int>(RtAudio::UNIX_JACK));
    // A 4-channel input with first channel 2 records its third and fourth channel.
    EXPECT_EQ(jack.connectedCapturePorts(), (std::set<int>{3, 4}));

    // One second of stereo Int16: 48000 frames of 4 bytes, or 192000 bytes.
    ASSERT_TRUE(client.waitForBytes(48000LL * 4, 10000));
    recorder->stop(false);
    const jack_nframes_t after = jack_frame_time(jack.client);
    EXPECT_FALSE(recorder->isActive());
    EXPECT_TRUE(jack.connectedCapturePorts().empty());
    EXPECT_EQ(client.total.load() % 4, 0) << "whole frames";
    // Never more than the server's clock ran between start and stop; and no frame lost: the
    // frames before the last block match the stream time between the first and the last block
    // (counted from the first callback, so a slow start on a busy machine does not count).
    const long long delivered = client.total.load() / 4;
    // The frame counter is unsigned and may wrap; subtracting before widening still gives the
    // right distance.
    const long long clock = static_cast<long long>(after - before);
    EXPECT_LE(delivered, clock);
    if (recorder->inputOverflowCount() == 0) {
        const double streamFrames = (client.lastTime.load() - client.firstTime.load()) * 48000.0;
        // The last block is left out because the stream times are one block apart. With 95 blocks
        // of 512 frames, 48640 frames arrive; without the last, 48128 remain, which is the 94
        // periods between the first and last time.
        EXPECT_NEAR(static_cast<double>(delivered - client.lastBytes.load() / 4), streamFrames, 512.0);
    }
}

TEST_F(RtAudioRecording, FormatProbeAndFirstChannelFollowTheDevice)
{
    configure(2);
    RtAudioRecorder recorder(&options);
    EXPECT_TRUE(recorder.isFormatSupported({48000, ChannelFormat::Stereo, BitDepthType::Int16}));
    EXPECT_TRUE(recorder.isFormatSupported({48000, ChannelFormat::Mono, BitDepthType::Float32}));
    EXPECT_FALSE(recorder.isFormatSupported({44100, ChannelFormat::Mono, BitDepthType::Int16})) << "JACK runs at 48000";

    // A one-channel device takes no stereo.
    auto* device = const_cast<DeviceInfoRtAudio*>(dynamic_cast<const DeviceInfoRtAudio*>(options.inputDevice()));
    ASSERT_NE(device, nullptr);
    device->rtAudioInfo.inputChannels = 1;
    // Adding 44100 makes the channel count the only reason left for the stereo refusal below.
    device->rtAudioInfo.sampleRates.push_back(44100);
    EXPECT_FALSE(recorder.isFormatSupported({44100, ChannelFormat::Stereo, BitDepthType::Int16}));
    // Mono is accepted although the configured first channel, 2, lies beyond this one-channel
    // device.
    EXPECT_TRUE(recorder.isFormatSupported({44100, ChannelFormat::Mono, BitDepthType::Int16}));
    device->rtAudioInfo.inputChannels = 0;
    EXPECT_FALSE(recorder.isFormatSupported({44100, ChannelFormat::Mono, BitDepthType::Int16}));
}

TEST_F(RtAudioRecording, APortAudioInputWarnsOnceAndTheToneGeneratorGetsItsOwnRecorder)
{
    options.enumerateDevices(true);
    ASSERT_TRUE(options.selectInputDeviceByName(QStringLiteral("JACK Audio Connection Kit: system")));
    DeviceTestSupport::WarningCounter warnings;
    // The flag is shared by all recorders, so it is cleared first in case an earlier test set it,
    // and again afterwards so later tests can warn.
    AudioRecorderBase::clearNoDevicesWarningShown();
    RtAudioRecorder recorder(&options);
    CountingClient client(recordingFormat(48000, BitDepthType::Int16, ChannelFormat::Mono));
    recorder.setClient(&client);
    EXPECT_FALSE(recorder.start());
    EXPECT_FALSE(recorder.start());
    ASSERT_EQ(warnings.texts.size(), 1);
    AudioRecorderBase::clearNoDevicesWarningShown();

    // The tone generator records through its own recorder whatever the back end, and offers only
    // the wave generator's rate.
    const int tone = toneGeneratorDeviceIndex(options.inputDevices());
    ASSERT_GE(tone, 0);
    options.selectInputDevice(tone);
    // Set after the selection and without a new scan, so the tone generator stays the chosen input
    // while the back end asks for RtAudio.
    options.setBackend(AudioBackendRtAudio);
    Options::BrisantoGraphOptions appOptions;
    std::unique_ptr<RecorderBase> made = createRecorder(options, appOptions, true);
    ASSERT_NE(dynamic_cast<ToneGeneratorRecorder*>(made.get()), nullptr);
    options.probeInputFormats(*made);
    // The braces build a list with one element, the generator's rate, not a list of that length.
    EXPECT_EQ(options.supportedSamplingRates(), std::vector<int>{options.waveGeneratorSamplingRate()});
}

} // namespace RtAudioRecorderTestDetail
