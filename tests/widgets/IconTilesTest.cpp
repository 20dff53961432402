#include "widgets/IconTiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <utility>
#include <QtGlobal>

namespace IconTilesTestDetail {

int g_warnings = 0;
QtMessageHandler g_previousHandler = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("Unable to load icon tile:")))
        ++g_warnings;
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}


TEST(IconTiles, StripsHaveTheirTileCountAndSize)
{
    struct Case
    {
        int id;
        int tiles;
        int side;
    };
    const Case cases[] = {{0, 4, 256}, {4, 21, 288}, {5, 6, 256}, {8, 1, 256}, {10, 16, 256}, {13, 10, 256}};
    for (const Case& c : cases) {
        const IconStrip& strip = iconStrip(c.id);
        EXPECT_EQ(iconTileCount(strip), c.tiles) << "strip " << c.id;
        EXPECT_EQ(iconTileSize(strip), QSize(c.side, c.side)) << "strip " << c.id;
    }
}

TEST(IconTiles, LastTileExistsAndThePastTheEndTileIsEmpty)
{
    const IconStrip& mainframe = iconStrip(4);
    const QIcon last = iconTile(mainframe, 20);
    ASSERT_FALSE(last.isNull());
    EXPECT_EQ(last.pixmap(288, 288).size(), QSize(288, 288));
    EXPECT_TRUE(iconTile(mainframe, 21).isNull());
    const IconStrip& microphone = iconStrip(8);
    EXPECT_FALSE(iconTile(microphone, 0).isNull());
    EXPECT_TRUE(iconTile(microphone, 1).isNull());
}

TEST(IconTiles, TileIsCutFromItsColumnsOfTheStrip)
{
    const IconStrip& strip = iconStrip(5);
    const int h = strip.pixmap.height();
    const QImage whole = strip.pixmap.toImage();
    const QImage tile = iconTile(strip, 2).pixmap(h, h).toImage().convertToFormat(whole.format());
    ASSERT_EQ(tile.size(), QSize(h, h));
    EXPECT_EQ(tile, whole.copy(2 * h, 0, h, h));
}

TEST(IconTiles, NegativeIndexIsEmptyAndNotCached)
{
    const IconStrip& strip = iconStrip(2);
    const std::size_t before = IconTilesDetail::tileCacheSize();
    EXPECT_TRUE(iconTile(strip, -1).isNull());
    EXPECT_EQ(IconTilesDetail::tileCacheSize(), before);
    // A tile outside the strip is not cached either; a real one is, once.
    EXPECT_TRUE(iconTile(strip, 9).isNull());
    EXPECT_EQ(IconTilesDetail::tileCacheSize(), before);
    // Only this test asks for tile 1 of strip 9: it is cut and cached once.
    const IconStrip& scale = iconStrip(9);
    EXPECT_FALSE(iconTile(scale, 1).isNull());
    EXPECT_EQ(IconTilesDetail::tileCacheSize(), before + 1);
    EXPECT_FALSE(iconTile(scale, 1).isNull());
    EXPECT_EQ(IconTilesDetail::tileCacheSize(), before + 1);
}

TEST(IconTiles, UnknownIdsGiveOneEmptyStrip)
{
    for (int id : {14, -1}) {
        const IconStrip& a = iconStrip(id);
        EXPECT_EQ(&a, &iconStrip(id));
        EXPECT_EQ(iconTileCount(a), 0);
        EXPECT_FALSE(iconTileSize(a).isValid());
    }
}

TEST(IconTiles, SameImageUnderTwoIdsIsTwoStripsWithSeparateTiles)
{
    const IconStrip& a = iconStrip(11);
    const IconStrip& b = iconStrip(13);
    EXPECT_NE(&a, &b);
    const QIcon fromA = iconTile(a, 7);
    const QIcon fromB = iconTile(b, 7);
    EXPECT_FALSE(fromA.isNull());
    EXPECT_FALSE(fromB.isNull());
    EXPECT_NE(fromA.cacheKey(), fromB.cacheKey());
    EXPECT_EQ(iconTile(a, 7).cacheKey(), fromA.cacheKey());
}

TEST(IconTiles, MissingImageWarnsOnce)
{
    g_warnings = 0;
    g_previousHandler = qInstallMessageHandler(countingHandler);
    const IconStrip* first = nullptr;
    for (int i = 0; i < 3; ++i) {
        const IconStrip& strip = IconTilesDetail::cachedStrip(1000, QStringLiteral(":/res/noSuchStrip@2x.png"), 0);
        if (!first)
            first = &strip;
        EXPECT_EQ(&strip, first);
        EXPECT_EQ(iconTileCount(strip), 0);
        EXPECT_TRUE(iconTile(strip, 0).isNull());
    }
    qInstallMessageHandler(g_previousHandler);
    EXPECT_EQ(g_warnings, 1);
}

TEST(IconTiles, LazyTileDecodesOnlyWhenDrawnAndDrawsAsTheTile)
{
    // Strip 12 is asked for by no other test of this program.
    ASSERT_FALSE(IconTilesDetail::stripDecoded(12));
    const QIcon lazy = lazyIconTile(12, 3);
    const QIcon pastTheEnd = lazyIconTile(12, 6);
    EXPECT_FALSE(lazy.isNull());
    EXPECT_TRUE(pastTheEnd.isNull());
    EXPECT_TRUE(lazyIconTile(12, -1).isNull());
    const std::pair<QSize, QSize> sizes[] = {
        {QSize(24, 24), QSize(24, 24)}, {QSize(32, 20), QSize(20, 20)}, {QSize(512, 512), QSize(256, 256)}};
    for (const auto& [asked, expected] : sizes)
        EXPECT_EQ(lazy.actualSize(asked), expected) << asked.width() << "x" << asked.height();
    EXPECT_EQ(lazy.availableSizes(), QList<QSize>{QSize(256, 256)});
    EXPECT_FALSE(IconTilesDetail::stripDecoded(12));

    // Drawn at a size, the tile is cut from a strip that goes at the event loop's next turn.
    IconTilesDetail::forgetDrawnTiles();
    QCoreApplication::processEvents();
    ASSERT_EQ(IconTilesDetail::passingStripCount(), 0u);
    QFile::remove(IconTilesDetail::storedTilePath(12, 3, QSize(32, 32), 0));
    const QImage drawn = lazy.pixmap(QSize(32, 32)).toImage();
    EXPECT_FALSE(IconTilesDetail::stripDecoded(12));
    EXPECT_EQ(IconTilesDetail::passingStripCount(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(IconTilesDetail::passingStripCount(), 0u);

    const QIcon eager = iconTile(iconStrip(12), 3);
    EXPECT_EQ(drawn, eager.pixmap(QSize(32, 32)).toImage());
    for (const auto& size : sizes)
        EXPECT_EQ(lazy.actualSize(size.first), eager.actualSize(size.first));
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
        EXPECT_EQ(lazy.pixmap(QSize(32, 32), mode).toImage(), eager.pixmap(QSize(32, 32), mode).toImage()) << mode;
}

// A tile drawn once is stored; a later run draws it from the store without decoding its strip.
// Strips 3 and 7 are asked for by no other test of this program.
TEST(IconTiles, ATileDrawnOnceIsDrawnFromTheStoreByALaterRunWithoutDecodingItsStrip)
{
    const QSize size(20, 20);
    const QString first = IconTilesDetail::storedTilePath(3, 2, size, 0);
    const QString planted = IconTilesDetail::storedTilePath(7, 1, size, 0);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(planted.isEmpty());
    QFile::remove(first);
    QFile::remove(planted);
    const QImage drawn = lazyIconTile(3, 2).pixmap(size).toImage();
    ASSERT_FALSE(drawn.isNull());
    ASSERT_TRUE(QFileInfo::exists(first));

    IconTilesDetail::forgetDrawnTiles();
    EXPECT_EQ(lazyIconTile(3, 2).pixmap(size).toImage(), drawn) << "the stored tile draws as the tile";
    // Strip 7's tile gets strip 3's stored pixels: what it draws comes from the store alone.
    ASSERT_TRUE(QFile::copy(first, planted));
    ASSERT_FALSE(IconTilesDetail::stripDecoded(7));
    const QIcon later = lazyIconTile(7, 1);
    EXPECT_EQ(later.pixmap(size).toImage(), drawn);
    const QImage disabled = later.pixmap(size, QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.size(), size);
    EXPECT_NE(disabled, drawn) << "the disabled tile is made from the stored one";
    EXPECT_FALSE(IconTilesDetail::stripDecoded(7));
}

// A stored file that is cut short or is no tile is drawn from the strip and written anew.
TEST(IconTiles, AnUnreadableStoredTileIsDrawnFromTheStripAndStoredAgain)
{
    const QSize size(18, 18);
    const QByteArray broken[] = {QByteArray("QDTILE1\n", 8), QByteArray(8 + 16 + 18 * 18 * 4, 'x')};
    for (const QByteArray& contents : broken) {
        const QString path = IconTilesDetail::storedTilePath(1, 0, size, 0);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        IconTilesDetail::forgetDrawnTiles();
        const QImage expected = iconTile(iconStrip(1), 0).pixmap(size).toImage();
        EXPECT_EQ(lazyIconTile(1, 0).pixmap(size).toImage(), expected) << contents.size();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_NE(written.readAll(), contents) << "the file is written anew";
        // Written beside its place and renamed into it: nothing of the writing is left behind.
        const QFileInfo tile(path);
        const QStringList beside = tile.dir().entryList({tile.fileName() + QStringLiteral(".*")}, QDir::Files);
        EXPECT_TRUE(beside.isEmpty()) << beside.join(QLatin1Char(' ')).toStdString();
        IconTilesDetail::forgetDrawnTiles();
        EXPECT_EQ(lazyIconTile(1, 0).pixmap(size).toImage(), expected) << contents.size();
    }
}

// A start without stored tiles decodes the strips of its lazy tiles on a worker as they are made,
// until its first picture, and the tiles drawn take them; a start with stored tiles decodes
// nothing ahead.
TEST(IconTilesDeathTest, AFirstStartDecodesItsStripsAheadForItsTilesAndALaterStartDoesNot)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    // The tests keep their cache under the home folder (test mode of the standard paths).
    const auto inCache = [&cache] { qputenv("HOME", QFile::encodeName(cache.path())); };
    EXPECT_EXIT(
        {
            inCache();
            const QIcon lazy = lazyIconTile(12, 3);
            lazyIconTile(12, 4);
            bool ok = IconTilesDetail::stripsDecodedAhead() == 1;
            const QImage drawn = lazy.pixmap(QSize(32, 32)).toImage();
            ok = ok && IconTilesDetail::stripsDecodedAhead() == 0 && IconTilesDetail::passingStripCount() == 1;
            ok = ok && !IconTilesDetail::stripDecoded(12);
            ok = ok && drawn == iconTile(iconStrip(12), 3).pixmap(QSize(32, 32)).toImage();
            lazyIconTile(5, 0);
            ok = ok && IconTilesDetail::stripsDecodedAhead() == 1;
            IconTilesDetail::dropStripsDecodedAhead();
            ok = ok && IconTilesDetail::stripsDecodedAhead() == 0;
            // Past the first picture a lazy tile made decodes its strip only when drawn.
            const QIcon later = lazyIconTile(5, 0);
            ok = ok && IconTilesDetail::stripsDecodedAhead() == 0 && !later.pixmap(QSize(16, 16)).isNull();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            inCache();
            const QString stored = IconTilesDetail::storedTilePath(1, 0, QSize(18, 18), 0);
            QDir().mkpath(QFileInfo(stored).path());
            QFile file(stored);
            const bool planted = file.open(QIODevice::WriteOnly) && file.write("QDTILE1\n") == 8;
            file.close();
            lazyIconTile(12, 3);
            std::exit(planted && IconTilesDetail::stripsDecodedAhead() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace IconTilesTestDetail
