// The short-term oscilloscope panes and their status strips: measurement, delay and zoom limits,
// the criterion level, the EGG phase line, the drawn curves and the strips' texts.
#include "engine/control/facade/UpdateLevels.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "render/GLTestSupport.h"
#include "render/ShaderProgramCache.h"
#include "views/ShortTermWaveView.h"
#include "views/StatusBarViews.h"
#include "views/ViewDump.h"
#include "views/fakes/FakePaneSession.h"

#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The options are one shared object returned by reference, so a value assigned in a test acts on
// the settings the panes themselves read and write, and it outlasts the test.
Options::BrisantoGraphOptions& options()
{
    return Options::BrisantoGraphOptions::current();
}

// Feeds the panes from a fake session and drives them with synthetic Qt events, so the tests can
// check both what a pane changed in the options and what it reported to the session.
struct ShortTermFixture : ::testing::Test
{
    FakePaneSession session;
    // The session's picture points at egg and degg instead of holding samples, so these vectors
    // have to stay alive while a pane uses the picture.
    std::vector<float> egg, degg, audio;

    void SetUp() override
    {
        // These four settings are the ones the tests below change. Since the options outlast a
        // test, setting them here keeps one test's drag or zoom from shifting the next one's
        // starting values.
        options().eggDisplay.numPeriodsToDisplay = 1.0;
        options().eggDisplay.eggAudioDelay = 1.0;
        options().eggOptions.useDEGGPeaks = true;
        options().eggOptions.criterionLevel = 0.5;
        // 10 ms across the pane at 48 kHz.
        session.picture.shownSamples = 480;
        session.picture.samplesPerWidth = 480;
        session.picture.secondsPerFrame = 1.0 / 48000.0;
        for (int i = 0; i < 200; ++i) {
            // One full cycle over 200 samples, scaled to run from 0.05 to 0.95 and so stay clear
            // of 0 and 1. The dEGG curve is the cosine, a quarter cycle ahead of the EGG.
            egg.push_back(float(0.5 + 0.45 * std::sin(i * 2 * M_PI / 200)));
            degg.push_back(float(0.5 + 0.45 * std::cos(i * 2 * M_PI / 200)));
        }
        session.picture.egg = &egg;
        session.picture.degg = &degg;
        // Positions run from -1 at the left edge to 1 at the right. On a 200-pixel pane -0.5 falls
        // on pixel (-0.5 + 1) * 100 = 50, and 0.5 on pixel 150.
        session.picture.deggMaximumPosition = -0.5;
        session.picture.deggMinimumPosition = 0.5;
        session.picture.deggBaseline = 0.5;
    }
    void TearDown() override { options().eggOptions.useDEGGPeaks = true; }

    static void send(QObject* pane, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Follows Qt's convention: a move names no causing button but reports the left one as
        // held, while a release names the left button and reports none as held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, button, buttons, modifiers);
        // sendEvent delivers before it returns, so the event may live on the stack and a test can
        // check the result straight away.
        QCoreApplication::sendEvent(pane, &event);
    }
    // The whole way is covered by a single move event, so a pane sees one jump from the start to
    // the end point.
    static void drag(QObject* pane, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(pane, QEvent::MouseButtonPress, from, modifiers);
        send(pane, QEvent::MouseMove, to, modifiers);
        send(pane, QEvent::MouseButtonRelease, to, modifiers);
    }
    static void wheel(QObject* pane, int delta)
    {
        // Only the angle delta is filled in, the pixel delta stays null. In Qt's units 120 is one
        // notch of an ordinary wheel.
        QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane, &event);
    }
};

TEST_F(ShortTermFixture, CtrlDragMeasuresAnIntervalAndItsReciprocal)
{
    ShortTermAudioView view(&session, nullptr, 20);
    view.setGeometry(QRect(0, 0, 200, 100));
    // Nothing is painted in this test, so the pane is handed its picture directly. With 10 ms over
    // 200 pixels, one pixel is 0.05 ms.
    view.picture = session.picture;
    drag(&view, {20, 50}, {120, 50}, Qt::ControlModifier);
    EXPECT_EQ(view.measurementStart, 20);
    EXPECT_EQ(view.measurementEnd, 120);
    // From 20 to 120 are 100 pixels, which is 100 * 0.05 = 5 ms, and 1 / 0.005 s = 200 Hz.
    const auto [interval, reciprocal] = view.measurementTexts();
    EXPECT_EQ(interval, "Interval 5.00 ms");
    EXPECT_EQ(reciprocal, "Reciprocal 200 Hz");
    EXPECT_EQ(session.timeRangeInvalidations.front(), TimeChangeLevel::Adjusted);

    // Dragging an edge moves it.
    drag(&view, {121, 50}, {160, 50});
    // The press was one pixel beside the edge at 120. The edge takes the pointer's position, 160,
    // and not its old place plus the 39 pixels moved, which would be 159.
    EXPECT_EQ(view.measurementEnd, 160);
    EXPECT_EQ(view.measurementStart, 20);
}

TEST_F(ShortTermFixture, MeasurementNeedsAnIdleEngineAndARealDrag)
{
    ShortTermAudioView view(&session, nullptr, 20);
    view.setGeometry(QRect(0, 0, 200, 100));
    // A click without moving more than the tolerance leaves nothing.
    drag(&view, {50, 50}, {52, 50}, Qt::ControlModifier);
    // -1 stands for no measurement, and both ends have to return to it together.
    EXPECT_EQ(view.measurementStart, -1);
    EXPECT_EQ(view.measurementEnd, -1);

    drag(&view, {20, 50}, {120, 50}, Qt::ControlModifier);
    // A measurement must exist before the engine state changes, otherwise the checks below would
    // have nothing to protect.
    ASSERT_EQ(view.measurementEnd, 120);
    session.waiting = false;  // recording or playing
    // Position 120 is exactly on the edge, so -1 here comes from the engine state and not from a
    // miss.
    EXPECT_EQ(view.hitsMeasurementEdge(120), -1);
    drag(&view, {60, 50}, {90, 50}, Qt::ControlModifier);
    EXPECT_EQ(view.measurementStart, 20) << "no new measurement while the engine runs";
    EXPECT_EQ(view.measurementEnd, 120);
}

TEST_F(ShortTermFixture, DelayDragStaysWithinItsLimits)
{
    ShortTermAudioView view(&session, nullptr, 20);
    view.setGeometry(QRect(0, 0, 200, 100));
    view.picture = session.picture;  // 0.05 ms per pixel
    drag(&view, {100, 50}, {80, 50});
    // Dragging left raises the delay: 20 pixels * 0.05 ms added to the initial 1.0 ms give 2.0 ms.
    // The session must be told the same value that the options hold.
    EXPECT_NEAR(options().eggDisplay.eggAudioDelay, 2.0, 1e-9);
    EXPECT_NEAR(session.delayMs, 2.0, 1e-9);
    EXPECT_EQ(session.engineUpdates.back(), EngineUpdateLevel::Analyzers);
    // 5199 pixels to the left would add about 260 ms, so the delay has to stop at its upper limit
    // of 9.0. The drag back to the right overshoots the lower limit of -0.5 in the same way.
    drag(&view, {199, 50}, {-5000, 50});
    EXPECT_DOUBLE_EQ(options().eggDisplay.eggAudioDelay, 9.0);
    drag(&view, {0, 50}, {5000, 50});
    EXPECT_DOUBLE_EQ(options().eggDisplay.eggAudioDelay, -0.5);
}

TEST_F(ShortTermFixture, WheelZoomsThePeriodsByATenthWithinOneToThree)
{
    ShortTermEggView view(&session, nullptr, 21);
    view.setGeometry(QRect(0, 0, 200, 100));
    wheel(&view, -120);
    EXPECT_NEAR(options().eggDisplay.numPeriodsToDisplay, 1.1, 1e-12);
    EXPECT_NEAR(session.periodZoom, 1.1, 1e-12);
    ASSERT_FALSE(session.notices.empty());
    EXPECT_EQ(session.notices.back().kind, 2);
    // Thirty more notches go well past the limit of 3.0, so the exact comparison shows that the
    // value is held there. Turning back thirty notches does the same for the lower limit of 1.0.
    for (int i = 0; i < 30; ++i)
        wheel(&view, -120);
    EXPECT_DOUBLE_EQ(options().eggDisplay.numPeriodsToDisplay, 3.0);
    for (int i = 0; i < 30; ++i)
        wheel(&view, 120);
    EXPECT_DOUBLE_EQ(options().eggDisplay.numPeriodsToDisplay, 1.0);
}

TEST_F(ShortTermFixture, EggPaneDragMovesThePhaseLineOtherPanesFollow)
{
    ShortTermEggView view(&session, nullptr, 21);
    // This pane never receives an event, so any phase it shows must have come from the drag in the
    // first one.
    ShortTermEggView other(&session, nullptr, 22);
    view.setGeometry(QRect(0, 0, 200, 100));
    options().eggDisplay.numPeriodsToDisplay = 2.0;  // central period window from 50 to 150
    send(&view, QEvent::MouseButtonPress, {100, 50});
    // With two periods shown, one period is 100 pixels wide and the central one begins at 50. The
    // phase is the pointer's share of it: (100 - 50) / 100 = 0.5, and (125 - 50) / 100 = 0.75
    // after the move.
    EXPECT_DOUBLE_EQ(view.hoverPhase, 0.5);
    send(&view, QEvent::MouseMove, {125, 50});
    EXPECT_DOUBLE_EQ(view.hoverPhase, 0.75);
    EXPECT_DOUBLE_EQ(other.hoverPhase, 0.75);
    send(&view, QEvent::MouseButtonRelease, {125, 50});
    // -1 means that no phase line is shown, and releasing the button must clear it in both panes.
    EXPECT_DOUBLE_EQ(view.hoverPhase, -1.0);
    EXPECT_DOUBLE_EQ(other.hoverPhase, -1.0);
    // -100 lies outside the delay limits of -0.5 to 9.0, so it cannot be mistaken for a delay set
    // by a drag.
    EXPECT_EQ(session.delayMs, -100.0) << "the EGG pane's drag is the phase line, not the delay";
}

// Adds an offscreen OpenGL target of the same 200 by 100 pixels that the tests give their panes,
// so image coordinates equal pane coordinates.
struct ShortTermDrawing : ShortTermFixture
{
    GLTestContext gl{200, 100};
    // Declared after gl and therefore destroyed before it, while the context object still exists.
    ShaderProgramCache cache;

    void SetUp() override
    {
        // GoogleTest calls only the overriding SetUp, so the base fixture has to be set up
        // explicitly.
        ShortTermFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is drawn
        // without a valid context.
        ASSERT_TRUE(gl.valid());
        // The version probe leaves the default framebuffer bound; draw into the test's again.
        isOpenGL33Available();
        gl.fbo->bind();
        initGLFunctions(true);
    }
    QImage paint(ShortTermWaveView& view)
    {
        gl.clear();
        // A view painted twice in one test is initialised only the first time, and its second
        // image starts from a cleared target.
        if (!view.glReady)
            view.initialiseGL(cache);
        view.paintGL();
        gl.context.functions()->glFinish();
        return gl.read();
    }
    // Counts pixels whose red, green and blue each differ by less than 24 from the wanted colour,
    // which allows for blending and rounding. Columns run from x0 up to but not including x1; a
    // negative x1 means the full width.
    static int countColour(const QImage& image, uint32_t packed, int x0 = 0, int x1 = -1)
    {
        const QColor want = fromColorRef(packed);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < (x1 < 0 ? image.width() : x1); ++x) {
                const QColor c(image.pixel(x, y));
                n += std::abs(c.red() - want.red()) < 24 && std::abs(c.green() - want.green()) < 24
                     && std::abs(c.blue() - want.blue()) < 24;
            }
        return n;
    }
};

TEST_F(ShortTermDrawing, EggPaneDrawsCurvesAndTheCriterionLineOnlyWithoutDEggPeaks)
{
    ShortTermEggView view(&session, nullptr, 21);
    view.setGeometry(QRect(0, 0, 200, 100));
    options().eggOptions.useDEGGPeaks = false;
    options().eggOptions.criterionLevel = 0.75;
    const QImage image = paint(view);
    dumpViewImage(image, "short-term-egg");
    // Criterion line at y = (0.75 - 0.5) * 1.92 = 0.48: row round(100 - 1.48 * 50) = 26.
    EXPECT_EQ(view.criterionRow, 26);
    // Row 28 is two rows from the line and still grabs it, row 32 is six away and does not.
    EXPECT_TRUE(view.hitsCriterionLevel(28));
    EXPECT_FALSE(view.hitsCriterionLevel(32));
    EXPECT_GT(countColour(image, view.criterionColour), 100);
    // The EGG curve passes through its samples: y = 1.92 * value - 0.96.
    const QColor curve = fromColorRef(view.curveColour);
    for (int i = 10; i < 200; i += 20) {
        // The 200 samples span the pane from edge to edge, hence 199 intervals over 200 pixels.
        // Sample 10 has the value 0.639, so y = 0.267 and the expected row is 37.
        const int x = int(std::lround(i * 200.0 / 199.0));
        const int row = int(std::lround((1.0 - (1.92 * egg[size_t(i)] - 0.96)) * 50.0));
        // Takes the closest match within two rows of the expected one, since rounding and
        // anti-aliasing can shift the line or spread it over neighbouring rows.
        int best = 1000;
        for (int y = std::max(0, row - 2); y <= std::min(99, row + 2); ++y) {
            const QColor c(image.pixel(std::min(x, 199), y));
            best = std::min(best, std::abs(c.red() - curve.red()) + std::abs(c.green() - curve.green())
                                      + std::abs(c.blue() - curve.blue()));
        }
        EXPECT_LT(best, 360) << "sample " << i;  // an anti-aliased line of about one pixel
    }
    // The dEGG maximum bar at x = -0.5 (pixel 50).
    EXPECT_GT(countColour(image, view.deggMaximumColour, 48, 53), 50);

    // Dragging the level follows the pointer.
    send(&view, QEvent::MouseButtonPress, {100, 26});
    // The press at row 26 took hold of the line where it was just painted; moving to row 60 must
    // leave the level at 0.4.
    send(&view, QEvent::MouseMove, {100, 60});
    send(&view, QEvent::MouseButtonRelease, {100, 60});
    EXPECT_DOUBLE_EQ(options().eggOptions.criterionLevel, 0.4);

    options().eggOptions.useDEGGPeaks = true;
    // The pane is painted again before the checks, so they see the row and the image that belong
    // to the changed option.
    const QImage peaks = paint(view);
    EXPECT_EQ(view.criterionRow, -1);
    EXPECT_FALSE(view.hitsCriterionLevel(26));
    EXPECT_EQ(countColour(peaks, view.criterionColour), 0);
}

TEST_F(ShortTermDrawing, StereoSoundShowsTheHintInsteadOfCurves)
{
    ShortTermEggView view(&session, nullptr, 21);
    view.setGeometry(QRect(0, 0, 200, 100));
    session.picture.channelDisplayMode = 1;
    const QImage image = paint(view);
    // The samples are still in the picture, so the missing curve pixels are due to the display
    // mode alone.
    EXPECT_EQ(countColour(image, view.curveColour), 0);
}

// ----- status strips ---------------------------------------------------------------------------

TEST_F(ShortTermFixture, StatusStripsShowDelayCriterionAndContactQuotient)
{
    options().eggDisplay.eggAudioDelay = 1.5;
    AudioStatusBarView audioStrip(&session, nullptr, 19);
    EXPECT_EQ(audioStrip.valuesText(), "Delay: 1.50 ms  ");

    EggStatusBarView eggStrip(&session, nullptr, 20);
    eggStrip.setGeometry(QRect(0, 0, 300, 20));
    session.picture.contactQuotient = 0.456;
    options().eggOptions.useDEGGPeaks = false;
    options().eggOptions.criterionLevel = 0.3;
    EXPECT_EQ(eggStrip.valuesText(), "Criterion Level: 0.30  Contact Quotient: 0.46  ");
    options().eggOptions.useDEGGPeaks = true;
    EXPECT_EQ(eggStrip.valuesText(), "Contact Quotient: 0.46  ");
    // The picture still holds the quotient 0.456, but with no samples shown the strip must write
    // zero.
    session.picture.shownSamples = 0;
    EXPECT_EQ(eggStrip.valuesText(), "Contact Quotient: 0.00  ");

    // Without a short-term model only the background is painted.
    session.hasShortTermModel = false;
    ASSERT_TRUE(eggStrip.paintBitmap());
    const QColor background = tableQColor(68);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(QColor(eggStrip.image.pixel(x, y)), background);
    session.hasShortTermModel = true;
    // Only the session has changed, which the strip's existing image does not reflect, so it is
    // invalidated before painting again.
    eggStrip.invalidate();
    ASSERT_TRUE(eggStrip.paintBitmap());
    dumpViewImage(eggStrip.image, "egg-status-strip");
    int text = 0;
    // Each pixel unlike the background adds one. The text at this point is the contact quotient
    // alone, as dEGG peaks are still in use.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            text += QColor(eggStrip.image.pixel(x, y)) != background;
    EXPECT_GT(text, 20);
}

} // namespace
