// The sound-font check: size and digest, what is remembered and for which files the remembered
// check stands, nothing hashed when the font is located, and the synthesiser with a missing or
// wrong font.
#include "engine/store/database/DatabaseTestUtil.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/midi/FSMidiOutDevice.h"
#include "engine/audio-io/midi/SoundFontLookup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace SoundFontTestDetail {

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

class SoundFont : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings().remove(QStringLiteral("SoundFont"));
    }
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("SoundFont"));
        SoundFontLookup::locateSoundFont(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    // A file with these bytes in the test's folder, writable by everybody (so never one that only
    // the administrator can change, whoever runs the test).
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0666);
        return path;
    }

    static QVariant remembered(const char* key) { return QSettings().value(QStringLiteral("SoundFont/") + QLatin1String(key)); }

    QTemporaryDir dir;
};

TEST_F(SoundFont, TheRightSizeWithOtherBytesIsRefusedAndNothingIsRemembered)
{
    const QByteArray expected(4096, 'a');
    const QByteArray other(4096, 'b');
    const QString path = file(QStringLiteral("font.sf2"), other);
    const int before = SoundFontLookup::digestCount();
    EXPECT_FALSE(SoundFontLookup::verifySoundFont(path, expected.size(), sha256Hex(expected)));
    EXPECT_EQ(SoundFontLookup::digestCount(), before + 1);
    EXPECT_FALSE(remembered("LastPath").isValid());
    EXPECT_FALSE(remembered("LastFileSize").isValid());
    EXPECT_FALSE(remembered("LastModifiedTime").isValid());
    // Another size is refused without reading the file.
    EXPECT_FALSE(SoundFontLookup::verifySoundFont(path, expected.size() + 1, sha256Hex(other)));
    EXPECT_EQ(SoundFontLookup::digestCount(), before + 1);
    EXPECT_FALSE(SoundFontLookup::verifySoundFont(dir.filePath(QStringLiteral("missing.sf2")), 1, sha256Hex("x")));

    // The expected bytes are accepted and remembered.
    const QString good = file(QStringLiteral("good.sf2"), expected);
    EXPECT_TRUE(SoundFontLookup::verifySoundFont(good, expected.size(), sha256Hex(expected)));
    EXPECT_EQ(remembered("LastPath").toString(), good);
    EXPECT_EQ(remembered("LastFileSize").toLongLong(), expected.size());
    EXPECT_EQ(remembered("LastModifiedTime").toLongLong(), QFileInfo(good).lastModified().toMSecsSinceEpoch());
    EXPECT_EQ(SoundFontLookup::soundFontPath(), good);
    EXPECT_TRUE(SoundFontLookup::soundFontOk());
}

TEST_F(SoundFont, ARememberedCheckStandsOnlyForFilesOnlyTheAdministratorCanChange)
{
    // A file others can write is read every time, even with its size and time remembered: whoever
    // can write it can also set its time.
    const QByteArray bytes(1000, 'z');
    const QString writable = file(QStringLiteral("writable.sf2"), bytes);
    EXPECT_FALSE(SoundFontLookup::onlyAdministratorCanChange(writable));
    const int before = SoundFontLookup::digestCount();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(SoundFontLookup::verifySoundFont(writable, bytes.size(), sha256Hex(bytes)));
    EXPECT_EQ(SoundFontLookup::digestCount(), before + 2);

    // The system's font: checked once, then taken from what was remembered.
    const QString system = QString::fromLatin1(SoundFontLookup::systemFile);
    if (!QFileInfo::exists(system))
        GTEST_SKIP() << "the General MIDI sound font (fluid-soundfont-gm) is not installed";
    ASSERT_TRUE(SoundFontLookup::onlyAdministratorCanChange(system));
    EXPECT_TRUE(SoundFontLookup::verifySoundFont(system));
    const int afterFirst = SoundFontLookup::digestCount();
    EXPECT_EQ(afterFirst, before + 3);
    EXPECT_TRUE(SoundFontLookup::verifySoundFont(system));
    EXPECT_EQ(SoundFontLookup::digestCount(), afterFirst);
    // A remembered check of another path does not stand for this one.
    QSettings().setValue(QStringLiteral("SoundFont/LastPath"), writable);
    EXPECT_TRUE(SoundFontLookup::verifySoundFont(system));
    EXPECT_EQ(SoundFontLookup::digestCount(), afterFirst + 1);
}

TEST_F(SoundFont, LocatingTheFontReadsNoContents)
{
    const int before = SoundFontLookup::digestCount();
    SoundFontLookup::locateSoundFont(dir.path());
    EXPECT_EQ(SoundFontLookup::digestCount(), before);
    EXPECT_FALSE(SoundFontLookup::soundFontOk());
    const QStringList candidates = SoundFontLookup::candidates();
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0], QString::fromLatin1(SoundFontLookup::systemFile));
    EXPECT_EQ(candidates[1], dir.filePath(QStringLiteral("SoundFont/FluidR3_GM.sf2")));
    const bool systemThere = QFileInfo(candidates[0]).size() == SoundFontLookup::expectedSize;
    EXPECT_EQ(SoundFontLookup::soundFontPath(), systemThere ? candidates[0] : candidates[1]);
}

TEST_F(SoundFont, TheSynthesizerStaysClosedWithoutAGoodFont)
{
    dbtest::LogCapture log(dir.filePath(QStringLiteral("test.log")));
    DeviceOptionsManager options;
    const QString missing = dir.filePath(QStringLiteral("SoundFont/FluidR3_GM.sf2"));
    SoundFontLookup::locateSoundFont(QStringList{missing});
    {
        FSMidiOutDevice synth(&options);
        synth.open(1);
        EXPECT_FALSE(synth.isLoading());
        EXPECT_FALSE(synth.isOpen());
        EXPECT_EQ(log.count(QStringLiteral("Cannot open sound font file '%1'. MIDI and piano playback unavailable.").arg(missing)), 1);
    }
    // A file that is there but not the expected one: checked on the worker, then refused.
    const QString wrong = file(QStringLiteral("wrong.sf2"), QByteArray(2048, 'w'));
    SoundFontLookup::locateSoundFont(QStringList{wrong});
    FSMidiOutDevice synth(&options);
    std::vector<bool> finished;
    QObject::connect(&synth, &FSMidiOutDevice::loadFinished, [&](bool ok) { finished.push_back(ok); });
    synth.open(1);
    EXPECT_FALSE(synth.waitUntilLoaded(10000));
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_FALSE(synth.isOpen());
    EXPECT_EQ(log.count(QStringLiteral("Cannot open sound font file %1. MIDI and piano playback unavailable.").arg(wrong)), 1);
    synth.noteOn(0, 60, 100);
    EXPECT_TRUE(synth.soundingNotes().empty());
}

} // namespace SoundFontTestDetail
