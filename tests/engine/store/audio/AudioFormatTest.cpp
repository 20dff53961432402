// Audio format rules, listener registration and the small player and factory services.
// PortAudio's header comes first on purpose: its sample-format macros must not clash with ours.
#include <portaudio.h>

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/RecordingInputOptions.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>

namespace SoundAudioFormatTest {

using CF = ChannelFormat;
using BD = BitDepthType;

// The first four fields are the arguments of AudioFormat::set; stream is the streamChannelFormat
// expected afterwards.
struct SetCase {
    int rate;
    BD type;
    int channels;
    CF requested;
    CF stream;
};

TEST(AudioFormat, SetForcesTheRequestedFormatToFitTheChannelCount)
{
    // One channel keeps StereoLeft but turns Stereo and the egg format into Mono. Two channels
    // turn StereoRight into Stereo but keep the egg format. With zero channels there is nothing to
    // fit, so the request passes through unchanged, even the value 9 that has no name.
    const SetCase cases[] = {
        {44100, BD::Float32, 1, CF::Stereo, CF::Mono},
        {44100, BD::Float32, 1, CF::StereoLeft, CF::StereoLeft},
        {44100, BD::Float32, 1, CF::AudioRightEggLeft, CF::Mono},
        {48000, BD::Int16, 2, CF::StereoRight, CF::Stereo},
        {48000, BD::Int16, 2, CF::AudioRightEggLeft, CF::AudioRightEggLeft},
        {48000, BD::Int16, 0, CF::StereoRight, CF::StereoRight},
        {48000, BD::Int24, 0, static_cast<CF>(9), static_cast<CF>(9)},
    };
    for (const SetCase& c : cases) {
        AudioFormat f;
        // No case requests or expects this value, so a write to channelFormat by set would show in
        // the check below.
        f.channelFormat = CF::AudioLeftEggRight;
        f.set(c.rate, c.type, c.channels, c.requested);
        EXPECT_EQ(f.streamChannelFormat, c.stream) << c.channels << " " << static_cast<int>(c.requested);
        EXPECT_EQ(f.channelFormat, CF::AudioLeftEggRight); // set leaves it alone
        EXPECT_EQ(f.sampleRate, c.rate);
        EXPECT_EQ(f.channelCount, c.channels);
    }
}

TEST(AudioFormat, SetChannelFormatTellsWhetherTheAnalysedChannelChanged)
{
    // The formats fall into groups by the channel they analyse: StereoLeft goes with
    // AudioLeftEggRight, and StereoRight with AudioRightEggLeft. A move within a group reports
    // false, a move between groups true.
    const struct {
        CF from;
        CF to;
        bool changed;
    } cases[] = {
        {CF::StereoLeft, CF::AudioLeftEggRight, false}, {CF::AudioLeftEggRight, CF::StereoLeft, false},
        {CF::StereoRight, CF::AudioRightEggLeft, false}, {CF::AudioRightEggLeft, CF::StereoRight, false},
        {CF::StereoLeft, CF::StereoRight, true},         {CF::Stereo, CF::Stereo, false},
        {CF::Mono, CF::Stereo, true},                    {CF::StereoLeft, CF::AudioRightEggLeft, true},
    };
    for (const auto& c : cases) {
        AudioFormat f;
        // Only sets the starting point. Its result depends on the default format and is therefore
        // not checked.
        f.setChannelFormat(c.from);
        EXPECT_EQ(f.setChannelFormat(c.to), c.changed) << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
        // The new format is stored even when the call returned false.
        EXPECT_EQ(f.channelFormat, c.to);
    }
}

TEST(AudioFormat, ChannelCountsSelectionsAndByteSizes)
{
    // The channel count comes before the format: with 0 or 1 channels, Stereo still gives
    // NoChannels or Mono. With two channels, Mono is treated as Stereo, and the egg formats count
    // one audio channel because the other side is not audio.
    const struct {
        int channels;
        CF format;
        int audioChannels;
        CF selection;
    } cases[] = {
        {0, CF::Stereo, 0, CF::NoChannels},           {1, CF::Stereo, 1, CF::Mono},
        {2, CF::Stereo, 2, CF::Stereo},               {2, CF::Mono, 2, CF::Stereo},
        {2, CF::StereoLeft, 1, CF::StereoLeft},       {2, CF::AudioLeftEggRight, 1, CF::StereoLeft},
        {2, CF::StereoRight, 1, CF::StereoRight},     {2, CF::AudioRightEggLeft, 1, CF::StereoRight},
    };
    for (const auto& c : cases) {
        AudioFormat f;
        f.channelCount = c.channels;
        f.channelFormat = c.format;
        EXPECT_EQ(f.audioChannelCount(), c.audioChannels);
        EXPECT_EQ(f.analysisChannelSelection(), c.selection);
    }
    AudioFormat f;
    f.set(48000, BD::Int24, 2, CF::Stereo);
    // 48000 frames times 2 channels times 3 bytes. The rate uses the 24-bit sample size, while the
    // stream frame below takes 4 bytes per channel, 8 in all, because capture is in float.
    EXPECT_EQ(f.bytesPerSecond(), 288000);
    EXPECT_EQ(f.streamBytesPerFrame(), 8);
    EXPECT_EQ(f.portAudioSampleFormat(), paFloat32); // 24-bit is captured as float
    EXPECT_EQ(f.rtAudioSampleFormat(), 0x10ul);
    f.set(44100, BD::Int16, 1, CF::Mono);
    // One channel of 16-bit samples; unlike 24-bit, this depth is streamed as it is.
    EXPECT_EQ(f.streamBytesPerFrame(), 2);
    EXPECT_EQ(f.portAudioSampleFormat(), paInt16);
    EXPECT_EQ(f.streamChannelCount(), 1);
    f.makeStereo();
    EXPECT_EQ(f.channelCount, 2);
    EXPECT_EQ(f.streamChannelCount(), 2);
    // Going back to mono must reset the stream format too, and neither conversion may touch the
    // sample rate.
    f.makeMono();
    EXPECT_EQ(f.streamChannelFormat, CF::Mono);
    EXPECT_EQ(f.sampleRate, 44100);

    SF_INFO info;
    // A planted value: toSoundFileInfo has to overwrite the frame count with 0, not leave what the
    // caller had there.
    info.frames = 99;
    f.set(22050, BD::Float32, 2, CF::Stereo);
    f.toSoundFileInfo(info);
    EXPECT_EQ(info.frames, 0);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

TEST(AudioFormat, LibraryCodesAndNames)
{
    // 8 bits has no type of its own here and maps to Int16.
    EXPECT_EQ(bitDepthTypeFromBits(8), BD::Int16);
    EXPECT_EQ(bitDepthTypeFromBits(24), BD::Int24);
    EXPECT_EQ(bitDepthTypeFromBits(32), BD::Float32);
    // A value outside the enum falls back to the code for 16-bit WAV; the Int24 code on the next
    // line differs only in its sample type.
    EXPECT_EQ(soundFileFormatForBitDepthType(static_cast<BD>(7)), 0x10002);
    EXPECT_EQ(soundFileFormatForBitDepthType(BD::Int24), 0x10003);
    EXPECT_EQ(bitsForBitDepthType(BD::Float32), 32);
    EXPECT_EQ(channelCountForFormat(CF::StereoRight), 1);
    // This counts the channels the format needs, so the egg channel is included. audioChannelCount
    // gives 1 for the same format.
    EXPECT_EQ(channelCountForFormat(CF::AudioLeftEggRight), 2);
    EXPECT_EQ(mirroredChannelFormat(CF::AudioLeftEggRight), CF::AudioRightEggLeft);
    EXPECT_EQ(mirroredChannelFormat(CF::Stereo), CF::Stereo);
    // Values outside the enum get a fixed text, so callers can print the name without checking for
    // null.
    EXPECT_STREQ(bitDepthName(static_cast<BD>(5)), L"unknown bitdepth");
    EXPECT_STREQ(channelFormatName(RecordingFormat{44100, CF::AudioRightEggLeft, BD::Int16}), L"AudioRightEggLeft");
    EXPECT_STREQ(bitDepthName(RecordingFormat{44100, CF::Mono, BD::Float32}), L"32-bit-float");
    EXPECT_STREQ(channelFormatName(static_cast<CF>(6)), L"unknown channelformat");
    PlaybackFormat p;
    setAudioFormat(p, 2, 44100, 24);
    // Playback keeps 24-bit as packed integers, whereas AudioFormat above asks PortAudio for float
    // at the same depth.
    EXPECT_EQ(p.portAudioSampleFormat(), paInt24);
    setAudioFormat(p, 1, 44100, 16);
    EXPECT_EQ(p.portAudioSampleFormat(), paInt16);
}

TEST(AudioFormat, ChannelFormatChoicesOfAnInputDevice)
{
    // index is the position of the current format in the offered list. When the egg setting does
    // not match the current format, its counterpart with the same audio channel is chosen:
    // StereoRight becomes AudioRightEggLeft at index 2. A format without a counterpart, such as
    // Mono on a 4-channel device, falls back to index 0.
    const struct {
        int deviceChannels;
        CF current;
        bool egg;
        std::vector<CF> list;
        int index;
    } cases[] = {
        {0, CF::Stereo, false, {}, 0},
        {1, CF::Stereo, false, {CF::Mono}, 0},
        {2, CF::StereoRight, true, {CF::Stereo, CF::AudioLeftEggRight, CF::AudioRightEggLeft}, 2},
        {2, CF::StereoLeft, true, {CF::Stereo, CF::AudioLeftEggRight, CF::AudioRightEggLeft}, 1},
        {2, CF::AudioRightEggLeft, false, {CF::Stereo, CF::StereoLeft, CF::StereoRight}, 2},
        {4, CF::Mono, false, {CF::Stereo, CF::StereoLeft, CF::StereoRight}, 0},
    };
    for (const auto& c : cases) {
        // The stale entries and the index 7 show that the function replaces both outputs, also for
        // a device with no channels, where the list must end up empty.
        std::vector<CF> list{CF::Mono, CF::Mono};
        int index = 7;
        channelFormatChoices(c.deviceChannels, c.current, c.egg, list, index);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(index, c.index);
    }
}

// Has no registration code of its own: constructing the base adds the object to the installed
// lists and destroying it takes it out. The test below relies on both.
class CountingDeviceListener : public DeviceChangeListener {
public:
    void onDeviceChange(bool, bool) override { ++calls; }
    int calls = 0;
};

class CountingEngineListener : public AppEngineListener {
public:
    void onToneGeneratorChanged(bool) override { ++calls; }
    int calls = 0;
};

TEST(EngineListeners, RegisterOnceOnlyWhileListsAreInstalled)
{
    CountingDeviceListener early; // no engine yet: never registered, never called
    EngineListenerLists lists;
    // Listeners look for the installed lists when they are constructed, so this must come before a
    // and b.
    EngineListenerLists::install(&lists);
    {
        // The inner scope ends the lives of a and b while lists still exists, so the check after
        // it can see them gone.
        CountingDeviceListener a;
        CountingDeviceListener b;
        lists.deviceChangeListeners.add(&a); // a second registration leaves one entry
        EXPECT_EQ(lists.deviceChangeListeners.size(), 2u);
        lists.notifyDeviceChange(true, false);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(b.calls, 1);
        EXPECT_EQ(early.calls, 0);
        lists.deviceChangeListeners.remove(&early); // not in the list: nothing changes
        EXPECT_EQ(lists.deviceChangeListeners.size(), 2u);
    }
    EXPECT_TRUE(lists.deviceChangeListeners.empty()); // destroyed listeners removed themselves

    CountingEngineListener raiser;
    CountingEngineListener other;
    // dispatch runs the function on the registered listeners except the one passed as second
    // argument.
    lists.appEngineListeners.dispatch([](AppEngineListener* l) { l->onToneGeneratorChanged(true); }, &raiser);
    EXPECT_EQ(raiser.calls, 0);
    EXPECT_EQ(other.calls, 1);
    // The installed pointer must not outlive the local lists. early was declared before lists and
    // so is destroyed after it.
    EngineListenerLists::install(nullptr);
}

// A raiser whose listener interface is its second base: its address as a listener differs from
// its own, and it must still not hear its own notification, whichever pointer it passes.
class OtherBase {
public:
    // The virtual destructor makes this base polymorphic, so the address of the whole object can
    // be found from a pointer to it.
    virtual ~OtherBase() = default;
    int padding = 0;
};

class SecondBaseRaiser : public OtherBase, public CustomUIListener {
public:
    void customUIChanged() override { ++calls; }
    void raise(EngineListenerLists& lists)
    {
        // Here this has the address of the whole object, while the list holds the address of the
        // CustomUIListener part. Comparing the two as raw addresses would miss the match and call
        // the raiser.
        lists.customUIListeners.dispatch([](CustomUIListener* l) { l->customUIChanged(); }, this);
    }
    int calls = 0;
};

TEST(EngineListeners, TheRaiserIsSkippedWhenItsListenerIsNotItsFirstBase)
{
    EngineListenerLists lists;
    EngineListenerLists::install(&lists);
    {
        SecondBaseRaiser raiser;
        SecondBaseRaiser other;
        // Guards the setup: if both addresses were equal, the skip below would pass without
        // testing the adjustment.
        ASSERT_NE(static_cast<const void*>(static_cast<CustomUIListener*>(&raiser)), static_cast<const void*>(&raiser));
        raiser.raise(lists);
        EXPECT_EQ(raiser.calls, 0);
        EXPECT_EQ(other.calls, 1);
        // Passed as its other base, it is the same object.
        lists.customUIListeners.dispatch([](CustomUIListener* l) { l->customUIChanged(); },
                                         static_cast<const OtherBase*>(&other));
        // The second dispatch skips other, so raiser goes from 0 to 1 while other stays at the 1
        // it got from the first.
        EXPECT_EQ(raiser.calls, 1);
        EXPECT_EQ(other.calls, 1);
    }
    EngineListenerLists::install(nullptr);
}

TEST(PlayerBase, ANullFilePlayerNeverBlocksAndIsNeverActive)
{
    NullFilePlayer player;
    const auto start = std::chrono::steady_clock::now();
    player.start(true);
    player.stop(true);
    EXPECT_FALSE(player.isActive(true));
    player.waitUntilStopped();
    // One limit covers start, stop, isActive and waitUntilStopped together, although they are
    // called with true where they take an argument.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(player.outputKind(), PlayerOutputNull);
}

// Counts its calls, so the test can tell which creator made the file manager. The caller owns the
// result.
class CountingCreator : public RecordingDestination::Creator {
public:
    std::unique_ptr<FileManager> create(RecordingInputOptions* options, int) override
    {
        ++calls;
        return std::make_unique<FileManager>(options);
    }
    int calls = 0;
};

TEST(FileManagerFactory, TheFirstRegisteredCreatorWins)
{
    // Static because the registration keeps a bare pointer after the test ends. Since the first
    // one wins, the test also needs that nothing else registered a creator earlier in the process.
    static CountingCreator first;
    static CountingCreator second;
    setFileManagerCreator(&first);
    setFileManagerCreator(&second);
    EXPECT_EQ(fileManagerCreator(), &first);
    const std::unique_ptr<FileManager> fm = createFileManager(nullptr, 0);
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
}

} // namespace SoundAudioFormatTest
