#include "options/BrisantoGraphOptions.h"
#include "widgets/LevelMeterSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <thread>

namespace LevelMeterTestDetail {

class CountingMeter : public LevelMeterSlider
{
public:
    explicit CountingMeter(Options::BrisantoGraphOptions* options) : LevelMeterSlider(nullptr, options) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        LevelMeterSlider::paintEvent(event);
    }
};

// The rightmost column in row y whose pixel differs from the track colour and the frame.
int barRightEdge(const QImage& image, int y, QColor track)
{
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const bool isTrack = std::abs(c.red() - track.red()) < 3 && std::abs(c.green() - track.green()) < 3
                             && std::abs(c.blue() - track.blue()) < 3;
        if (!isTrack)
            right = x;
        else
            break;
    }
    return right;
}

constexpr std::int64_t kMs = 1000000;

// A counting meter shown on screen, repainting at most ten times a second.
class ShownMeter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        options.levelMeterUpdateFreq = 10;
        meter.resize(200, 24);
        meter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
        QApplication::processEvents();
    }
    Options::BrisantoGraphOptions options;
    CountingMeter meter{&options};
};


TEST(LevelMeterSlider, LevelToPixelRule)
{
    const double g = 300.0, pw = 1.0;
    struct Case
    {
        double level;
        double position;
    };
    const Case cases[] = {
        {0.0, pw},                   // silence: a sliver at the left end
        {0.0005, pw},                // below -60 dB
        {0.001, pw},                 // -60 dB
        {0.1, 2.0 / 3.0 * g + pw},   // -20 dB
        {1.0, g + pw},               // full scale reaches the right end
        {2.0, (20.0 * std::log10(2.0) + 60.0) / 60.0 * g + pw}, // above full scale is not limited
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LevelMeterSlider::levelPosition(c.level, g, pw), c.position, 1e-9) << c.level;
}

TEST(LevelMeterSlider, BarAndPeakMarkerArePaintedWhereTheRuleSays)
{
    Options::BrisantoGraphOptions options;
    LevelMeterSlider meter(nullptr, &options);
    meter.setOrientation(Qt::Horizontal);
    meter.setEnabled(false); // no handle over the meter
    meter.resize(306, 24);
    const int pw = meter.penWidth();
    const double g = 306.0 - 2.0 * pw;
    const int y = 12;

    meter.levelChanged(0.1f, 0.05f, -0); // time 0: now, and the first notification repaints
    QImage plain = meter.grab().toImage();
    const int edge = barRightEdge(plain, y, meter.meterTrackColor);
    const double expected = pw + LevelMeterSlider::levelPosition(0.1, g, pw);
    EXPECT_NEAR(edge + 1, expected, 1.5) << "the bar of -20 dB ends at two thirds of the meter";

    // A peak above the level adds a marker whose right edge lies at round(p(peak)).
    meter.levelChanged(0.1f, 0.5f, -1);
    meter.levelChanged(0.1f, 0.5f, 0);
    const QImage withPeak = meter.grab().toImage();
    const int peakRight = static_cast<int>(std::round(LevelMeterSlider::levelPosition(0.5, g, pw)));
    const QColor inMarker = withPeak.pixelColor(peakRight - 2, y);
    const QColor beyond = withPeak.pixelColor(peakRight + 2, y);
    EXPECT_NE(inMarker, meter.meterTrackColor);
    EXPECT_EQ(beyond, meter.meterTrackColor);
    EXPECT_EQ(plain.pixelColor(peakRight - 2, y), meter.meterTrackColor) << "a peak below the level draws no marker";
}

TEST_F(ShownMeter, TenNotificationsPerSecondRepaintEveryThird)
{
    const std::int64_t t0 = 5000 * kMs;
    std::vector<int> repainted;
    for (int i = 0; i < 7; ++i) {
        const int before = meter.paints;
        meter.levelChanged(0.2f + 0.01f * static_cast<float>(i), 0.3f, t0 + i * 40 * kMs);
        QApplication::processEvents();
        if (meter.paints > before)
            repainted.push_back(i * 40);
    }
    EXPECT_EQ(repainted, (std::vector<int>{0, 120, 240}));
    EXPECT_FLOAT_EQ(meter.currentLevel(), 0.26f) << "skipped notifications still store their values";
}

TEST_F(ShownMeter, AHeldLevelRepaintsNothingAndASkippedOneShowsWhenTheIntervalIsUp)
{
    const std::int64_t t0 = 5000 * kMs;
    meter.levelChanged(0.2f, 0.3f, t0);
    QApplication::processEvents();
    const int painted = meter.paints;
    // Silence, or any level that holds, is the same picture.
    for (int i = 1; i <= 5; ++i) {
        meter.levelChanged(0.2f, 0.3f, t0 + i * 200 * kMs);
        QApplication::processEvents();
    }
    EXPECT_EQ(meter.paints, painted);

    // A change right after a repaint waits for the interval, then shows though nothing follows.
    meter.levelChanged(0.4f, 0.5f, t0 + 1200 * kMs);
    QApplication::processEvents();
    ASSERT_EQ(meter.paints, painted + 1);
    meter.levelChanged(0.1f, 0.5f, t0 + 1240 * kMs);
    QApplication::processEvents();
    EXPECT_EQ(meter.paints, painted + 1);
    QTRY_COMPARE_WITH_TIMEOUT(meter.paints, painted + 2, 2000);
}

TEST(LevelMeterSlider, TimeBeforeTheLastRepaintResetsWithoutRepainting)
{
    Options::BrisantoGraphOptions options;
    CountingMeter meter(&options);
    meter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
    meter.levelChanged(0.2f, 0.2f, 1000 * kMs);
    QApplication::processEvents();
    const int before = meter.paints;
    meter.levelChanged(0.3f, 0.3f, 500 * kMs);
    QApplication::processEvents();
    EXPECT_EQ(meter.paints, before);
    // The reset lets the next notification repaint at once.
    meter.levelChanged(0.4f, 0.4f, 510 * kMs);
    QApplication::processEvents();
    EXPECT_GT(meter.paints, before);
}

TEST(LevelMeterSlider, NegativeTimeEmptiesTheMeter)
{
    Options::BrisantoGraphOptions options;
    LevelMeterSlider meter(nullptr, &options);
    meter.levelChanged(0.5f, 0.9f, 0);
    meter.levelChanged(0.5f, 0.9f, -1);
    EXPECT_EQ(meter.currentLevel(), 0.0f);
    EXPECT_EQ(meter.currentPeak(), 0.0f);
}

TEST(LevelMeterSlider, NotificationsFromAnotherThreadArriveQueuedOnTheGuiThread)
{
    Options::BrisantoGraphOptions options;
    LevelMeterSlider meter(nullptr, &options);
    std::thread worker([&meter] { meter.onInputLevel(0.25f, 0.5f, 0); });
    worker.join();
    EXPECT_EQ(meter.currentLevel(), 0.0f) << "nothing is touched on the calling thread";
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(meter.currentLevel(), 0.25f);
    EXPECT_FLOAT_EQ(meter.currentPeak(), 0.5f);

    // A repeated reading is not queued again, but one after a clear is.
    meter.onInputLevel(0.25f, 0.5f, 0);
    meter.onInputLevel(0.0f, 0.0f, -1);
    QApplication::processEvents();
    EXPECT_EQ(meter.currentLevel(), 0.0f);
    std::thread again([&meter] { meter.onInputLevel(0.25f, 0.5f, 0); });
    again.join();
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(meter.currentLevel(), 0.25f);
}

TEST(LevelMeterSlider, NoVolumeControlDisablesTheSliderAtZeroQuietly)
{
    Options::BrisantoGraphOptions options;
    LevelMeterSlider meter(nullptr, &options);
    meter.setRange(0, 100);
    meter.setValue(40);
    QSignalSpy changed(&meter, &QSlider::valueChanged);
    setInputVolumeSource(nullptr);
    updateInputVolumeSlider(&meter);
    EXPECT_FALSE(meter.isEnabled());
    EXPECT_EQ(meter.value(), 0);
    EXPECT_EQ(changed.count(), 0);

    setInputVolumeSource([] { return 57; });
    updateInputVolumeSlider(&meter);
    EXPECT_TRUE(meter.isEnabled());
    EXPECT_EQ(meter.value(), 57);
    EXPECT_EQ(changed.count(), 0);
    setInputVolumeSource(nullptr);
}

TEST(LevelMeterSlider, DeviceNamesWithPercentSignsAreShownAsTheyAre)
{
    EXPECT_EQ(inputVolumeLabelText(QStringLiteral("Microphone"), 57.0), QStringLiteral("Input Volume for 'Microphone': 57%"));
    EXPECT_EQ(inputVolumeLabelText(QStringLiteral("%s%s%n %1 %2"), 3.4),
              QStringLiteral("Input Volume for '%s%s%n %1 %2': 3%"));
}

TEST(LevelMeterSlider, InputDeviceMenuListsTheDevicesAndRestart)
{
    for (bool titles : {true, false}) {
        QMenu menu;
        const QStringList names{QStringLiteral("Line"), QStringLiteral("Microphone"), QStringLiteral("USB")};
        const DeviceMenuEntries entries = fillInputDeviceMenu(menu, titles, names, 1);
        const QList<QAction*> actions = menu.actions();
        const int first = titles ? 1 : 0;
        ASSERT_EQ(actions.size(), first + 5) << titles;
        if (titles) {
            auto* title = qobject_cast<QWidgetAction*>(actions[0]);
            ASSERT_NE(title, nullptr);
            auto* label = qobject_cast<QLabel*>(title->defaultWidget());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QStringLiteral("Input Device<hr>"));
        }
        ASSERT_EQ(entries.devices.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(actions[first + i], entries.devices[static_cast<std::size_t>(i)]);
            EXPECT_EQ(actions[first + i]->text(), names[i]);
            EXPECT_TRUE(actions[first + i]->isCheckable());
            EXPECT_EQ(actions[first + i]->isChecked(), i == 1);
        }
        EXPECT_TRUE(actions[first + 3]->isSeparator());
        EXPECT_EQ(actions[first + 4], entries.restart);
        EXPECT_EQ(entries.restart->text(), QStringLiteral("Restart Level Meter"));
    }
}

TEST(LevelMeterSlider, OutputDeviceMenuHasOnlyTheDevices)
{
    QMenu menu;
    const DeviceMenuEntries entries =
        fillOutputDeviceMenu(menu, false, {QStringLiteral("Speakers"), QStringLiteral("Headphones")}, 0);
    EXPECT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(entries.restart, nullptr);
    EXPECT_TRUE(entries.devices[0]->isChecked());
    EXPECT_FALSE(entries.devices[1]->isChecked());
}

} // namespace LevelMeterTestDetail
