/*
 * Checks a slider with its value label, the label's placement on the screen and two painted
 * indicators. The slider tests compare values and count signals. The indicator tests render the
 * widget into a transparent image and look at which pixels were painted, setting public fields
 * such as angle and level in between. Steps within a test build on each other, so their order
 * matters there.
 */
#include "widgets/HXSlider.h"
#include "widgets/Indicators.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

namespace {

// Counts the events in place of the base handler, so the number shows that the override itself was
// reached.
class MenuSlider : public HXSlider
{
public:
    int menus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

// Columns of image whose pixel in row y is not fully transparent.
std::pair<int, int> opaqueColumns(const QImage& image, int y)
{
    // A row with nothing painted returns {-1, -1}, which no real column can be.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) != 0) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

} // namespace

TEST(HXSlider, RelativePositionTable)
{
    // The first row is 25 / 100. In the second, 100 / (150 - 50) gives 1.0, where the distance
    // from the minimum would have given 0.5.
    struct Case { int min, max, value; float relative; } reads[] = {
        {0, 100, 25, 0.25f},
        {50, 150, 100, 1.0f},  // the value over the range, as the toolbar expects
        {0, 0, 0, 0.0f},       // an empty range reads 0
    };
    for (const Case& c : reads) {
        HXSlider slider;
        slider.setRange(c.min, c.max);
        slider.setValue(c.value);
        EXPECT_FLOAT_EQ(slider.relativePosition(), c.relative) << c.min << ".." << c.max;
    }
    HXSlider slider;
    slider.setRange(0, 101);
    slider.setRelativePosition(0.5f);
    // Half of 101 is 50.5, which is rounded up to 51 and not cut to 50.
    EXPECT_EQ(slider.value(), 51);
}

TEST(HXSlider, LabelTextOnlyWhileLabelsAreShown)
{
    HXSlider slider;
    int updates = 0;
    QObject::connect(&slider, &HXSlider::updateLabel, [&updates] { ++updates; });
    slider.setToolTipLabelText(QStringLiteral("12 dB"));
    EXPECT_EQ(slider.valueLabel().text(), QStringLiteral("12 dB"));
    slider.setValue(10);
    EXPECT_EQ(updates, 1);

    slider.showValueLabel = false;
    slider.setToolTipLabelText(QStringLiteral("other"));
    EXPECT_EQ(slider.valueLabel().text(), QStringLiteral("12 dB"));
    slider.setValue(20);
    slider.slotSliderPressed();
    // Neither the new value nor the press sent the signal, so the count is still the 1 from
    // before.
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(slider.valueLabel().isVisible());
}

TEST(HXSlider, ContextMenuEventsReachTheDerivedSlider)
{
    MenuSlider slider;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    EXPECT_TRUE(QApplication::sendEvent(&slider, &event));
    EXPECT_EQ(slider.menus, 1);
}

TEST(ToolTipLabel, StaysOnTheScreen)
{
    const QRect s = QGuiApplication::primaryScreen()->availableGeometry();
    ToolTipLabel label;
    label.resize(100, 30);
    // For a label of 100 x 30: near the right edge it moves 104 to the left, so it ends left of
    // the wanted point; near the bottom it moves up 54, so it ends above it. Near the top left it
    // stays where asked.
    struct Case { QPoint at; QPoint expected; } cases[] = {
        {s.topLeft() + QPoint(10, 10), s.topLeft() + QPoint(10, 10)},
        {QPoint(s.right() - 20, s.top() + 10), QPoint(s.right() - 20 - 104, s.top() + 10)},
        {QPoint(s.left() + 10, s.bottom() - 5), QPoint(s.left() + 10, s.bottom() - 5 - 54)},
        {QPoint(s.left() + 10, s.top() + 5), QPoint(s.left() + 10, s.top() + 5)},
    };
    for (const Case& c : cases) {
        label.placeAt(c.at);
        EXPECT_EQ(label.pos(), c.expected) << c.at.x() << "," << c.at.y();
    }
}

TEST(BusyIndicator, FramesCycleAndCentre)
{
    BusyIndicator busy;
    for (int i = 0; i < 12; ++i)
        busy.rotate();
    // Twelve steps make one full cycle.
    EXPECT_EQ(busy.angle, 0);

    busy.setIndicatorStyle(0);
    busy.angle = 90;
    busy.resize(30, 30);
    // The key joins width, height, angle and style, so frames that differ in one of them do not
    // share a cache entry.
    EXPECT_EQ(busy.cacheKey(), QStringLiteral("BusyIndicator:30:30:90:0"));

    // A 40 x 20 indicator draws a 20 x 20 frame centred horizontally.
    busy.resize(40, 20);
    busy.setIndicatorStyle(2);
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background, which would otherwise fill the whole
    // image. What is left comes from the indicator's own painting.
    busy.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The margin is (40 - 20) / 2 = 10 on each side, so paint belongs in columns 10 to 29.
    bool outside = false, inside = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            (x >= 10 && x < 30 ? inside : outside) = true;
        }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);

    // It turns only while on screen.
    EXPECT_FALSE(busy.isSpinning());
    busy.show();
    EXPECT_TRUE(busy.isSpinning());
    busy.hide();
    EXPECT_FALSE(busy.isSpinning());

    busy.setIndicatorStyle(3);
    // Style 3 has no picture: every row must come out transparent.
    const QImage nothing = busy.generatePixmap(20).toImage();
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(opaqueColumns(nothing, y).first, -1);
}

TEST(LevelIndicator, BarWidthFollowsTheLevel)
{
    LevelIndicator indicator;
    // The odd width shows the rounding: half of 101 is 50.5, and the bar fills 51 columns.
    indicator.resize(101, 16);
    indicator.show();
    QApplication::processEvents();
    ASSERT_FALSE(indicator.backgroundPixmap().isNull());
    const auto render = [&indicator](double level) {
        indicator.level = level;
        QImage image(indicator.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        indicator.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The picture at level 0 is the baseline: a column counts as bar where its pixel in row 8, the
    // middle of 16, differs from it.
    const QImage empty = render(0.0);
    struct Case { double level; int barColumns; } cases[] = {{0.0, 0}, {0.5, 51}, {1.0, 101}};
    for (const Case& c : cases) {
        const QImage image = render(c.level);
        int bar = 0;
        for (int x = 0; x < 101; ++x)
            if (image.pixel(x, 8) != empty.pixel(x, 8))
                ++bar;
        EXPECT_EQ(bar, c.barColumns) << c.level;
    }

    // The colour changes at the next resize, not before.
    const QColor blue = QColor(render(1.0).pixel(50, 8));
    EXPECT_GT(blue.blue(), blue.red());
    indicator.red = true;
    EXPECT_EQ(QColor(render(1.0).pixel(50, 8)), blue);
    // One pixel narrower is enough to cause a resize, and with it the new colour.
    indicator.resize(100, 16);
    const QColor red = QColor(render(1.0).pixel(50, 8));
    EXPECT_GT(red.red(), red.blue());
}
