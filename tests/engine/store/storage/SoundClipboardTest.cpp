// Sound on the clipboard: the "audio/wav" image with its fixed size, settings text and cookie,
// read back by the paste side; clipboard content that is too short, truncated or hostile is
// refused or read only as far as it goes.
#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/FileSessionCommandTarget.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundClipboard.h"
#include "engine/store/storage/SystemClipboard.h"
#include "../database/DatabaseTestUtil.h"
#include "StorageTestSupport.h"
#include "fakes/FakeDeviceOptions.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>

namespace SoundClipboardTestDetail {

using StorageTest::wide;

std::vector<float> signal(int frames, int channels)
{
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i) * channels + c] = static_cast<float>((c ? -0.25 : 0.5) * std::sin(0.01 * i));
    return v;
}

uint64_t lastEightBytes(const QByteArray& bytes)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[bytes.size() - 8 + i]);
    return v;
}

void putOnClipboard(const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("audio/wav"), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray clipboardBytes()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QStringLiteral("audio/wav")) : QByteArray();
}

class SoundClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(QGuiApplication::clipboard(), nullptr);
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
    }

    std::unique_ptr<FileManager> session(int format, int channels, int frames)
    {
        const QString path = dir.filePath(QStringLiteral("s%1-%2.wav").arg(format).arg(channels));
        if (!StorageTest::writeSoundFile(path, format, channels, 44100, signal(frames, channels)))
            return nullptr;
        auto fm = std::make_unique<FileManager>(&options);
        fm->createTempFolder(wide(dir.filePath(QStringLiteral("tmp/"))));
        if (!fm->openForReading(wide(path), true, nullptr, nullptr, nullptr))
            return nullptr;
        return fm;
    }

    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    FakeDeviceOptions options{44100, BitDepthType::Float32, ChannelFormat::Stereo};
};

// One second of stereo: the image has the size fixed in advance, the cookie in its last eight
// bytes, the sample format of the sound's bit depth, the frames and the settings text; the paste
// side reads all of them back into a file of the session.
TEST_F(SoundClipboardTest, ACopyPutsTheWavImageWithItsCookie)
{
    struct Case {
        int fileFormat;
        int clipboardFormat;
        float tolerance;
        const char* text;
    };
    // Many copied markers: more than the sound-file library gives back from a comment.
    std::string manyMarkers = "<Harmexa><FileMarkers>";
    for (int i = 0; i < 100; ++i)
        manyMarkers += "<Marker color=\"255\" start=\"" + std::to_string(i) + "\" end=\"" + std::to_string(i + 1) +
                       "\">marker " + std::to_string(i) + "</Marker>";
    manyMarkers += "</FileMarkers></Harmexa>";
    const Case cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f, ""},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f, manyMarkers.c_str()},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1e-6f, "<Harmexa><SliderData/></Harmexa>"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1e-4f, "<Harmexa/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 40));
        auto fm = session(c.fileFormat, 2, 50000);
        ASSERT_TRUE(fm);
        uint64_t cookie = 0;
        ASSERT_TRUE(fm->writeSoundClipboard(FrameRange(1000, 45100), &cookie, c.text));
        const QByteArray bytes = clipboardBytes();
        EXPECT_EQ(bytes.size(), 44100 * 2 * 4 + static_cast<int>(std::strlen(c.text)) + 144);
        EXPECT_NE(cookie, 0u);
        EXPECT_EQ(lastEightBytes(bytes), cookie);
        uint64_t read = 0;
        EXPECT_TRUE(readClipboardCookie(read));
        EXPECT_EQ(read, cookie);

        ClipboardSoundFile clip;
        ASSERT_TRUE(clip.open());
        EXPECT_EQ(clip.info().format, c.clipboardFormat);
        EXPECT_EQ(clip.info().frames, 44100);
        EXPECT_EQ(clip.info().channels, 2);
        EXPECT_EQ(clip.info().samplerate, 44100);
        EXPECT_EQ(clip.cookie(), cookie);
        EXPECT_EQ(clip.comment(), c.text);

        const int n = fm->createTempFile();
        ASSERT_TRUE(clip.importInto(fm->sourceFile(n)));
        const std::vector<float> pasted = StorageTest::readSoundFile(QString::fromStdWString(fm->entryFor(n).path));
        const std::vector<float> all = signal(50000, 2);
        const std::vector<float> expected(all.begin() + 2 * 1000, all.begin() + 2 * 45100);
        ASSERT_EQ(pasted.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(pasted[i], expected[i], c.tolerance) << i;
    }
}

// An empty range or an image above the limit leaves the clipboard empty; content of fewer than
// eight bytes is the program's content with cookie 0, but no sound.
TEST_F(SoundClipboardTest, EmptyOversizedAndTinyContent)
{
    auto fm = session(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 1000);
    ASSERT_TRUE(fm);
    uint64_t cookie = 0;
    for (const FrameRange range : {FrameRange(100, 100), FrameRange(0, 27000000)}) {
        putOnClipboard("old");
        EXPECT_FALSE(fm->writeSoundClipboard(range, &cookie, std::string()));
        EXPECT_FALSE(readClipboardCookie(cookie));
    }
    putOnClipboard("1234567");
    EXPECT_TRUE(readClipboardCookie(cookie));
    EXPECT_EQ(cookie, 0u);
    ClipboardSoundFile clip;
    EXPECT_FALSE(clip.open());
}

// Without a system clipboard a copy still hands out a new cookie but reports failure, and there
// is nothing to paste, even while the desktop's clipboard holds sound.
TEST_F(SoundClipboardTest, NothingIsCopiedOrPastedWithoutASystemClipboard)
{
    auto fm = session(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1000);
    ASSERT_TRUE(fm);
    ASSERT_TRUE(fm->writeSoundClipboard(FrameRange(0, 1000), nullptr, std::string()));
    const QByteArray before = clipboardBytes();
    SystemClipboard* installed = systemClipboard();
    ASSERT_NE(installed, nullptr);
    setSystemClipboard(nullptr);
    uint64_t cookie = 0;
    EXPECT_FALSE(fm->writeSoundClipboard(FrameRange(0, 1000), &cookie, std::string()));
    EXPECT_NE(cookie, 0u);
    EXPECT_FALSE(readClipboardCookie(cookie));
    EXPECT_EQ(cookie, 0u);
    ClipboardSoundFile clip;
    EXPECT_FALSE(clip.open());
    setSystemClipboard(installed);
    EXPECT_EQ(clipboardBytes(), before) << "the desktop's clipboard was left alone";
    EXPECT_TRUE(clip.open());
}

// Content cut short anywhere, or not a sound at all, is refused or read only as far as it goes:
// the import ends and says so instead of reading past the end or waiting for frames that never
// come.
TEST_F(SoundClipboardTest, TruncatedOrHostileContentIsNeverReadPastItsEnd)
{
    auto fm = session(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 20000);
    ASSERT_TRUE(fm);
    ASSERT_TRUE(fm->writeSoundClipboard(FrameRange(0, 20000), nullptr, "<Harmexa/>"));
    const QByteArray whole = clipboardBytes();
    int refused = 0;
    int opened = 0;
    for (const qsizetype cut : {qsizetype(4), qsizetype(30), qsizetype(44), qsizetype(45), qsizetype(1001), whole.size() / 2,
                                whole.size() - 200}) {
        SCOPED_TRACE(cut);
        putOnClipboard(whole.left(cut));
        ClipboardSoundFile clip;
        if (!clip.open()) {
            ++refused;
            continue;
        }
        ++opened;
        EXPECT_LE(clip.info().frames, (cut - 44) / 2) << "never more frames than the bytes hold";
        const int n = fm->createTempFile();
        EXPECT_TRUE(clip.importInto(fm->sourceFile(n)));
        EXPECT_EQ(fm->sourceFile(n).frames(), clip.info().frames);
        const std::vector<float> pasted = StorageTest::readSoundFile(QString::fromStdWString(fm->entryFor(n).path));
        const std::vector<float> original = signal(20000, 1);
        ASSERT_LE(pasted.size(), original.size());
        for (size_t i = 0; i < pasted.size(); ++i)
            ASSERT_NEAR(pasted[i], original[i], 1e-4) << "what is there is the copied sound, at " << i;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);

    // A header that claims far more data than follows, and bytes that are no sound.
    QByteArray lying = whole.left(2044);
    const qsizetype data = lying.indexOf("data");
    ASSERT_GT(data, 0);
    for (int i = 0; i < 4; ++i)
        lying[data + 4 + i] = static_cast<char>(0x7F);
    putOnClipboard(lying);
    {
        ClipboardSoundFile clip;
        if (clip.open()) {
            const int n = fm->createTempFile();
            clip.importInto(fm->sourceFile(n));
            EXPECT_LE(fm->sourceFile(n).frames(), 1000);
        }
    }
    putOnClipboard(QByteArray(5000, '\x5A'));
    ClipboardSoundFile garbage;
    EXPECT_FALSE(garbage.open());
    EXPECT_GT(log->count(QStringLiteral("Could not open soundfile from clipboard")), 0);
}

// A session's copy to the clipboard puts the image with the command's cookie; copying again while
// the clipboard still holds that cookie does not write it again.
TEST_F(SoundClipboardTest, ASessionsCopyWritesOnceWhileItsCookieIsOnTheClipboard)
{
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(wide(dir.filePath(QStringLiteral("hxMetaData.db")))));
    AppEngine engine(false, false);
    engine.createImplementation(false, &db);
    FileSession* session = engine.createFileSession(false, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(StorageTest::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, signal(8000, 2)));
    ASSERT_TRUE(session->fileManager()->openForReading(wide(path), true, nullptr, nullptr, nullptr));

    struct Target : FileManagerCommands::FileSessionCommandTarget {
        using FileSessionCommandTarget::FileSessionCommandTarget;
        void showWarning(unsigned) override {}
    } target(*session);
    FileManagerCommands::AudioFileCopyCommand copy(target, 1000, 5000, true);
    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&changes] { ++changes; });
    copy.perform();
    ASSERT_NE(copy.clipboardCookie, 0u);
    const QByteArray bytes = clipboardBytes();
    EXPECT_EQ(lastEightBytes(bytes), copy.clipboardCookie);
    EXPECT_EQ(target.clipboardCookie(), copy.clipboardCookie);
    ClipboardSoundFile clip;
    ASSERT_TRUE(clip.open());
    EXPECT_EQ(clip.info().frames, 4000);
    EXPECT_NE(clip.comment().find("Harmexa"), std::string::npos) << "the copied settings go with the sound";
    const int writes = changes;
    EXPECT_GT(writes, 0);

    copy.perform();
    EXPECT_EQ(changes, writes) << "an unchanged cookie is not written again";
    EXPECT_EQ(clipboardBytes(), bytes);
    QObject::disconnect(counting);
}

} // namespace SoundClipboardTestDetail
