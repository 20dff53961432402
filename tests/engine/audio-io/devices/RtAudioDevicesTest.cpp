// RtAudio devices on the JACK dummy server: listing, names, the shared instances, failures and
// the device report.
#include "DeviceTestSupport.h"
#include "JackDummyServer.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/RtAudioSystem.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"

#include <RtAudio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace RtAudioDevicesTestDetail {

using DeviceTestSupport::JackDeviceTest;

// Checks which RtAudio devices the options list, how they are named, how RtAudio instances are
// shared, and what is logged when RtAudio fails or a device report is written. A test usually
// fills a DeviceOptionsManager through configure, then looks up entries by name in the list that
// enumeration produced. The instance and failure tests skip the options and call acquireRtAudio
// directly. Log output is read back through LogLines, which holds just the latest text, so it has
// to be read right after the call being checked.
const QString kRtAudioJack = QStringLiteral("JACK: system");
const QString kPortAudioJack = QStringLiteral("JACK Audio Connection Kit: system");

// Options with the given back end and "enableASIO" (JACK here), enumerated once.
void configure(DeviceOptionsManager& options, int backend, bool asio)
{
    // The back end and the ASIO switch are both set before the enumeration, because the lists are
    // built from them. Changing either one afterwards would leave the lists from the earlier
    // settings until the next scan.
    AdvXMLParser::Parser parser;
    auto document = parser.parse(std::wstring(L"<DeviceOptions enableASIO=\"") + (asio ? L"true" : L"false") + L"\"/>");
    options.readFromNode(document->getRootElement());
    options.setBackend(backend);
    options.enumerateDevices(true);
}

// Returns a borrowed pointer to the first device with exactly this name, or null if there is none.
// The list keeps ownership, so look the device up again after a rescan instead of keeping the
// pointer.
const DeviceInfo* find(const std::vector<std::unique_ptr<DeviceInfo>>& list, const QString& name)
{
    for (const auto& device : list) {
        if (device->name == name)
            return device.get();
    }
    return nullptr;
}

// Picks devices by their dynamic type, which leaves out PortAudio entries and the tone generator.
// List order is kept, so comparing two results also catches devices that changed places.
QStringList rtAudioNames(const std::vector<std::unique_ptr<DeviceInfo>>& list)
{
    QStringList names;
    for (const auto& device : list) {
        if (dynamic_cast<const DeviceInfoRtAudio*>(device.get()))
            names.append(device->name);
    }
    return names;
}

// Lets the process log keep its last line (it writes no file here) and restores its level.
class LogLines
{
public:
    // The previous level is saved before it is changed, so the destructor can put it back even
    // when a failed ASSERT leaves the test early.
    LogLines()
        : saved(Logger::instance().level())
    {
        Logger::instance().setLevel(LogMessage);
    }
    ~LogLines() { Logger::instance().setLevel(saved); }
    QString last() const { return QString::fromStdWString(Logger::instance().lastText()); }

private:
    int saved;
};

// Stops each test in SetUp when RtAudio has no JACK API, since a fatal failure there keeps the
// test body from running.
class RtAudioDevices : public JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_NE(rtAudioAsioApi(), 0) << "RtAudio was built without JACK support";
    }
};

TEST_F(RtAudioDevices, JackApiListsTheServerAsAnInputAtItsRate)
{
    DeviceOptionsManager options;
    configure(options, AudioBackendRtAudio, true);

    // dynamic_cast passes null through, so the one ASSERT below covers both a missing device and a
    // device of the wrong type.
    const auto* jack = dynamic_cast<const DeviceInfoRtAudio*>(find(options.inputDevices(), kRtAudioJack));
    ASSERT_NE(jack, nullptr);
    EXPECT_EQ(jack->backend, AudioBackendRtAudio);
    EXPECT_EQ(jack->hostApi, RtAudio::UNIX_JACK);
    EXPECT_EQ(jack->apiFamily, ApiFamilyOther);
    EXPECT_EQ(jack->defaultSamplingRate(), 48000);
    EXPECT_EQ(jack->rtAudioInfo.name, "system");
    EXPECT_EQ(jack->rtAudioInfo.id, jack->rtAudioId);
    EXPECT_EQ(jack->rtAudioInfo.inputChannels, 4u); // the dummy driver's capture ports
    EXPECT_EQ(jack->rtAudioInfo.preferredSampleRate, 48000u);
    EXPECT_NE(std::find(jack->rtAudioInfo.sampleRates.begin(), jack->rtAudioInfo.sampleRates.end(), 48000u),
              jack->rtAudioInfo.sampleRates.end());
    // nativeFormats is a bit mask, so this tests for the float bit and lets other formats be
    // present.
    EXPECT_TRUE(jack->rtAudioInfo.nativeFormats & RTAUDIO_FLOAT32);
    EXPECT_TRUE(jack->rtAudioInfo.endpointId.empty());
    EXPECT_TRUE(jack->rtAudioInfo.directSoundGuid.isNull());

    // The tone generator still comes last, and the outputs still come from PortAudio.
    EXPECT_EQ(options.inputDevices().back()->backend, AudioBackendToneGenerator);
    ASSERT_FALSE(options.outputDevices().empty());
    for (const auto& output : options.outputDevices())
        EXPECT_NE(dynamic_cast<const DeviceInfoPortAudio*>(output.get()), nullptr) << output->name.toStdString();

    // The remembered name finds the device again after a rescan.
    ASSERT_TRUE(options.selectInputDeviceByName(kRtAudioJack));
    options.enumerateDevices(true);
    EXPECT_EQ(options.inputDeviceName(), kRtAudioJack);
    // An RtAudio input has no PortAudio index, which is reported as -1.
    EXPECT_EQ(options.inputPortAudioIndex(), -1);
}

TEST_F(RtAudioDevices, NamesArePrefixedUniqueAndStableAcrossRescans)
{
    DeviceOptionsManager options;
    configure(options, AudioBackendRtAudio, true);
    const QStringList first = rtAudioNames(options.inputDevices());
    ASSERT_TRUE(first.contains(kRtAudioJack));
    // A set drops duplicates, so the sizes differ as soon as two devices share a name: three names
    // with one repeated give 3 against 2.
    EXPECT_EQ(static_cast<size_t>(first.size()), std::set<QString>(first.begin(), first.end()).size()) << first.join(u',').toStdString();

    for (const auto& device : options.inputDevices()) {
        const auto* rt = dynamic_cast<const DeviceInfoRtAudio*>(device.get());
        if (!rt)
            continue;
        const QString prefix = rtAudioApiPrefix(rt->hostApi);
        EXPECT_FALSE(prefix.isEmpty());
        EXPECT_TRUE(rt->name.startsWith(prefix)) << rt->name.toStdString();
        EXPECT_EQ(rt->apiFamily, rt->hostApi == RtAudio::LINUX_ALSA ? ApiFamilyAlsa : ApiFamilyOther);
        // An ALSA device carries its ALSA device string for the input-volume control.
        if (rt->hostApi == RtAudio::LINUX_ALSA) {
            EXPECT_FALSE(rt->endpointId.empty()) << rt->name.toStdString();
        }
    }

    // Both ways of rescanning must give the same names in the same order, since a remembered input
    // is found again by its name.
    options.rescanDevices();
    EXPECT_EQ(rtAudioNames(options.inputDevices()), first);
    options.enumerateDevices(true);
    EXPECT_EQ(rtAudioNames(options.inputDevices()), first);
}

TEST_F(RtAudioDevices, BackEndAndAsioOptionDecideWhichInputsAreListed)
{
    struct Case
    {
        int backend;
        bool asio;
        bool rtAudioJack;
        bool portAudioJack;
    };
    // Columns are back end, enableASIO, RtAudio's JACK entry expected, PortAudio's JACK entry
    // expected. With the PortAudio back end and the option on, the same server is listed twice,
    // once under each name.
    const Case cases[] = {
        {AudioBackendRtAudio, false, false, false},
        {AudioBackendRtAudio, true, true, false},
        {AudioBackendPortAudio, false, false, true},
        {AudioBackendPortAudio, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "backend " << c.backend << ", enableASIO " << c.asio);
        // Fresh options for each case keep devices or settings of the previous case out of this
        // one.
        DeviceOptionsManager options;
        configure(options, c.backend, c.asio);
        EXPECT_EQ(find(options.inputDevices(), kRtAudioJack) != nullptr, c.rtAudioJack);
        EXPECT_EQ(find(options.inputDevices(), kPortAudioJack) != nullptr, c.portAudioJack);
        // Only the RtAudio back end lists the system APIs through RtAudio.
        for (const auto& device : options.inputDevices()) {
            if (device->backend == AudioBackendRtAudio) {
                // Under the PortAudio back end, an RtAudio entry is accepted only if it is the
                // JACK one. Under the RtAudio back end, any API passes.
                EXPECT_TRUE(c.backend == AudioBackendRtAudio || device->hostApi == RtAudio::UNIX_JACK) << device->name.toStdString();
            }
        }
        // Outputs do not depend on the case: PortAudio's JACK entry is there in all four,
        // RtAudio's in none.
        EXPECT_NE(find(options.outputDevices(), kPortAudioJack), nullptr);
        EXPECT_EQ(find(options.outputDevices(), kRtAudioJack), nullptr);
    }
}

// Follows one JACK instance through several holders: acquiring it twice gives the same pointer,
// switching API gives another, and clearing the cache makes the next acquire build a new one.
TEST_F(RtAudioDevices, SharedInstancePerApiUntilTheCacheIsCleared)
{
    RtAudioHolder first;
    RtAudioHolder second;
    acquireRtAudio(first, RtAudio::UNIX_JACK, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getCurrentApi(), RtAudio::UNIX_JACK);
    acquireRtAudio(second, RtAudio::UNIX_JACK, false);
    EXPECT_EQ(second.get(), first.get());

    // Another API: another instance; back again: the shared one.
    acquireRtAudio(second, RtAudio::LINUX_PULSE, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getCurrentApi(), RtAudio::LINUX_PULSE);
    EXPECT_NE(second.get(), first.get());
    acquireRtAudio(second, RtAudio::UNIX_JACK, false);
    EXPECT_EQ(second.get(), first.get());

    // Clearing touches no holder; the next acquire makes a new instance.
    RtAudio* const old = first.get();
    RtAudioHolder untouched;
    acquireRtAudio(untouched, RtAudio::UNIX_JACK, true);
    EXPECT_FALSE(untouched);
    EXPECT_EQ(first.get(), old);
    RtAudioHolder third;
    acquireRtAudio(third, RtAudio::UNIX_JACK, false);
    ASSERT_TRUE(third);
    EXPECT_NE(third.get(), old);
    EXPECT_EQ(third->getCurrentApi(), RtAudio::UNIX_JACK);

    // An API without support here gives no instance (RtAudio itself would pick another API).
    LogLines log;
    // The holder has a JACK instance at this point, so the check also shows that a refused API
    // empties it and does not leave the old instance behind.
    acquireRtAudio(third, RtAudio::WINDOWS_ASIO, false);
    EXPECT_FALSE(third);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("RtAudio has no support for API"))) << log.last().toStdString();
}

TEST_F(RtAudioDevices, RtAudioFailuresAreLoggedAndDoNotEscape)
{
    RtAudioHolder jack;
    acquireRtAudio(jack, RtAudio::UNIX_JACK, false);
    ASSERT_TRUE(jack);
    const unsigned count = rtAudioDeviceCount(*jack);
    ASSERT_GE(count, 1u);

    LogLines log;
    RtAudioDeviceInformation info;
    // A marker value: if it survives the failed read, the output was not partly overwritten.
    info.name = "untouched";
    // RtAudio throws for a device id it does not know.
    EXPECT_FALSE(readRtAudioDeviceInformation(*jack, count + 3, info));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("RtAudioRecorder Error INVALID_USE: "))) << log.last().toStdString();
    EXPECT_EQ(info.name, "untouched");

    // Id 0 is valid because the count was asserted to be at least 1.
    EXPECT_TRUE(readRtAudioDeviceInformation(*jack, 0, info));
    EXPECT_EQ(info.id, 0u);
}

TEST_F(RtAudioDevices, DeviceReportHasASectionPerRtAudioApi)
{
    LogLines log;
    // One flag drives both settings, so the two runs are RtAudio with JACK and PortAudio without
    // it. The mixed pairs are not covered here.
    for (const bool rtAudioWithJack : {true, false}) {
        SCOPED_TRACE(rtAudioWithJack ? "RtAudio back end with JACK" : "PortAudio back end");
        DeviceOptionsManager options;
        configure(options, rtAudioWithJack ? AudioBackendRtAudio : AudioBackendPortAudio, rtAudioWithJack);
        options.writeDeviceReport();
        // Copied at once, because the next logged text would replace the report.
        const QString report = log.last();
        ASSERT_TRUE(report.startsWith(QStringLiteral("Input Devices:\n"))) << report.toStdString();
        for (const int api : rtAudioEnumerableApis()) {
            const QString header = QStringLiteral("\n\n\nDevices for RtAudio ") + rtAudioApiPrefix(api) + QLatin1Char('\n');
            // Sections of the other APIs are expected in both runs; only the JACK section depends
            // on the flag. For JACK in the PortAudio run the right side is false, so its header
            // must be absent.
            EXPECT_EQ(report.contains(header), api != RtAudio::UNIX_JACK || rtAudioWithJack) << header.toStdString();
        }
        // Stops before the id number, so the check does not depend on which id the device gets.
        const QString jackDevice = QStringLiteral("Devices for RtAudio JACK: \n"
                                                  "\nDevice Name = system\n"
                                                  "Device ID = ");
        // Must match the report character for character, line breaks included. The duplex count is
        // the smaller of the two directions: 2 outputs and 4 inputs give 2.
        const QString jackDetails = QStringLiteral("Output Channels = 2\n"
                                                   "Input Channels = 4\n"
                                                   "Duplex Channels = 2\n"
                                                   "This is the default output device.\n"
                                                   "This is the default input device.\n"
                                                   "Natively supported data formats:\n"
                                                   "  32-bit float\n"
                                                   "preferred sample rate: 48000\n");
        EXPECT_EQ(report.contains(jackDevice), rtAudioWithJack) << report.toStdString();
        EXPECT_EQ(report.contains(jackDetails), rtAudioWithJack) << report.toStdString();
        if (rtAudioWithJack) {
            EXPECT_TRUE(report.contains(QStringLiteral("\n   JACK: system (Api: 0, ID: )\n"))) << report.toStdString();
        }
    }
}

} // namespace RtAudioDevicesTestDetail
