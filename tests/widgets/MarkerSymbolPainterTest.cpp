// Marker symbols: each kind's shape in the marker's colour, nothing for the other kinds.
#include "widgets/MarkerSymbolPainter.h"

#include "engine/store/database/FileMarker.h"
#include "foundation/ScreenScale.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <optional>

namespace MarkerSymbolPainterTestDetail {

// Keeps the screen scale at 1.
class ScaleOne : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{}); });
        ScreenScale::instance().update();
    }
    void TearDown() override { ScreenScale::setMetricsSource({}); }
};

} // namespace MarkerSymbolPainterTestDetail

using FileMarkerSymbolTest = MarkerSymbolPainterTestDetail::ScaleOne;

TEST_F(FileMarkerSymbolTest, SymbolsAreDrawnInTheMarkerColourWithTheirShape)
{
    struct Case
    {
        int kind;
        QPoint inside;
        QPoint outside;
    };
    // Rectangle (x, y+6)..(x+14, y+14); circle of radius 6 around (x+6.9, y+10); triangle with its
    // top edge at y+4 and its tip at (x+6.9, y+16).
    const Case cases[] = {
        {MarkerKindRange, QPoint(10, 10), QPoint(10, 2)},
        {MarkerKindTake, QPoint(7, 8), QPoint(1, 3)},
        {MarkerKindPoint, QPoint(7, 4), QPoint(1, 12)},
    };
    const std::uint32_t rgb = 0x2060C0;  // red 0xC0, green 0x60, blue 0x20
    for (const Case& c : cases) {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintMarkerSymbol(rgb, c.kind, false, painter, 0, 0);
        }
        EXPECT_EQ(image.pixelColor(c.inside), QColor(0xC0, 0x60, 0x20)) << c.kind;
        EXPECT_EQ(image.pixelColor(c.outside), QColor(Qt::white)) << c.kind;
    }
    QImage blank(24, 24, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    {
        QPainter painter(&blank);
        paintMarkerSymbol(rgb, MarkerKindDescription, false, painter, 0, 0);
    }
    EXPECT_EQ(blank.pixelColor(10, 10), QColor(Qt::white));
}
