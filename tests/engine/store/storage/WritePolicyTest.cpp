// Raw recorded bytes of every input format through the write policies: the stored channel
// count and sample type, the floats given to the live views, and the samples on disk.
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/FileManagerPolicy.h"
#include "StorageTestSupport.h"
#include "fakes/FakeDeviceOptions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <variant>

namespace SoundWritePolicyTest {

struct RawInputCase {
    const char* name;
    BitDepthType depth;
    ChannelFormat format;
    bool toneGenerator;
    std::vector<short> rawShorts;   // 16-bit input
    std::vector<float> rawFloats;   // 24-bit and float input (captured as float)
    int storedChannels;
    int storedSubtype;
    std::vector<float> viewValues;  // rawToFloat, one per frame
    std::vector<float> storedValues; // the record file read back as floats
    float storedTolerance;
};

const float k16 = 1.0f / 32768.0f; // libsndfile reads 16-bit as s / 32768

std::vector<RawInputCase> rawInputCases()
{
    return {
        {"Mono16", BitDepthType::Int16, ChannelFormat::Mono, false, {32767, -32768, 0, 16384}, {}, 1, SF_FORMAT_PCM_16,
         {1.0f, static_cast<float>(-32768.0 / 32767.0), 0.0f, static_cast<float>(16384.0 / 32767.0)},
         {32767 * k16, -1.0f, 0.0f, 0.5f}, 0.0f},
        {"Stereo16", BitDepthType::Int16, ChannelFormat::Stereo, false, {32767, 32767, 1, 2, -1, -2}, {}, 2, SF_FORMAT_PCM_16,
         {1.0f, static_cast<float>(3.0 / 65534.0), static_cast<float>(-3.0 / 65534.0)},
         {32767 * k16, 32767 * k16, 1 * k16, 2 * k16, -1 * k16, -2 * k16}, 0.0f},
        {"Left16", BitDepthType::Int16, ChannelFormat::StereoLeft, false, {1, 2, 3, 4}, {}, 1, SF_FORMAT_PCM_16,
         {static_cast<float>(1.0 / 32767.0), static_cast<float>(3.0 / 32767.0)}, {1 * k16, 3 * k16}, 0.0f},
        {"Right16", BitDepthType::Int16, ChannelFormat::StereoRight, false, {1, 2, 3, 4}, {}, 1, SF_FORMAT_PCM_16,
         {static_cast<float>(2.0 / 32767.0), static_cast<float>(4.0 / 32767.0)}, {2 * k16, 4 * k16}, 0.0f},
        // Both channels are stored, but the views and the level get the sound channel alone: the
        // EGG beside it is not mixed in.
        {"EggRight16", BitDepthType::Int16, ChannelFormat::AudioLeftEggRight, false, {100, -200, 300, 400}, {}, 2,
         SF_FORMAT_PCM_16, {static_cast<float>(100.0 / 32767.0), static_cast<float>(300.0 / 32767.0)},
         {100 * k16, -200 * k16, 300 * k16, 400 * k16}, 0.0f},
        {"EggLeftFloat", BitDepthType::Float32, ChannelFormat::AudioRightEggLeft, false, {}, {0.5f, 0.25f, -1.0f, 0.75f}, 2,
         SF_FORMAT_FLOAT, {0.25f, 0.75f}, {0.5f, 0.25f, -1.0f, 0.75f}, 0.0f},
        {"MonoFloat", BitDepthType::Float32, ChannelFormat::Mono, false, {}, {0.5f, -0.25f, 1.5f}, 1, SF_FORMAT_FLOAT,
         {0.5f, -0.25f, 1.5f}, {0.5f, -0.25f, 1.5f}, 0.0f},
        {"StereoFloat", BitDepthType::Float32, ChannelFormat::Stereo, false, {}, {0.5f, 0.25f, -1.0f, 0.0f}, 2, SF_FORMAT_FLOAT,
         {0.375f, -0.5f}, {0.5f, 0.25f, -1.0f, 0.0f}, 0.0f},
        {"LeftFloat", BitDepthType::Float32, ChannelFormat::StereoLeft, false, {}, {0.5f, 0.25f, -1.0f, 0.75f}, 1, SF_FORMAT_FLOAT,
         {0.5f, -1.0f}, {0.5f, -1.0f}, 0.0f},
        {"RightFloat", BitDepthType::Float32, ChannelFormat::StereoRight, false, {}, {0.5f, 0.25f, -1.0f, 0.75f}, 1,
         SF_FORMAT_FLOAT, {0.25f, 0.75f}, {0.25f, 0.75f}, 0.0f},
        // 24-bit input arrives as float and is stored as 24-bit PCM by the library.
        {"Left24", BitDepthType::Int24, ChannelFormat::StereoLeft, false, {}, {0.5f, -0.5f, -0.25f, 0.0f}, 1, SF_FORMAT_PCM_24,
         {0.5f, -0.25f}, {0.5f, -0.25f}, 1.0f / 8388608.0f},
        // The tone generator always delivers float; with a 16-bit setting the file is 16-bit PCM,
        // and out-of-range samples are clipped.
        {"ToneGenerator16", BitDepthType::Int16, ChannelFormat::Mono, true, {}, {0.5f, 2.0f, -2.0f}, 1, SF_FORMAT_PCM_16,
         {0.5f, 2.0f, -2.0f}, {0.5f, 32767 * k16, -1.0f}, k16},
    };
}

void PrintTo(const RawInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class WritePolicyTable : public ::testing::TestWithParam<RawInputCase> {};

TEST_P(WritePolicyTable, StoresChannelsSampleTypeAndViewValues)
{
    const RawInputCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeDeviceOptions options(48000, c.depth, c.format, c.toneGenerator);
    FileManager fm(&options);
    fm.createTempFolder(StorageTest::wide(dir.path() + "/kelmar-qmwp-Temp/"));
    // As the session does before a take: the input's layout says which channel is analysed.
    fm.setChannelFormat(c.format);
    ASSERT_TRUE(fm.ensureRecordFile());

    const void* raw = c.rawShorts.empty() ? static_cast<const void*>(c.rawFloats.data()) : c.rawShorts.data();
    const int bytes = c.rawShorts.empty() ? static_cast<int>(c.rawFloats.size() * sizeof(float))
                                          : static_cast<int>(c.rawShorts.size() * sizeof(short));
    const int frames = fm.rawFrameCount(bytes);
    ASSERT_EQ(frames, static_cast<int>(c.viewValues.size()));
    EXPECT_EQ(fm.channelCount(), c.storedChannels);
    EXPECT_EQ(fm.writePolicy()->storedChannelCount(), c.storedChannels);

    AppendInfo info;
    ASSERT_TRUE(fm.appendRecordedBytes(raw, bytes, &info, true));
    EXPECT_EQ(info.framesWritten, frames);
    EXPECT_EQ(info.endFrame, frames);

    std::vector<float> view(frames);
    fm.rawToFloat(raw, bytes, view.data(), frames);
    for (int i = 0; i < frames; ++i)
        EXPECT_FLOAT_EQ(view[i], c.viewValues[i]) << "frame " << i;

    SF_INFO stored{};
    const std::vector<float> onDisk = StorageTest::readSoundFile(QString::fromStdWString(fm.recordEntry().path), &stored);
    EXPECT_EQ(stored.channels, c.storedChannels);
    EXPECT_EQ(stored.format & SF_FORMAT_SUBMASK, c.storedSubtype);
    EXPECT_EQ(stored.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(stored.samplerate, 48000);
    ASSERT_EQ(onDisk.size(), c.storedValues.size());
    for (size_t i = 0; i < onDisk.size(); ++i)
        EXPECT_NEAR(onDisk[i], c.storedValues[i], c.storedTolerance) << "sample " << i;

    // Reading back through the edit list gives the stored samples as floats.
    std::vector<float> interleaved(static_cast<size_t>(frames) * c.storedChannels);
    fm.readFrames(interleaved.data(), 0, frames, false, false);
    for (size_t i = 0; i < interleaved.size(); ++i)
        EXPECT_NEAR(interleaved[i], c.storedValues[i], c.storedTolerance) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(RawInputs, WritePolicyTable, ::testing::ValuesIn(rawInputCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WritePolicy, RawFrameCountDropsAnIncompleteFrame)
{
    FakeDeviceOptions options(44100, BitDepthType::Float32, ChannelFormat::Stereo);
    FileManager fm(&options);
    fm.selectWritePolicy();
    EXPECT_EQ(fm.rawFrameCount(8 * 3 + 5), 3);
    EXPECT_EQ(fm.fileBytesForFrames(3), 3 * 2 * 4);
}

// Reads through a list average two 16-bit channels rounding half away from zero; a 16-bit
// policy gives nothing as floats and a float policy nothing as shorts.
TEST(WritePolicy, AveragedShortReadsRoundAwayFromZero)
{
    QTemporaryDir dir;
    FakeDeviceOptions options(44100, BitDepthType::Int16, ChannelFormat::Stereo);
    FileManager fm(&options);
    fm.createTempFolder(StorageTest::wide(dir.path() + "/t/"));
    ASSERT_TRUE(fm.ensureRecordFile());
    const short raw[] = {1, 2, -1, -2, 32767, 32767};
    ASSERT_TRUE(fm.appendRecordedBytes(raw, sizeof raw, nullptr, true));

    ScratchBuffer scratch;
    short averaged[3] = {};
    fm.writePolicy()->readShort(averaged, 0, 3, true, scratch, nullptr);
    EXPECT_EQ(averaged[0], 2);
    EXPECT_EQ(averaged[1], -2);
    EXPECT_EQ(averaged[2], 32767);

    float untouched[3] = {7.0f, 7.0f, 7.0f};
    fm.writePolicy()->readFloat(untouched, 0, 3, true, scratch, nullptr);
    EXPECT_EQ(untouched[0], 7.0f);
}

// readFrames with one value per frame: the analysed channel of the channel format, the other
// (EGG) channel on request, the mean of both for plain stereo.
TEST(WritePolicy, OneValuePerFrameFollowsTheChannelFormat)
{
    QTemporaryDir dir;
    FakeDeviceOptions options(44100, BitDepthType::Float32, ChannelFormat::Stereo);
    FileManager fm(&options);
    fm.createTempFolder(StorageTest::wide(dir.path() + "/t/"));
    ASSERT_TRUE(fm.ensureRecordFile());
    const float raw[] = {0.5f, 0.25f, -0.5f, 1.0f};
    ASSERT_TRUE(fm.appendRecordedBytes(raw, sizeof raw, nullptr, true));

    float v[2];
    fm.readFrames(v, 0, 2, true, false);
    EXPECT_FLOAT_EQ(v[0], 0.375f);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    fm.setChannelFormat(ChannelFormat::StereoLeft);
    fm.readFrames(v, 0, 2, true, false);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], -0.5f);
    fm.readFrames(v, 0, 2, true, true);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
}

} // namespace SoundWritePolicyTest
