// Description texts of the open sound file.
#include "engine/store/storage/FileManager.h"
#include "StorageTestSupport.h"
#include "fakes/FakeDeviceOptions.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/StringTable.h"
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdarg>

namespace FileInfoTextTest {

using StorageTest::wide;

// The program's texts, plus one template with every field of the description.
class DescriptionStrings : public StringTableQt
{
public:
    // Only this id gets the template below; every other id falls through to StringTableQt, so unit
    // and format words are the real ones.
    static constexpr unsigned DescriptionId = 9999;
    void vformat(unsigned id, std::wstring& out, va_list args) override
    {
        // The eight fields are consumed in argument order: folder, name, sample rate, bits,
        // channels, duration, frame count, size. Only the sample rate is read as an int; the frame
        // count must arrive as a wide string, since a mismatch with the template is undefined
        // behaviour.
        if (id == DescriptionId)
            out = vformatWide(L"%s|%s|%i|%s|%s|%s|%s|%s", args);
        else
            StringTableQt::vformat(id, out, args);
    }
    using StringTableQt::vformat;
};

// Takes only the sample subtype in format, as the WAV container is added here. The rate is fixed
// at 44100, which the expected durations rely on.
bool writeWav(const QString& path, int frames, int format, int channels)
{
    // One value per channel and frame, widened before multiplying so that the product is not
    // computed in int.
    std::vector<float> samples(size_t(frames) * size_t(channels), 0.25f);
    return StorageTest::writeSoundFile(path, SF_FORMAT_WAV | format, channels, 44100, samples);
}

TEST(FileInfoText, DescribesTheOpenFile)
{
    DescriptionStrings strings;
    // Declared before the file managers, so it is destroyed after them and the folder outlives
    // their use of the files in it.
    QTemporaryDir dir;
    FakeDeviceOptions options;
    FrameNumberFormatter seconds(10.0, true, true);

    FileManager empty(&options);
    // Starts with other text to prove that the call fills it in even when it returns false.
    std::wstring text = L"unchanged";
    EXPECT_FALSE(empty.formatFileInfo(DescriptionStrings::DescriptionId, text, seconds, strings, L"Recording"));
    EXPECT_EQ(text, L"File is empty.");

    const QString path = dir.path() + "/one.wav";
    // 88200 + 22050 = 110250 frames, which is 2.5 seconds at 44100 and 220500 bytes at two bytes a
    // frame.
    ASSERT_TRUE(writeWav(path, 44100 * 2 + 22050, SF_FORMAT_PCM_16, 1));
    FileManager fm(&options);
    ASSERT_TRUE(fm.openForReading(wide(path), true, nullptr, nullptr, nullptr));
    // Only size starts with text; the exact match below shows that it is replaced, not appended
    // to.
    std::wstring folder, name, bits, channels, duration, size = L"keep";
    ASSERT_TRUE(fm.fileInfoTexts(seconds, strings, L"Recording", folder, name, bits, channels, duration, size));
    EXPECT_EQ(folder, QDir::toNativeSeparators(dir.path()).toStdWString() + L"\\");
    EXPECT_EQ(name, L"one.wav");
    EXPECT_EQ(bits, L"16 Bit");
    EXPECT_EQ(channels, L"Mono");
    EXPECT_EQ(duration, L" 2.5 Seconds");
    EXPECT_EQ(size, L"215.4 kB");  // 44 header bytes and 220500 data bytes: 215.375 kB

    // The same 2.5 seconds now read as minutes: the unit follows the length given to the
    // formatter, not the file's own duration.
    FrameNumberFormatter minutes(600.0, true, true);
    ASSERT_TRUE(fm.formatFileInfo(DescriptionStrings::DescriptionId, text, minutes, strings, L"Recording"));
    EXPECT_EQ(text, folder + L"|one.wav|44100|16 Bit|Mono|0:02.5 Minutes|110250|215.4 kB");
}

TEST(FileInfoText, SizesAndFormatsOfOtherFiles)
{
    DescriptionStrings strings;
    QTemporaryDir dir;
    FakeDeviceOptions options;
    FrameNumberFormatter hours(7200.0, false, true);
    const QString path = dir.path() + "/tiny.wav";
    // 10 frames of 2 channels at 3 bytes make the 60 data bytes; they last about 0.0002 seconds,
    // so the duration shows as zero.
    ASSERT_TRUE(writeWav(path, 10, SF_FORMAT_PCM_24, 2));
    FileManager fm(&options);
    ASSERT_TRUE(fm.openForReading(wide(path), true, nullptr, nullptr, nullptr));
    std::wstring folder, name, bits, channels, duration, size;
    ASSERT_TRUE(fm.fileInfoTexts(hours, strings, L"Recording", folder, name, bits, channels, duration, size));
    EXPECT_EQ(bits, L"24 Bit");
    EXPECT_EQ(channels, L"Stereo");
    EXPECT_EQ(duration, L"0:00:00.0 Hours");
    EXPECT_EQ(size, L"104.0 Bytes");  // 44 header bytes and 60 data bytes, below 1024: no division
}

// The unit follows the whole count; the figure keeps its fraction.
TEST(FileInfoText, SizeKeepsItsFractionInTheChosenUnit)
{
    struct SizeCase
    {
        int frames;  // 16-bit mono: 44 header bytes and two bytes a frame
        const wchar_t* size;
    };
    // The first two cases sit on either side of the 1024 limit. The last two would show 1.0 if the
    // division dropped its remainder.
    const SizeCase cases[] = {
        {489, L"1022.0 Bytes"},  // 1022 bytes
        {490, L"1.0 kB"},        // 1024 bytes
        {1000, L"2.0 kB"},       // 2044 bytes: 1.996 kB
        {960000, L"1.8 MB"},     // 1,920,044 bytes: 1.831 MB
    };
    DescriptionStrings strings;
    QTemporaryDir dir;
    FakeDeviceOptions options;
    FrameNumberFormatter seconds(10.0, true, true);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.frames);
        const QString path = dir.path() + QStringLiteral("/size%1.wav").arg(c.frames);
        ASSERT_TRUE(writeWav(path, c.frames, SF_FORMAT_PCM_16, 1));
        // A new manager for each case, so no state carries over from the previous file.
        FileManager fm(&options);
        ASSERT_TRUE(fm.openForReading(wide(path), true, nullptr, nullptr, nullptr));
        std::wstring folder, name, bits, channels, duration, size;
        ASSERT_TRUE(fm.fileInfoTexts(seconds, strings, L"Recording", folder, name, bits, channels, duration, size));
        EXPECT_EQ(size, c.size);
    }
}

} // namespace FileInfoTextTest
