// The "DeviceOptions" record: reading bad values, writing, selections and the format probe,
// without a device (a scripted recorder answers the format questions).
#include "DeviceTestSupport.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/playback/PlayerBase.h"

#include "foundation/IO.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace DeviceOptionsTestDetail {

// Feeds small XML records to a DeviceOptionsManager and compares what its getters then return, and
// lets recorders with fixed answers drive its format probing. Attribute text goes through
// readInto, which wraps it in one element, parses it here and passes the root element to the
// manager. Tables of cases run the same steps on a new manager for each row, so rows do not affect
// each other. The state shared between tests is the global userSettingsOverlay flag, which is
// raised for a single read at most. One test starts this program again from another folder and
// hands it a path through the environment.
std::unique_ptr<AdvXMLParser::Document> parse(const std::wstring& text)
{
    AdvXMLParser::Parser parser;
    return parser.parse(text);
}

// The attributes are pasted into the element as they stand, so callers must write them as valid
// XML, with an ampersand as &amp;amp; for example. The document lives until the end of this
// function, which covers the whole read.
void readInto(DeviceOptionsManager& options, const std::wstring& attributes, bool overlay)
{
    auto document = parse(L"<DeviceOptions " + attributes + L"/>");
    // The flag changes what a missing attribute means to readFromNode: with it set the manager
    // keeps the value it holds, without it the default comes back. It is lowered again after the
    // read so that later reads start from the plain behaviour.
    userSettingsOverlay.store(overlay);
    options.readFromNode(document->getRootElement());
    userSettingsOverlay.store(false);
}

// One record to read and what the getters must return afterwards. The manager is filled with 96000
// Hz, AudioRightEggLeft and Float32 first, so an expected value equal to one of these means the
// read left that setting alone.
struct ReadCase
{
    const wchar_t* attributes;
    bool overlay;
    int rate;
    ChannelFormat channelFormat;
    BitDepthType bitDepth;
    int waveRate;
};

// Answers isFormatSupported from a rule; remembers what it was asked.
class ScriptedRecorder : public RecorderBase
{
public:
    explicit ScriptedRecorder(std::function<bool(const RecordingFormat&)> rule)
        : accepts(std::move(rule))
    {
    }
    // Notes the question before answering it, so refused formats are counted too and a test can
    // check how many formats were tried and with which bit depth.
    bool isFormatSupported(const RecordingFormat& format) override
    {
        asked.push_back(format);
        return accepts(format);
    }
    // No stream ever starts here, so code under test that relied on start instead of
    // isFormatSupported would find no working format.
    bool start() override { return false; }
    void stop(bool) override {}
    void setClient(RecorderClient*) override {}

    std::function<bool(const RecordingFormat&)> accepts;
    std::vector<RecordingFormat> asked;
};

// A starting rate and layout, a rule for what the device accepts, and the rate and layout that
// ensureWorkingInputFormat must settle on.
struct FallbackCase
{
    const char* name;
    int rate;
    ChannelFormat channelFormat;
    std::function<bool(const RecordingFormat&)> device;
    int expectedRate;
    ChannelFormat expectedFormat;
};

TEST(DeviceOptions, ReadsBadValuesAsTheirFallbacks)
{
    // A bad rate and a missing rate differ: "12345" gives 44100, while a missing or empty one
    // leaves the 96000 set beforehand. Layout and bit depth fall back to Stereo and Int16 when out
    // of range, as with 9 and 5 or -1, and also when empty, even under the overlay.
    const ReadCase cases[] = {
        {L"inputSamplingRate2=\"12345\"", false, 44100, ChannelFormat::Stereo, BitDepthType::Int16, 44100},
        {L"inputSamplingRate2=\"48000\" inputChannelFormat3=\"3\" inputBitDepthType=\"2\"", false, 48000,
         ChannelFormat::StereoRight, BitDepthType::Float32, 44100},
        {L"inputChannelFormat3=\"9\" inputBitDepthType=\"5\"", false, 96000, ChannelFormat::Stereo, BitDepthType::Int16, 44100},
        {L"inputChannelFormat3=\"-1\" inputBitDepthType=\"-1\"", false, 96000, ChannelFormat::Stereo, BitDepthType::Int16, 44100},
        {L"inputChannelFormat3=\"\" inputBitDepthType=\"\" inputSamplingRate2=\"\"", true, 96000, ChannelFormat::Stereo,
         BitDepthType::Int16, 44100},
        {L"inputChannelFormat3=\"0\" inputBitDepthType=\"1\"", false, 96000, ChannelFormat::Mono, BitDepthType::Int24, 44100},
        // Missing attributes: the defaults, except while the user's settings lie over them.
        {L"", false, 96000, ChannelFormat::Stereo, BitDepthType::Int16, 44100},
        {L"", true, 96000, ChannelFormat::AudioRightEggLeft, BitDepthType::Float32, 44100},
        // The embedded defaults still carry the names of an earlier format; they are not read.
        {L"inputSamplingRate=\"48000\" inputChannelFormat=\"0\" waveGeneratorSamplingRate=\"22050\"", false, 96000,
         ChannelFormat::Stereo, BitDepthType::Int16, 44100},
        {L"waveGeneratorSamplingRate2=\"1000\"", false, 96000, ChannelFormat::Stereo, BitDepthType::Int16, 44100},
        {L"waveGeneratorSamplingRate2=\"192000\" inputSamplingRate2=\"11025\"", false, 11025, ChannelFormat::Stereo,
         BitDepthType::Int16, 192000},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.attributes).toStdString() + (c.overlay ? " (overlay)" : ""));
        DeviceOptionsManager options;
        // A record that already holds non-default values.
        options.setInputSamplingRate(96000);
        // Neither value is the default, so a setting that was reset can be told from one that was
        // not touched.
        options.setInputChannelFormat(ChannelFormat::AudioRightEggLeft);
        options.setInputBitDepthType(BitDepthType::Float32);
        readInto(options, c.attributes, c.overlay);
        EXPECT_EQ(options.inputSamplingRate(), c.rate);
        EXPECT_EQ(options.inputChannelFormat(), c.channelFormat);
        EXPECT_EQ(options.inputBitDepthType(), c.bitDepth);
        EXPECT_EQ(options.waveGeneratorSamplingRate(), c.waveRate);
    }
}

TEST(DeviceOptions, ReadsNamesFlagsAndNumbers)
{
    DeviceOptionsManager options;
    // Gives the record names to lose or keep: the next read omits both output names, which must
    // then be empty, and passes an empty MIDI name, which must leave "Synth" in place.
    readInto(options, L"outputDevice=\"Old Speakers\" signalOutDevice=\"Old Signal\" midiOutDevice3=\"Synth\"", false);
    // Device names are always taken (a missing one empties the name); MIDI names only when given.
    readInto(options,
             L"inputDevice=\"Mic &amp; Co\" enableASIO=\"true\" enableWASAPI_Loopback=\"false\" inputLatencyWin=\"120\" "
             L"outputLatency=\"\" playbackVolume=\"0.5\" midiVelocity=\"64\" midiOutDevice3=\"\" tonePlayerInstrument=\"3\"",
             false);
    // The parser has resolved the entity, so the name is held with a plain ampersand.
    EXPECT_EQ(options.rememberedInputName(), QStringLiteral("Mic & Co"));
    EXPECT_TRUE(options.rememberedOutputName().isEmpty());
    EXPECT_TRUE(options.rememberedSignalOutName().isEmpty());
    EXPECT_EQ(options.rememberedMidiOutName(), L"Synth");
    EXPECT_TRUE(options.asioEnabled());
    EXPECT_FALSE(options.wasapiLoopbackEnabled());
    EXPECT_FALSE(options.directSoundEnabled());
    EXPECT_EQ(options.inputLatencyMs(), 120);
    // An empty number reads as the default of 100 ms, not as zero.
    EXPECT_EQ(options.outputLatencyMs(), 100);
    EXPECT_FLOAT_EQ(options.playbackVolume(), 0.5f);
    // The expected gain fits (11^v - 1) / 10: for v = 0.5, 11^0.5 is about 3.317, which gives
    // 0.2317.
    EXPECT_NEAR(options.playbackGain(), 0.2317, 1e-3);
    // 127 is the highest MIDI velocity, so the fraction reaches 1 there.
    EXPECT_NEAR(options.midiVelocityFraction(), 64.0f / 127.0f, 1e-6);
    EXPECT_EQ(options.tonePlayerInstrument(), 3);
}

TEST(DeviceOptions, FactorySettingsPlayTonePlayerTonesWithProgramZero)
{
    DeviceOptionsManager options;
    // Never loaded, so it shows the values a manager is constructed with, for comparison with the
    // loaded one.
    const DeviceOptionsManager fresh;
    // A path starting with ":/" names a Qt resource built into the program, so this reads the
    // embedded settings and not a file on disk.
    ASSERT_TRUE(options.loadFromFile(L":/res/DefaultSettings.hx", L"DeviceOptions"));
    // The two starting points differ: a manager that has read nothing uses program 92, one that
    // has read the factory record uses 0.
    EXPECT_EQ(fresh.tonePlayerInstrument(), 92);
    EXPECT_EQ(options.tonePlayerInstrument(), 0);
    // Everything else keeps what a missing attribute gives.
    EXPECT_EQ(options.outputLatencyMs(), fresh.outputLatencyMs());
    EXPECT_FLOAT_EQ(options.playbackVolume(), fresh.playbackVolume());
}

TEST(DeviceOptions, NumbersOutOfRangeArePulledIntoRange)
{
    struct Case
    {
        const wchar_t* attributes;
        float volume;
        int velocity;
        int instrument;
        int inputLatency;
        int buffers;
        int firstChannel;
    };
    // Finite values are clamped to the nearer limit: velocity 300 becomes 127 and -1 becomes 0,
    // latency 999999 becomes 10000, buffers 0 becomes 1 and 100000 becomes 64, first channel 70000
    // becomes 255. A volume of "nan" gives 1. Columns whose attribute is absent from a row show
    // the defaults, such as velocity 100, latency 80 and 4 buffers.
    const Case cases[] = {
        {L"playbackVolume=\"-1\"", 0.0f, 100, 0, 80, 4, 0},
        {L"playbackVolume=\"nan\"", 1.0f, 100, 0, 80, 4, 0},
        {L"playbackVolume=\"inf\"", 1.0f, 100, 0, 80, 4, 0},
        {L"playbackVolume=\"7.5\" midiVelocity=\"300\" midiOutInstrument=\"-4\"", 1.0f, 127, 0, 80, 4, 0},
        {L"midiVelocity=\"-1\" midiOutInstrument=\"500\" inputLatencyWin=\"-20\" inputBuffers=\"0\" inputFirstChannel=\"-3\"",
         1.0f, 0, 127, 0, 1, 0},
        {L"inputLatencyWin=\"999999\" inputBuffers=\"100000\" inputFirstChannel=\"70000\"", 1.0f, 100, 0, 10000, 64, 255},
        {L"playbackVolume=\"0.25\" midiVelocity=\"64\" midiOutInstrument=\"12\" inputLatencyWin=\"40\"", 0.25f, 64, 12, 40, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.attributes).toStdString());
        DeviceOptionsManager options;
        readInto(options, c.attributes, false);
        EXPECT_FLOAT_EQ(options.playbackVolume(), c.volume);
        // The comparison with zero below would let infinity pass, so finiteness is checked
        // separately.
        EXPECT_TRUE(std::isfinite(options.playbackGain()));
        EXPECT_GE(options.playbackGain(), 0.0f);
        EXPECT_EQ(options.midiVelocity(), c.velocity);
        EXPECT_EQ(options.midiOutInstrument(), c.instrument);
        EXPECT_EQ(options.inputLatencyMs(), c.inputLatency);
        EXPECT_EQ(options.inputBuffers(), c.buffers);
        EXPECT_EQ(options.inputFirstChannel(), c.firstChannel);
    }
}

TEST(DeviceOptions, PlaybackGainIsLogarithmicFromZeroToOne)
{
    // The three points lie on (11^v - 1) / 10, which is exactly 0 at 0 and 1 at 1; for 0.25,
    // 11^0.25 is about 1.821 and the gain 0.0821. The curve is flat near silence and steep near
    // full volume.
    for (const auto& [volume, gain] : std::vector<std::pair<const wchar_t*, float>>{{L"0", 0.0f}, {L"1", 1.0f}, {L"0.25", 0.0821f}}) {
        DeviceOptionsManager options;
        readInto(options, std::wstring(L"playbackVolume=\"") + volume + L"\"", false);
        EXPECT_NEAR(options.playbackGain(), gain, 1e-4) << QString::fromWCharArray(volume).toStdString();
    }
}

TEST(DeviceOptions, WritesEveryAttributeInOrderAndReadsItBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DeviceOptionsManager options;
    // Sets the record from text that is not in the order of writing, so the order checked below
    // comes from writeToNode and not from the input.
    readInto(options,
             L"inputDevice=\"In\" outputDevice=\"Out\" signalOutDevice=\"Sig\" midiOutDevice3=\"MidiOut\" midiInDevice=\"MidiIn\" "
             L"inputFirstChannel=\"2\" inputSamplingRate2=\"48000\" inputBitDepthType=\"1\" inputChannelFormat3=\"4\" "
             L"inputBuffers=\"6\" inputLatencyWin=\"90\" outputLatency=\"150\" midiVelocity=\"99\" playbackVolume=\"0.75\" "
             L"enableWASAPI_Loopback=\"false\" enableASIO=\"true\" enableDirectSound=\"true\" waveGeneratorSamplingRate2=\"22050\" "
             L"waveGeneratorLatency=\"40\" midiOutInstrument=\"5\" tonePlayerInstrument=\"7\"",
             false);
    // Set through the setter because the folder is made at run time. It exists, is writable and is
    // not the system temporary folder itself, so it is accepted and written out.
    options.setRecordingTempFolder(folder.path().toStdWString());

    AdvXMLParser::Document document(L"DeviceOptions");
    options.writeToNode(document.getRootElement());
    std::vector<std::wstring> names;
    for (const auto& attribute : document.getRootElement()->getAttributes())
        names.push_back(attribute->getName());
    // The comparison is exact: an attribute added to writeToNode, dropped from it or moved within
    // it fails the test until this list is changed to match.
    const std::vector<std::wstring> order{L"inputDevice", L"inputFirstChannel", L"inputSamplingRate2", L"inputBitDepthType",
                                          L"inputChannelFormat3", L"inputBuffers", L"inputLatencyWin", L"outputLatency",
                                          L"midiVelocity", L"playbackVolume", L"enableWASAPI_Loopback", L"enableASIO",
                                          L"enableDirectSound", L"waveGeneratorSamplingRate2", L"waveGeneratorLatency",
                                          L"outputDevice", L"signalOutDevice", L"midiOutDevice3", L"midiInDevice",
                                          L"midiOutInstrument", L"tonePlayerInstrument", L"recordingTempFolder"};
    EXPECT_EQ(names, order);

    // Reads into a second manager, so a value that was not written would show up as a default
    // instead of passing because the first manager still holds it.
    DeviceOptionsManager copy;
    copy.readFromNode(document.getRootElement());
    EXPECT_EQ(copy.rememberedInputName(), QStringLiteral("In"));
    EXPECT_EQ(copy.rememberedOutputName(), QStringLiteral("Out"));
    EXPECT_EQ(copy.rememberedSignalOutName(), QStringLiteral("Sig"));
    EXPECT_EQ(copy.rememberedMidiOutName(), L"MidiOut");
    EXPECT_EQ(copy.rememberedMidiInName(), L"MidiIn");
    EXPECT_EQ(copy.inputFirstChannel(), 2);
    EXPECT_EQ(copy.inputSamplingRate(), 48000);
    // The number 1 in the record stands for Int24, and 4 for AudioLeftEggRight on the next line;
    // renumbering either enum would change the meaning of saved settings.
    EXPECT_EQ(copy.inputBitDepthType(), BitDepthType::Int24);
    EXPECT_EQ(copy.inputChannelFormat(), ChannelFormat::AudioLeftEggRight);
    EXPECT_EQ(copy.inputBuffers(), 6);
    EXPECT_EQ(copy.inputLatencyMs(), 90);
    EXPECT_EQ(copy.outputLatencyMs(), 150);
    EXPECT_EQ(copy.midiVelocity(), 99);
    EXPECT_FLOAT_EQ(copy.playbackVolume(), 0.75f);
    EXPECT_FALSE(copy.wasapiLoopbackEnabled());
    EXPECT_TRUE(copy.asioEnabled());
    EXPECT_TRUE(copy.directSoundEnabled());
    EXPECT_EQ(copy.waveGeneratorSamplingRate(), 22050);
    EXPECT_EQ(copy.waveGeneratorLatencyMs(), 40);
    EXPECT_EQ(copy.midiOutInstrument(), 5);
    EXPECT_EQ(copy.tonePlayerInstrument(), 7);
    // The folder is held with a closing separator, although it was set without one; the temporary
    // path is made by appending to it directly and relies on that.
    EXPECT_EQ(copy.recordingTempFolder(), IO::withTrailingBackslash(folder.path().toStdWString()));
    EXPECT_EQ(copy.recordingTempPath(), copy.recordingTempFolder() + L"kelmar-qmwp-Temp/");
}

TEST(DeviceOptions, TheSystemTemporaryFolderIsNotWritten)
{
    DeviceOptionsManager options;
    // A manager that was given no folder answers with the system's temporary folder.
    EXPECT_EQ(options.recordingTempFolder(), IO::tempFolder());
    AdvXMLParser::Document document(L"DeviceOptions");
    options.writeToNode(document.getRootElement());
    // A missing attribute comes back as an object that reports itself null, not as a null pointer,
    // so it can be asked directly.
    EXPECT_TRUE(document.getRootElement()->findAttribute(L"recordingTempFolder")->isNull());
}

// A refused folder leaves the earlier one in force, whether it comes through the setter or from a
// record. Refused are an empty path, the program folder itself, a folder below it and one that
// cannot be written to.
TEST(DeviceOptions, RefusesRecordingFoldersInsideTheProgramOrUnwritable)
{
    const std::wstring original = DeviceOptionsManager().recordingTempFolder();
    const QString programFolder = QCoreApplication::applicationDirPath();
    QTemporaryDir insideProgram(programFolder + QStringLiteral("/qd-devices-XXXXXX"));
    ASSERT_TRUE(insideProgram.isValid());
    QTemporaryDir readOnly;
    ASSERT_TRUE(readOnly.isValid());
    // Owner may read and enter the folder but not write, which makes it the unwritable case.
    QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Where the permissions have no effect, the read-only folder is left out of the refused list,
    // since the manager would rightly accept it.
    const bool canStillWrite = QFileInfo(readOnly.path()).isWritable(); // root ignores permissions

    std::vector<std::wstring> refused{L"", programFolder.toStdWString(), insideProgram.path().toStdWString()};
    if (!canStillWrite)
        refused.push_back(readOnly.path().toStdWString());
    for (const std::wstring& path : refused) {
        SCOPED_TRACE(QString::fromStdWString(path).toStdString());
        DeviceOptionsManager options;
        options.setRecordingTempFolder(path);
        EXPECT_EQ(options.recordingTempFolder(), original);
        // A second manager takes the same path from a record, because reading must apply the same
        // check as the setter.
        DeviceOptionsManager loaded;
        readInto(loaded, L"recordingTempFolder=\"" + path + L"\"", false);
        EXPECT_EQ(loaded.recordingTempFolder(), original);
    }
    // Write permission is given back before the destructor of readOnly deletes the folder at the
    // end of the test.
    QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A folder that does not exist yet is inside nothing; it is taken when it can be created.
    QTemporaryDir elsewhere;
    const QString later = elsewhere.path() + QStringLiteral("/later");
    DeviceOptionsManager options;
    options.setRecordingTempFolder(later.toStdWString());
    // The path was given without a closing slash and is held with one.
    EXPECT_EQ(options.recordingTempFolder(), (later + QLatin1Char('/')).toStdWString());
}

// Run as it is, this checks a folder beside the test program's own folder; started by the test
// below from another program folder, it checks the folder that test names.
TEST(DeviceOptions, AFolderBesideTheProgramFolderIsAccepted)
{
    // The template climbs out of the program folder through "..", so the new folder lies next to
    // it and not inside it, and must be accepted.
    QTemporaryDir sibling(QCoreApplication::applicationDirPath() + QStringLiteral("/../qd-beside-XXXXXX"));
    ASSERT_TRUE(sibling.isValid());
    // qgetenv gives an empty array when the variable is not set, which selects the sibling folder
    // made above.
    const QByteArray probe = qgetenv("QD_PROBE_RECORDING_FOLDER");
    const std::wstring folder = (probe.isEmpty() ? sibling.path() : QString::fromLocal8Bit(probe)).toStdWString();
    DeviceOptionsManager options;
    options.setRecordingTempFolder(folder);
    EXPECT_EQ(options.recordingTempFolder(), IO::withTrailingBackslash(folder));
    DeviceOptionsManager loaded;
    readInto(loaded, L"recordingTempFolder=\"" + folder + L"\"", false);
    EXPECT_EQ(loaded.recordingTempFolder(), IO::withTrailingBackslash(folder));
}

// Puts the program into home/bin and the recordings into home/recordings, then lets that copy
// judge the folder. The check depends on where the running program lies, so it takes a second
// process to try another place.
TEST(DeviceOptions, AProgramRunFromABinFolderUnderHomeAcceptsARecordingFolderThere)
{
    // A home of its own next to the build, so that the program can be linked into its "bin".
    QTemporaryDir home(QCoreApplication::applicationDirPath() + QStringLiteral("/../qd-home-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QDir homeDir(home.path());
    ASSERT_TRUE(homeDir.mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(homeDir.mkpath(QStringLiteral("recordings")));
    const QString self = QCoreApplication::applicationFilePath();
    const QString program = homeDir.filePath(QStringLiteral("bin/") + QFileInfo(self).fileName());
    // A hard link makes the program appear under its new path without copying it. A symbolic link
    // would not do on Linux, where Qt takes the program's path from the running process and would
    // arrive at the original folder. If linking fails, for instance across file systems, the file
    // is copied.
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(program).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(self, program));
    }

    QProcess child;
    // Starts from this process's own environment, so the child keeps settings such as library
    // paths and gets the folder to check in addition.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QD_PROBE_RECORDING_FOLDER"), homeDir.filePath(QStringLiteral("recordings")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter names the test above by its full name and must follow it if it is renamed.
    // Without a filter the child would run this test as well and start further children.
    child.start(program, {QStringLiteral("--gtest_filter=DeviceOptions.AFolderBesideTheProgramFolderIsAccepted")});
    // The wait also fails when the child could not be started, so the output is read just after a
    // real end.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // GoogleTest normally exits with 0 even when the filter matches nothing, so the exit code
    // alone would not show that the test ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// A remembered name is compared without the numbers in its "(hw:x,y)" part, because ALSA may
// number the cards differently after a restart or replugging.
TEST(DeviceOptions, RememberedAlsaDevicesAreFoundUnderOtherCardNumbers)
{
    std::vector<std::unique_ptr<DeviceInfo>> devices;
    for (const char* name : {"ALSA: HDA Intel PCH: ALC892 Analog (hw:0,0)", "ALSA: USB Audio CODEC: - (hw:1,0)", "ALSA: default",
                             "JACK Audio Connection Kit: system"}) {
        devices.push_back(std::make_unique<DeviceInfoPortAudio>());
        devices.back()->name = QString::fromUtf8(name);
    }
    struct Case
    {
        const char* remembered;
        int index;
    };
    // "(hw:2,1)" still finds the USB device listed as "(hw:1,0)", so both numbers are ignored. The
    // same numbers under another card name find nothing, and neither does the right name without
    // its "(hw:...)" part.
    const Case cases[] = {
        {"ALSA: USB Audio CODEC: - (hw:1,0)", 1},
        // The same interface after the cards were renumbered.
        {"ALSA: USB Audio CODEC: - (hw:2,0)", 1},
        {"ALSA: HDA Intel PCH: ALC892 Analog (hw:3,0)", 0},
        {"ALSA: default", 2},
        {"JACK Audio Connection Kit: system", 3},
        {"ALSA: USB Audio CODEC: - (hw:2,1)", 1},
        {"ALSA: Other Card: - (hw:1,0)", -1},
        {"ALSA: USB Audio CODEC: -", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        EXPECT_EQ(findRememberedDevice(devices, QString::fromUtf8(c.remembered)), c.index);
    }
    // The JACK server's ports while a server is listed, else ALSA's default device.
    EXPECT_EQ(defaultDeviceIndex(devices), 3);
    // Taking JACK off the end leaves "ALSA: default" at index 2 as the choice.
    devices.pop_back();
    EXPECT_EQ(defaultDeviceIndex(devices), 2);
    devices.erase(devices.begin() + 2);
    // The two hardware devices still listed are not picked as a default; -1 means there is none.
    EXPECT_EQ(defaultDeviceIndex(devices), -1);
}

// Nothing has been enumerated, so there are no devices behind the remembered names. Pointers come
// back null and PortAudio indexes as -1, but the selected index reads 0, so it does not prove that
// a device exists.
TEST(DeviceOptions, EmptyListsReadAsNoDevice)
{
    DeviceOptionsManager options;
    readInto(options, L"inputDevice=\"Mic\" outputDevice=\"Speakers\"", false);
    EXPECT_EQ(options.inputDevice(), nullptr);
    EXPECT_EQ(options.outputDevice(), nullptr);
    EXPECT_TRUE(options.inputDeviceName().isEmpty());
    EXPECT_EQ(options.selectedInputIndex(), 0);
    EXPECT_EQ(options.inputPortAudioIndex(), -1);
    EXPECT_EQ(options.portAudioOutputDevice(nullptr, 0), -1);
    EXPECT_EQ(options.portAudioOutputDevice(nullptr, 1), -1);
    EXPECT_FALSE(options.isToneGeneratorInput());
    // A failed selection by name changes nothing: "Mic" stays remembered and can be found again
    // once it is listed.
    EXPECT_FALSE(options.selectInputDeviceByName(QStringLiteral("Other")));
    EXPECT_EQ(options.rememberedInputName(), QStringLiteral("Mic"));
    // Selecting by an index that has no device behaves differently from a failed name: it clears
    // the remembered name.
    options.selectInputDevice(3);
    EXPECT_TRUE(options.rememberedInputName().isEmpty());
    EXPECT_EQ(toneGeneratorDeviceIndex(options.inputDevices()), -1);
}

TEST(DeviceOptions, ProbeListsTheAcceptedRatesAndLayouts)
{
    DeviceOptionsManager options;
    // Accepts two rates and one layout, so the probe has to combine the answers into separate
    // lists of rates and layouts.
    ScriptedRecorder stereoOnly([](const RecordingFormat& f) {
        return f.channelFormat == ChannelFormat::Stereo && (f.sampleRate == 48000 || f.sampleRate == 96000);
    });
    options.probeInputFormats(stereoOnly);
    EXPECT_EQ(options.supportedSamplingRates(), (std::vector<int>{48000, 96000}));
    // An accepted Stereo brings in the four layouts that are taken from a stereo stream; Mono is
    // missing because the device refused it.
    EXPECT_EQ(options.supportedChannelFormats(),
              (std::vector<ChannelFormat>{ChannelFormat::Stereo, ChannelFormat::StereoLeft, ChannelFormat::StereoRight,
                                          ChannelFormat::AudioLeftEggRight, ChannelFormat::AudioRightEggLeft}));
    // All three depths are listed although the recorder was asked about Float32 alone, as the loop
    // below checks.
    EXPECT_EQ(options.supportedBitDepthTypes(),
              (std::vector<BitDepthType>{BitDepthType::Int16, BitDepthType::Int24, BitDepthType::Float32}));
    for (const RecordingFormat& asked : stereoOnly.asked)
        EXPECT_EQ(asked.bitDepthType, BitDepthType::Float32);
    // Two questions for each standard rate, so a refused format is not tried again.
    EXPECT_EQ(stereoOnly.asked.size(), 2 * DeviceOptionsManager::standardSamplingRates().size());

    options.setInputSamplingRate(96000);
    // The index counts within the probed list {48000, 96000}, not within the standard rates.
    EXPECT_EQ(options.samplingRateIndex(), 1);
    EXPECT_TRUE(options.isSampleRateSupported(48000));
    EXPECT_FALSE(options.isSampleRateSupported(44100));
    EXPECT_FALSE(options.isChannelFormatSupported(ChannelFormat::Mono));
    options.setInputSamplingRateByIndex(0);
    EXPECT_EQ(options.inputSamplingRate(), 48000);
    // Index 7 lies past the end of the two-entry list and gives 44100. That rate is not in the
    // list either, so its index reads as 0, which here belongs to 48000.
    options.setInputSamplingRateByIndex(7);
    EXPECT_EQ(options.inputSamplingRate(), 44100);
    EXPECT_EQ(options.samplingRateIndex(), 0);

    ScriptedRecorder monoOnly([](const RecordingFormat& f) { return f.channelFormat == ChannelFormat::Mono; });
    // A second probe replaces the lists of the first: the stereo layouts are gone, and the rates
    // refused before are present.
    options.probeInputFormats(monoOnly);
    EXPECT_EQ(options.supportedSamplingRates(), DeviceOptionsManager::standardSamplingRates());
    EXPECT_EQ(options.supportedChannelFormats(), std::vector<ChannelFormat>{ChannelFormat::Mono});

    options.setWaveGeneratorRateByIndex(5);
    EXPECT_EQ(options.waveGeneratorSamplingRate(), 96000);
    EXPECT_EQ(options.waveGeneratorRateIndex(), 5);
    // A negative index falls back to 44100 as well, just like one past the end for the input rate.
    options.setWaveGeneratorRateByIndex(-1);
    EXPECT_EQ(options.waveGeneratorSamplingRate(), 44100);
}

TEST(DeviceOptions, ADeferredProbeRunsOnceWhenTheFormatsAreFirstRead)
{
    DeviceOptionsManager options;
    ScriptedRecorder device([](const RecordingFormat& f) { return f.sampleRate == 48000; });
    // The stored callback probes the same manager that later calls it from a getter. It captures
    // by reference, so the recorder and the manager must still exist when the formats are first
    // read.
    options.deferInputFormatProbe([&] { options.probeInputFormats(device); });
    EXPECT_TRUE(options.inputFormatProbePending());
    EXPECT_TRUE(device.asked.empty()) << "deferring opened streams";
    options.setInputSamplingRate(48000);
    EXPECT_EQ(options.samplingRateIndex(), 0);
    // Reading the index needed the list, so the probe has run by now, with its usual two questions
    // per rate.
    EXPECT_EQ(device.asked.size(), 2 * DeviceOptionsManager::standardSamplingRates().size());
    EXPECT_FALSE(options.inputFormatProbePending());
    EXPECT_EQ(options.supportedSamplingRates(), std::vector<int>{48000});
    // The count has not grown after another read: the results are kept and the callback is not run
    // again.
    EXPECT_EQ(device.asked.size(), 2 * DeviceOptionsManager::standardSamplingRates().size()) << "probed twice";

    // A direct probe takes the place of one still deferred.
    ScriptedRecorder other([](const RecordingFormat& f) { return f.sampleRate == 96000; });
    options.deferInputFormatProbe([&] { options.probeInputFormats(device); });
    options.probeInputFormats(other);
    EXPECT_FALSE(options.inputFormatProbePending());
    // Clears the questions of the first probe, so anything found here afterwards would mean that
    // the replaced callback still ran.
    device.asked.clear();
    // The answer comes from the second recorder, which accepts 96000; the first one would have
    // refused it.
    EXPECT_TRUE(options.isSampleRateSupported(96000));
    EXPECT_TRUE(device.asked.empty());
}

TEST(DeviceOptions, EnsureWorkingInputFormatFallsBackAsPreferred)
{
    // A working format is left alone. Otherwise 48000 is taken with the layout kept if possible,
    // so Mono stays Mono when both layouts work and becomes Stereo when that is all there is. With
    // 44100 and 48000 refused, 192000 is chosen before lower rates. StereoLeft can end as Mono,
    // and when nothing is accepted the settings stay as they were.
    const FallbackCase cases[] = {
        {"only 48 kHz stereo", 44100, ChannelFormat::Mono,
         [](const RecordingFormat& f) { return f.sampleRate == 48000 && f.channelFormat == ChannelFormat::Stereo; }, 48000,
         ChannelFormat::Stereo},
        {"48 kHz either layout", 44100, ChannelFormat::Mono, [](const RecordingFormat& f) { return f.sampleRate == 48000; },
         48000, ChannelFormat::Mono},
        {"current format works", 22050, ChannelFormat::StereoLeft, [](const RecordingFormat&) { return true; }, 22050,
         ChannelFormat::StereoLeft},
        {"high rates before low ones", 44100, ChannelFormat::Stereo,
         [](const RecordingFormat& f) { return f.sampleRate != 44100 && f.sampleRate != 48000; }, 192000, ChannelFormat::Stereo},
        {"a left channel falls back to mono", 44100, ChannelFormat::StereoLeft,
         [](const RecordingFormat& f) { return f.channelFormat == ChannelFormat::Mono && f.sampleRate == 22050; }, 22050,
         ChannelFormat::Mono},
        {"nothing works", 44100, ChannelFormat::Mono, [](const RecordingFormat&) { return false; }, 44100, ChannelFormat::Mono},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptionsManager options;
        options.setInputSamplingRate(c.rate);
        options.setInputChannelFormat(c.channelFormat);
        // Set to a depth that is not the default, so the checks below would notice if the search
        // reset it.
        options.setInputBitDepthType(BitDepthType::Int24);
        ScriptedRecorder recorder(c.device);
        options.ensureWorkingInputFormat(recorder);
        EXPECT_EQ(options.inputSamplingRate(), c.expectedRate);
        EXPECT_EQ(options.inputChannelFormat(), c.expectedFormat);
        EXPECT_EQ(options.inputBitDepthType(), BitDepthType::Int24);
        // Unlike the probe for the lists, which asks with Float32, this search asks with the
        // chosen depth, so a format it settles on was accepted at that depth.
        for (const RecordingFormat& asked : recorder.asked)
            EXPECT_EQ(asked.bitDepthType, BitDepthType::Int24);
    }
}

} // namespace DeviceOptionsTestDetail
