// Screen scaling factors and point sizes for the common logical resolutions, with the screen
// replaced by a fixed source.
#include "foundation/ScreenScale.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Installs a metrics source for one test and restores the default afterwards.
class FixedScreenSource
{
public:
    explicit FixedScreenSource(double dpi, double ratio = 1.0)
    {
        metrics = ScreenMetrics{dpi, dpi, ratio};
        ScreenScale::setMetricsSource([this] { return std::optional<ScreenMetrics>(metrics); });
        ScreenScale::instance().update();
    }
    ~FixedScreenSource()
    {
        ScreenScale::setMetricsSource({});
        ScreenScale::setRefreshListener({});
    }
    ScreenMetrics metrics;
};
} // namespace

TEST(ScreenScale, FactorsAndPointSizesPerResolution)
{
    struct Case
    {
        double dpi;
        double factor;
        int nineInPixels;
        int twelveInPixels;
    };
    const Case cases[] = {
        {72.0, 1.0, 9, 12},
        {96.0, 1.0, 12, 16},
        {120.0, 1.25, 15, 20},
        {144.0, 1.5, 18, 24},
    };
    for (const Case& c : cases) {
        FixedScreenSource screen(c.dpi);
        ScreenScale& scale = ScreenScale::instance();
        EXPECT_DOUBLE_EQ(scale.factorX(), c.factor) << c.dpi;
        EXPECT_DOUBLE_EQ(scale.factorY(), c.factor) << c.dpi;
        EXPECT_EQ(scale.logicalDpiY(), int(c.dpi));
        EXPECT_EQ(scale.pointsToPixels(9), c.nineInPixels) << c.dpi;
        EXPECT_EQ(scale.pointsToPixels(12), c.twelveInPixels) << c.dpi;
        EXPECT_EQ(scale.scaleXRounded(10.0), int(10.0 * c.factor + 0.5));
        EXPECT_DOUBLE_EQ(scale.scaleY(4.0), 4.0 * c.factor);
    }
}

TEST(ScreenScale, RoundsHalvesAwayFromZero)
{
    FixedScreenSource screen(96.0);
    ScreenScale& scale = ScreenScale::instance();
    EXPECT_EQ(scale.scaleXRounded(2.5), 3);
    EXPECT_EQ(scale.scaleXRounded(-2.5), -3);
    EXPECT_EQ(scale.scaleYRounded(2.49), 2);
    EXPECT_EQ(ScreenScale::mulDiv(1, 1, 2), 1);
    EXPECT_EQ(ScreenScale::mulDiv(-1, 1, 2), -1);
    EXPECT_EQ(ScreenScale::mulDiv(5, 1, -2), -3);
    EXPECT_EQ(ScreenScale::mulDiv(INT_MAX, 2, 1), -1);
    EXPECT_EQ(ScreenScale::mulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(ScreenScale::mulDiv(3, 4, 0), -1);
}

TEST(ScreenScale, PublishesRatioAndPixelScaleAndKeepsThemUntilInvalidated)
{
    FixedScreenSource screen(144.0, 2.0);
    double notified = 0.0;
    ScreenScale::setRefreshListener([&notified](double pixelScale) { notified = pixelScale; });
    EXPECT_DOUBLE_EQ(ScreenScale::devicePixelRatio(), 2.0);
    EXPECT_DOUBLE_EQ(ScreenScale::pixelScale(), 3.0);

    // The window moves to another screen: nothing changes until the main window invalidates.
    screen.metrics = ScreenMetrics{96.0, 96.0, 1.0};
    EXPECT_DOUBLE_EQ(ScreenScale::instance().factorX(), 1.5);
    EXPECT_EQ(notified, 0.0);
    ScreenScale::invalidate();
    EXPECT_TRUE(ScreenScale::isValid());
    EXPECT_DOUBLE_EQ(ScreenScale::instance().factorX(), 1.0);
    EXPECT_DOUBLE_EQ(ScreenScale::pixelScale(), 1.0);
    EXPECT_DOUBLE_EQ(notified, 1.0);

    // A second instance follows the shared refresh.
    ScreenScale other;
    EXPECT_DOUBLE_EQ(other.factorX(), 1.0);
    screen.metrics = ScreenMetrics{120.0, 120.0, 1.0};
    ScreenScale::invalidate();
    EXPECT_DOUBLE_EQ(other.factorX(), 1.25);
}

TEST(ScreenScale, WithoutAnyScreenUsesTheDesignResolution)
{
    // The test binary has no GUI application, so there is neither a main window nor a screen.
    ScreenScale::setMetricsSource({});
    ScreenScale::invalidate();
    ScreenScale& scale = ScreenScale::instance();
    EXPECT_DOUBLE_EQ(scale.factorX(), 1.0);
    EXPECT_EQ(scale.logicalDpiY(), 96);
    EXPECT_EQ(scale.pointsToPixels(9), 12);
    EXPECT_DOUBLE_EQ(ScreenScale::devicePixelRatio(), 1.0);
}
