// The drawn bitmaps of the embedded resource trees.
#include <QColor>
#include <QImage>

#include <cstdlib>

#include <gtest/gtest.h>

TEST(ResourcePictures, FrameBarsHaveTheirPixelRows)
{
    const int greys[7] = {96, 62, 62, 62, 62, 62, 6};
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "frameH" : "frameV");
        const QImage image(horizontal ? QStringLiteral(":/res/frameH.bmp") : QStringLiteral(":/res/frameV.bmp"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), horizontal ? QSize(26, 7) : QSize(7, 26));
        for (int across = 0; across < 7; ++across) {
            for (int along = 0; along < 26; ++along) {
                const QRgb pixel = horizontal ? image.pixel(along, across) : image.pixel(across, along);
                ASSERT_EQ(pixel & 0xFFFFFF, qRgb(greys[across], greys[across], greys[across]) & 0xFFFFFF)
                    << "line " << across << " at " << along;
            }
        }
    }
}

TEST(ResourcePictures, KeyboardOctavesHaveTheirSizeAndBlackKeys)
{
    const QRect blackKeysH[5] = {{50, 2, 40, 276}, {145, 2, 40, 276}, {273, 2, 40, 276}, {357, 2, 40, 276}, {440, 2, 40, 276}};
    const QRect blackKeysV[5] = {{2, 51, 276, 41}, {2, 135, 276, 41}, {2, 219, 276, 41}, {2, 347, 276, 41}, {2, 442, 276, 41}};
    for (const char* name : {"horiz_up", "horiz_black_down", "horiz_white_down", "vert_up", "vert_black_down", "vert_white_down"}) {
        SCOPED_TRACE(name);
        const bool horizontal = QByteArray(name).startsWith("horiz");
        const QImage image(QStringLiteral(":/images/%1@2x.png").arg(QLatin1String(name)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), horizontal ? QSize(532, 444) : QSize(444, 532));
        const QRect* keys = horizontal ? blackKeysH : blackKeysV;
        for (int i = 0; i < 5; ++i) {
            // Black keys are dark inside their rectangles; the white key beside each is light.
            const QPoint inside = keys[i].center();
            const QPoint whiteBeside = horizontal ? QPoint(keys[i].left() - 8, 200) : QPoint(200, keys[i].top() - 8);
            if (QByteArray(name).contains("black_down")) {
                EXPECT_GT(qBlue(image.pixel(inside)), 150) << "pressed black key " << i;
            } else {
                EXPECT_LT(qGray(image.pixel(inside)), 60) << "black key " << i;
            }
            EXPECT_GT(qBlue(image.pixel(whiteBeside)), 150) << "white key beside black key " << i;
        }
        for (int white = 0; white < 7; ++white) {
            const QPoint front = horizontal ? QPoint(white * 76 + 38, 360) : QPoint(360, white * 76 + 38);
            EXPECT_GT(qBlue(image.pixel(front)), 150) << "white key " << white;
        }
    }
}

TEST(ResourcePictures, CursorsAndLevelBarsHaveTheirSizes)
{
    const struct
    {
        const char* path;
        QSize size;
    } cases[] = {
        {":/res/WindowsMouseCursor.png", {123, 195}},
        {":/res/qmw-pro-dlg@2x.jpg", {1400, 1000}},
        {":/res/modern_layout@2x.png", {854, 480}},
        {":/res/classic_layout@2x.png", {854, 480}},
        {":/images/transcribecursor32.png", {32, 32}},
        {":/images/ProgressBarBackground.png", {32, 16}},
        {":/images/ProgressBarBlue.png", {32, 16}},
        {":/images/ProgressBarRed.png", {32, 16}},
    };
    for (const auto& c : cases) {
        const QImage image(QString::fromLatin1(c.path));
        ASSERT_FALSE(image.isNull()) << c.path;
        EXPECT_EQ(image.size(), c.size) << c.path;
    }
    // The transcribe cursor's hot spot (0, 0) is drawn; its far corner is transparent.
    const QImage pen(QStringLiteral(":/images/transcribecursor32.png"));
    EXPECT_GT(qAlpha(pen.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pen.pixel(31, 0)), 0);
}

TEST(ResourcePictures, IconStripsHaveTheirTileCountsAndSizes)
{
    const struct
    {
        const char* name;
        int tiles;
        int side;
    } strips[] = {
        {"analysisView", 4, 256},         {"hiresCalibration", 3, 256},  {"hiresEdit", 9, 256},
        {"exportIcons", 5, 256},          {"hiresMainframe", 21, 288},   {"hiresMarkersWide", 6, 256},
        {"hiresMarkerTypeFilter", 3, 256}, {"hiresMenuImages", 10, 256}, {"microphone", 1, 256},
        {"hiresScale", 4, 256},           {"hiresSliders", 16, 256},     {"hiresTransportVowelChart", 10, 256},
        {"hiresTransportVideo", 6, 256},  {"icohd_previewPlayback", 1, 64}, {"swap", 1, 64},
        {"spectrum_outline_no_fill", 1, 64}, {"spectrum_outline_and_monochrome_fill", 1, 64},
        {"spectrum_outline_and_fill", 1, 64},
    };
    for (const auto& strip : strips) {
        SCOPED_TRACE(strip.name);
        const QImage image(QStringLiteral(":/res/%1@2x.png").arg(QLatin1String(strip.name)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(strip.tiles * strip.side, strip.side));
        EXPECT_TRUE(image.hasAlphaChannel());
        // Tiles keep a transparent margin, so a glyph never runs into its neighbour.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    }
    const QImage customColor(QStringLiteral(":/res/custom-color.png"));
    EXPECT_EQ(customColor.size(), QSize(32, 32));
    // A colour wheel: opposite sectors show different, saturated hues.
    const QColor right = customColor.pixelColor(22, 16);
    const QColor left = customColor.pixelColor(10, 16);
    EXPECT_GT(right.hsvSaturationF(), 0.4);
    EXPECT_GT(left.hsvSaturationF(), 0.4);
    EXPECT_GT(std::abs(right.hsvHue() - left.hsvHue()), 90);
}

TEST(ResourcePictures, PageSelectorsComeInNormalAndHighlightedForms)
{
    for (const char* page : {"record_opt", "playback_opt", "analyzer_opt", "analyzer_view", "colorscheme", "scale",
                             "notes", "ambitus", "navigation", "keyboard", "fonts", "advanced_settings"}) {
        SCOPED_TRACE(page);
        const QImage normal(QStringLiteral(":/res/icohd_%1_512@2x.png").arg(QLatin1String(page)));
        const QImage highlighted(QStringLiteral(":/res/icohd_%1_512_h@2x.png").arg(QLatin1String(page)));
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(highlighted.isNull());
        EXPECT_EQ(normal.size(), QSize(256, 256));
        EXPECT_EQ(highlighted.size(), QSize(256, 256));
        EXPECT_NE(normal, highlighted);
    }
}
