// The embedded music font against the staff it is drawn on: at the pixel size the staff drawing
// chooses for a staff space, each glyph's ink lies where its reference line puts it.
#include "views/MusicFont.h"
#include "views/ViewDump.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int StaffSpace = 20;  // two staff steps of 10 pixels
constexpr int Baseline = 120;

// The staff drawing's pixel size for a glyph size base of one staff space.
int pixelSizeFor(int space)
{
    return int(int(space * 8.428571428571429 + 0.5) / 2.22);
}

// Top and bottom row of the ink of a text drawn with its baseline at Baseline.
std::pair<int, int> inkRows(const QFont& font, const QString& text)
{
    QImage image(300, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(40, Baseline), text);
    painter.end();
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

TEST(MusicFontTest, RegistersTheFamilyAndItsGlyphs)
{
    ASSERT_TRUE(registerMusicFont());
    EXPECT_TRUE(QFontDatabase::families().contains(musicFontFamily()));
    QFont font(musicFontFamily());
    font.setPixelSize(pixelSizeFor(StaffSpace));
    const QFontMetrics metrics(font);
    for (QChar c : {QChar('&'), QChar('?'), QChar(0xDF), QChar('#'), QChar('b'), QChar(0xC3), QChar(0xD7), QChar('.')})
        EXPECT_TRUE(metrics.inFontUcs4(c.unicode())) << int(c.unicode());
}

TEST(MusicFontTest, GlyphsSitOnTheirStaffLines)
{
    ASSERT_TRUE(registerMusicFont());
    QFont font(musicFontFamily());
    font.setPixelSize(pixelSizeFor(StaffSpace));
    struct Case
    {
        QString text;
        double top, bottom;  // staff spaces above (negative) and below the baseline
    };
    const Case cases[] = {
        {QString(QChar(0xDF)), -0.5, 0.5},  // note head: one staff space, centred
        {QStringLiteral("&"), -4.35, 2.6},   // G clef round the G line
        {QStringLiteral("?"), -1.03, 2.17},  // F clef: its dots either side of the F line
        {QStringLiteral("#"), -1.65, 1.65},  // sharp centred on its note
    };
    for (const Case& c : cases) {
        const auto [top, bottom] = inkRows(font, c.text);
        ASSERT_GE(top, 0) << c.text.toStdString();
        EXPECT_NEAR(top, Baseline + c.top * StaffSpace, 2.0) << c.text.toStdString();
        EXPECT_NEAR(bottom, Baseline + c.bottom * StaffSpace, 2.0) << c.text.toStdString();
    }

    // A grand staff for a person to look at: two staves, both clefs, a head on every line.
    QImage staff(400, 260, QImage::Format_RGB32);
    staff.fill(Qt::white);
    QPainter painter(&staff);
    painter.setPen(Qt::black);
    auto lineY = [](int step) { return 240 - (step - 16) * (StaffSpace / 2); };
    for (int step : {18, 20, 22, 24, 26, 30, 32, 34, 36, 38})
        painter.drawLine(10, lineY(step), 390, lineY(step));
    painter.setFont(font);
    painter.drawText(QPoint(14, lineY(24)), QStringLiteral("?"));
    painter.drawText(QPoint(14, lineY(32)), QStringLiteral("&"));
    for (int step = 18; step <= 38; ++step)
        painter.drawText(QPoint(90 + (step - 18) * 14, lineY(step)), QString(QChar(0xDF)));
    painter.drawText(QPoint(60, lineY(34)), QStringLiteral("#") + QChar(0xDF));
    painter.end();
    dumpViewImage(staff, "music-font-staff");
}

} // namespace
