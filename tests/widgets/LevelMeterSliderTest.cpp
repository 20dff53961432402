/*
 * Checks a slider that draws an input level and its peak on a decibel scale, together with the
 * volume text and device menus that go with it. Readings arrive by two routes: levelChanged runs
 * on the GUI thread and uses the time stamp it is given to decide whether a repaint is due, while
 * onInputLevel may run on another thread and wakes the GUI thread through an eventfd watched by a
 * QSocketNotifier. A negative time on either route empties the meter. Paints and wakes are
 * delivered by the event loop, so the tests process events before they count them.
 */
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/LevelMeterSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>

namespace LevelMeterTestDetail {

// Counts paint events so that a test can tell a repaint from a notification that was only stored.
// Tests compare the count with an earlier value, since showing the window paints as well.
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
    // Stays -1 when column 0 already has the track colour, which means no bar is drawn.
    int right = -1;
    // Stops at the first track pixel, so the result is the end of the run that starts at column 0;
    // a peak marker standing beyond a gap is not counted. Each colour channel may be off by up to
    // 2 and still pass as track.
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

// Time stamps are in nanoseconds; this is one millisecond.
constexpr std::int64_t kMs = 1000000;

// A counting meter shown on screen, repainting at most ten times a second.
class ShownMeter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ten repaints a second make the interval 100 ms, the figure the stamps in the tests below
        // are chosen around.
        options.levelMeterUpdateFreq = 10;
        meter.resize(200, 24);
        meter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
        // Lets the paints caused by showing the window happen now, so they don't fall into a
        // test's count.
        QApplication::processEvents();
    }
    // Declared before the meter, which holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the options outlive the meter.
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
    // The scale runs from -60 dB at the left to 0 dB at g, with pw added. For level 0.1 that is
    // (-20 + 60) / 60 * 300 + 1 = 201; for level 2.0 it is 66.02 / 60 * 300 + 1, about 331.1, past
    // the right end.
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
    // levelPosition already includes one pen width; the second is the offset at which the bar
    // starts. The edge found is a column index, so one is added to it to get the bar's right
    // boundary.
    const double expected = pw + LevelMeterSlider::levelPosition(0.1, g, pw);
    EXPECT_NEAR(edge + 1, expected, 1.5) << "the bar of -20 dB ends at two thirds of the meter";

    // A peak above the level adds a marker whose right edge lies at round(p(peak)).
    meter.levelChanged(0.1f, 0.5f, -1);
    // The negative time just before emptied the meter, so this reading at time 0 starts afresh
    // instead of following the one already shown at time 0.
    meter.levelChanged(0.1f, 0.5f, 0);
    const QImage withPeak = meter.grab().toImage();
    // A peak of 0.5 is -6.02 dB, so the marker ends at about 90 % of g. The samples are taken two
    // pixels to either side to keep clear of rounding at the edge.
    const int peakRight = static_cast<int>(std::round(LevelMeterSlider::levelPosition(0.5, g, pw)));
    const QColor inMarker = withPeak.pixelColor(peakRight - 2, y);
    const QColor beyond = withPeak.pixelColor(peakRight + 2, y);
    EXPECT_NE(inMarker, meter.meterTrackColor);
    EXPECT_EQ(beyond, meter.meterTrackColor);
    // In the first picture the peak of 0.05 lay below the level of 0.1, so the same column shows
    // bare track.
    EXPECT_EQ(plain.pixelColor(peakRight - 2, y), meter.meterTrackColor) << "a peak below the level draws no marker";
}

TEST_F(ShownMeter, TenNotificationsPerSecondRepaintEveryThird)
{
    const std::int64_t t0 = 5000 * kMs;
    std::vector<int> repainted;
    for (int i = 0; i < 7; ++i) {
        const int before = meter.paints;
        // Stamps are 40 ms apart and each level differs from the last, so the interval alone
        // decides. After the repaint at 0, the stamps 40 and 80 are too early and 120 is the first
        // past 100 ms; counting restarts there, which gives 240 next.
        meter.levelChanged(0.2f + 0.01f * static_cast<float>(i), 0.3f, t0 + i * 40 * kMs);
        QApplication::processEvents();
        if (meter.paints > before)
            repainted.push_back(i * 40);
    }
    EXPECT_EQ(repainted, (std::vector<int>{0, 120, 240}));
    // The last stamp, 240, carries 0.2 + 0.06. The value is stored on every call, whether or not
    // that call repaints.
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
        // 200 ms between stamps is twice the interval, so each of these would be allowed to
        // repaint; only the unchanged level and peak hold it back.
        meter.levelChanged(0.2f, 0.3f, t0 + i * 200 * kMs);
        QApplication::processEvents();
    }
    EXPECT_EQ(meter.paints, painted);

    // A change right after a repaint waits for the interval, then shows though nothing follows.
    meter.levelChanged(0.4f, 0.5f, t0 + 1200 * kMs);
    QApplication::processEvents();
    ASSERT_EQ(meter.paints, painted + 1);
    // Only 40 ms after the repaint at 1200, so it is put off. No further notification comes, so
    // the paint awaited below has to come from the meter itself once real time has passed.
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
    // Goes back from 1000 ms to 500 ms, as when a stream starts its clock again. Without the
    // reset, every stamp up to 1000 ms would count as too early.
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
    // The negative time alone empties the meter; the level and peak passed with it are ignored.
    meter.levelChanged(0.5f, 0.9f, -1);
    EXPECT_EQ(meter.currentLevel(), 0.0f);
    EXPECT_EQ(meter.currentPeak(), 0.0f);
}

// Returns only after the calls are finished. The GUI thread is blocked in the join meanwhile and
// can't process events, so all readings of one call pile up before it takes any.
void onAnotherThread(const std::function<void()>& calls)
{
    std::thread worker(calls);
    worker.join();
}

// The counter of an eventfd (the writes not yet read), seen without reading it; -1 if unknown.
long long eventCounter(int fd)
{
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    // The prefix is 14 characters long, and the padded number after it is parsed as hexadecimal.
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("eventfd-count:"))
            return line.mid(14).trimmed().toLongLong(nullptr, 16);
    return -1;
}

TEST(LevelMeterSlider, ReadingsFromAnotherThreadWakeTheGuiThreadOnceUntilTaken)
{
    Options::BrisantoGraphOptions options;
    LevelMeterSlider meter(nullptr, &options);
    auto* notifier = meter.findChild<QSocketNotifier*>();
    ASSERT_NE(notifier, nullptr);
    const int fd = static_cast<int>(notifier->socket());
    int wakes = 0;
    QObject::connect(notifier, &QSocketNotifier::activated, [&wakes] { ++wakes; });

    // Makes 100 readings, each with a new level, so none is dropped as held. Only the last, 0.25
    // and 0.75, has to reach the meter.
    onAnotherThread([&meter] {
        for (int i = 1; i < 100; ++i)
            meter.onInputLevel(0.001f * static_cast<float>(i), 0.5f, 0);
        meter.onInputLevel(0.25f, 0.75f, 0);
    });
    EXPECT_EQ(meter.currentLevel(), 0.0f) << "nothing is touched on the calling thread";
    // An eventfd adds up what is written to it, so a count of 1 shows that the 99 later readings
    // found a wake already pending and wrote nothing.
    EXPECT_EQ(eventCounter(fd), 1) << "one write for all the readings before the GUI thread runs";
    ASSERT_TRUE(QTest::qWaitFor([&meter] { return meter.currentLevel() == 0.25f; }, 2000));
    EXPECT_FLOAT_EQ(meter.currentPeak(), 0.75f);
    QApplication::processEvents();
    EXPECT_EQ(wakes, 1) << "one wake for all the readings that came before the GUI thread ran";

    // A held reading, whatever its time, wakes nothing; the next change wakes again.
    onAnotherThread([&meter] {
        for (int i = 0; i < 100; ++i)
            meter.onInputLevel(0.25f, 0.75f, (6000 + i) * kMs);
    });
    // Gives a wrongly sent wake time to arrive before the counts are checked.
    QTest::qWait(50);
    EXPECT_EQ(eventCounter(fd), 0);
    EXPECT_EQ(wakes, 1) << "a held reading woke the GUI thread";
    onAnotherThread([&meter] { meter.onInputLevel(0.125f, 0.75f, 0); });
    EXPECT_TRUE(QTest::qWaitFor([&meter] { return meter.currentLevel() == 0.125f; }, 2000));
    EXPECT_EQ(wakes, 2);
}

// A writer that races the GUI thread taking its readings never leaves one stranded: however the
// two interleave, the last reading arrives once the writer stops.
TEST(LevelMeterSlider, ReadingsRacingTheGuiThreadAreNeverStranded)
{
    Options::BrisantoGraphOptions options;
    LevelMeterSlider meter(nullptr, &options);
    constexpr int count = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&meter, &done] {
        for (int i = 1; i <= count; ++i) {
            // Mixes in 40 clears, the last one right before the final reading, so that a clear
            // taken late would wipe out the expected 0.5.
            if (i % 5000 == 0)
                meter.onInputLevel(-1.0f, -1.0f, -1);
            meter.onInputLevel(0.5f * static_cast<float>(i) / count, 0.75f, 0);
        }
        done.store(true);
    });
    // Keeps taking readings while the writer runs, which is what makes the two threads collide.
    while (!done.load())
        QApplication::processEvents();
    // After the join no new reading can wake the GUI thread, so the last one must arrive through a
    // wake already sent.
    writer.join();
    EXPECT_TRUE(QTest::qWaitFor([&meter] { return meter.currentLevel() == 0.5f && meter.currentPeak() == 0.75f; }, 2000))
        << meter.currentLevel();
}

// Readings handed over from another thread before the GUI thread runs end as they would had each
// reached levelChanged in turn: the newest one counts, and a clear among them is never lost. After
// a clear the next reading shows at once, since the clear restarts the repaint interval.
TEST(LevelMeterSlider, AClearAmongReadingsFromAnotherThreadEndsAsInTurn)
{
    struct Reading
    {
        float level;
        float peak;
        std::int64_t timeNs;
    };
    const Reading clear{-1.0f, -1.0f, -1};
    const Reading soon{0.25f, 0.5f, 5010 * kMs}; // well inside the second after the last repaint
    const Reading later{0.125f, 0.75f, 5020 * kMs};
    struct Case
    {
        const char* name;
        std::vector<Reading> readings;
        float level;
        float peak;
        bool shownAtOnce;
    };
    const Case cases[] = {
        {"a reading alone waits for the interval", {soon}, 0.25f, 0.5f, false},
        {"a reading after a clear", {clear, soon}, 0.25f, 0.5f, true},
        {"a clear after a reading", {soon, clear}, 0.0f, 0.0f, true},
        {"a reading, a clear and a reading", {soon, clear, later}, 0.125f, 0.75f, true},
        {"a clear, a reading and a clear", {clear, soon, clear}, 0.0f, 0.0f, true},
        {"the same reading again after a clear", {soon, clear, soon}, 0.25f, 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::BrisantoGraphOptions options;
        // One repaint a second: a reading stamped 10 or 20 ms after the last repaint can show at
        // once only if a clear came between.
        options.levelMeterUpdateFreq = 1;
        CountingMeter meter(&options);
        meter.resize(200, 24);
        meter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
        // Differs from the end values of every case, so the wait below can't succeed before the
        // handed-over readings are taken.
        meter.levelChanged(0.1f, 0.2f, 5000 * kMs);
        QApplication::processEvents();
        const int painted = meter.paints;

        onAnotherThread([&meter, &c] {
            for (const Reading& r : c.readings)
                meter.onInputLevel(r.level, r.peak, r.timeNs);
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return meter.currentLevel() == c.level && meter.currentPeak() == c.peak; }, 2000));
        QApplication::processEvents();
        // A reading without a clear has been stored by now but not painted, as its second isn't
        // up.
        EXPECT_EQ(meter.paints > painted, c.shownAtOnce);
    }
}

TEST(LevelMeterSlider, ASliderDestroyedWithAWakePendingClosesItsDescriptor)
{
    Options::BrisantoGraphOptions options;
    auto meter = std::make_unique<LevelMeterSlider>(nullptr, &options);
    auto* notifier = meter->findChild<QSocketNotifier*>();
    ASSERT_NE(notifier, nullptr);
    // Kept as a number because the notifier is destroyed along with the meter.
    const int fd = static_cast<int>(notifier->socket());
    onAnotherThread([&meter] { meter->onInputLevel(0.25f, 0.5f, 0); });
    pollfd pending{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pending, 1, 0), 1) << "the wake is pending";

    meter.reset();
    // Checked right after the destruction: a descriptor opened in between could be given the same
    // number and make the closed one look open.
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    QApplication::processEvents(); // nothing is left to wake
}

TEST(LevelMeterSlider, NoVolumeControlDisablesTheSliderAtZeroQuietly)
{
    Options::BrisantoGraphOptions options;
    LevelMeterSlider meter(nullptr, &options);
    meter.setRange(0, 100);
    meter.setValue(40);
    // The spy starts after the value is set to 40, so the drop to 0 is a real change that would be
    // counted if signals weren't held back.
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
    // The source is set by a free function and not on the meter, so it is removed here to keep it
    // from reaching later tests.
    setInputVolumeSource(nullptr);
}

TEST(LevelMeterSlider, DeviceNamesWithPercentSignsAreShownAsTheyAre)
{
    EXPECT_EQ(inputVolumeLabelText(QStringLiteral("Microphone"), 57.0), QStringLiteral("Input Volume for 'Microphone': 57%"));
    // Markers such as %1 inside a device name would be filled in if the name were inserted first
    // and the number by a second arg call.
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
        // The title takes the first place when it is shown and shifts the rest by one. The 5 below
        // is three devices, a separator and the restart entry.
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
            // The returned entries are the menu's own actions in the order of the names, so an
            // index into one fits the other.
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
    // The restart entry is null for outputs, so code that uses the entries of either menu has to
    // check it first.
    EXPECT_EQ(entries.restart, nullptr);
    EXPECT_TRUE(entries.devices[0]->isChecked());
    EXPECT_FALSE(entries.devices[1]->isChecked());
}

} // namespace LevelMeterTestDetail
