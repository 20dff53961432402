#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "views/FillerPanel.h"

#include <gtest/gtest.h>

#include <QImage>

#include <set>

TEST(FillerPanelTest, ClearedWithoutAPictureCoveredWithOne)
{
    FillerPanel panel(nullptr, nullptr, 3);
    EXPECT_EQ(panel.objectName(), QStringLiteral("FillerPanel"));
    panel.setGeometry(QRect(0, 0, 40, 20));
    uint32_t colour = 0;
    EXPECT_TRUE(panel.backgroundColor(colour));
    EXPECT_EQ(colour, ColorTable::color(68));
    EXPECT_FALSE(panel.usesBitmap());
    EXPECT_FALSE(panel.paintBitmap()) << "nothing to paint without a picture";

    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    picture.setPixelColor(3, 1, Qt::red);
    panel.setImage(picture);
    EXPECT_FALSE(panel.backgroundColor(colour));
    EXPECT_TRUE(panel.usesBitmap());
    EXPECT_TRUE(panel.paintBitmap());
    EXPECT_EQ(panel.image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(panel.image.pixelColor(39, 19), QColor(Qt::red)) << "stretched over the whole pane";
    EXPECT_FALSE(panel.paintBitmap()) << "a current bitmap is not painted again";
}

TEST(ColorLegendTest, AxisRunsFromTopMinusRangeToTopAndEveryRowHasItsColour)
{
    ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{}); });
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    options.analyzerData.colorMapTop = -10.0;
    options.analyzerData.colorMapRange = 80.0;
    ColorLegend legend(nullptr, nullptr, 70);
    legend.setGeometry(QRect(0, 0, 40 + legend.labelWidth, 128));
    ASSERT_TRUE(legend.paintBitmap());
    // m = 7: the bar spans rows 7 .. 120 (one past), columns 14 .. width - label width - 1.
    EXPECT_EQ(legend.barTop, 7);
    EXPECT_EQ(legend.barBottom, 120);
    EXPECT_EQ(legend.barLeft, 14);
    EXPECT_NEAR(legend.axis.toPixel(-90.0), legend.barBottom, 1e-9);
    EXPECT_NEAR(legend.axis.toPixel(-10.0), legend.barTop, 1e-9);
    EXPECT_NEAR(legend.axis.toValue(legend.barBottom), -90.0, 1e-9);
    EXPECT_EQ(legend.gradientTable.colors.size(), 113u) << "one table entry per bar row";

    std::set<QRgb> rows;
    const int x = (legend.barLeft + legend.barRight) / 2;
    for (int y = legend.barTop; y < legend.barBottom; ++y)
        rows.insert(legend.image.pixel(x, y));
    EXPECT_GT(rows.size(), 100u) << "the rows show the colour map, not one colour";
    const uint32_t lowest = legend.gradientTable.colors.front() & 0xFFFFFFu;
    const uint32_t highest = legend.gradientTable.colors.back() & 0xFFFFFFu;
    EXPECT_EQ(legend.image.pixelColor(x, legend.barBottom - 1), fromColorRef(lowest));
    EXPECT_EQ(legend.image.pixelColor(x, legend.barTop), fromColorRef(highest));
    EXPECT_EQ(legend.image.pixelColor(2, 2), tableQColor(68)) << "scale background around the bar";
    EXPECT_FALSE(legend.paintBitmap()) << "nothing while the bitmap is current";

    legend.setGeometry(QRect(0, 0, 40 + legend.labelWidth, 10));
    EXPECT_FALSE(legend.paintBitmap()) << "too small for the bar: background only";
    EXPECT_EQ(legend.image.pixelColor(20, 5), tableQColor(68));
    ScreenScale::setMetricsSource({});
}
