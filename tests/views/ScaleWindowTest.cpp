// Scale panes: the inside test and cursor line, the drag state's auto-scroll steps and timer,
// the size calculators, and the time scales: presses handed to the view as selection drags,
// scrolling steps, the time ruler's scale, and the painted selection band read back from the
// scale's image.

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "views/AnalyzerDisplayModes.h"
#include "foundation/FrameNumberFormatter.h"
#include "render/ContextMenuKinds.h"
#include "views/ScaleWindow.h"
#include "views/StatusbarHost.h"
#include "views/TimeRulerTimeScale.h"
#include "views/TimeRulerView.h"
#include "views/TimeScaleBase.h"
#include "views/states/TimeRulerViewStates.h"

#include "views/fakes/FakeViewSession.h"
#include "views/fakes/PointerEvents.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace ScaleWindowTestDetail {

using namespace ViewFakes;

class DraggableScale final : public ScaleWindow
{
public:
    explicit DraggableScale(render::FileSession* s) : ScaleWindow(s, nullptr, nullptr, ScaleStateId::Wait, nullptr, 30) {}
    bool canDrag(int, const QPoint&) override { return true; }
    void dragTo(int, double startValue, int pixel) override { drags.push_back({startValue, pixel}); }
    void autoScroll(int step) override { steps.push_back(step); }
    double valueAt(const QPoint& point) override { return point.x() * 10.0; }

    struct Drag
    {
        double startValue;
        int pixel;
    };
    std::vector<Drag> drags;
    std::vector<int> steps;
};

struct Scales : ::testing::Test
{
    Session session;
    Engine engine{&session};
};

TEST_F(Scales, InsideTestAndCursorLineRespectTheStartMargin)
{
    DraggableScale scale(&session);
    scale.setGeometry(QRect(0, 0, 400, 30));
    scale.startMargin = 40;
    EXPECT_FALSE(scale.isInsideScale({40, 10}));
    EXPECT_TRUE(scale.isInsideScale({41, 10}));
    EXPECT_FALSE(scale.isInsideScale({400, 10}));
    scale.showCursorAt({39, 10});
    EXPECT_EQ(scale.cursorPixel, 0);
    scale.showCursorAt({120, 10});
    EXPECT_EQ(scale.cursorPixel, 120);
    scale.hideCursor();
    EXPECT_EQ(scale.cursorPixel, 0);
    scale.setHorizontal(false);
    scale.hideCursor();
    EXPECT_EQ(scale.cursorPixel, -1);

    // Hovering over the margin does nothing; a press there does not drag.
    scale.setHorizontal(true);
    EXPECT_FALSE(scale.controller.currentState()->mouseMoved(0, {30, 10}));
    EXPECT_TRUE(scale.controller.currentState()->mouseMoved(0, {130, 10}));
    EXPECT_EQ(scale.cursorPixel, 130);
}

TEST_F(Scales, DragAutoScrollsPastTheFifteenPixelLines)
{
    DraggableScale scale(&session);
    scale.setGeometry(QRect(0, 0, 400, 30));
    scale.startMargin = 40;
    press(&scale, {200, 10});
    ASSERT_EQ(scale.controller.currentState(), scale.controller.stateAt(ScaleStateId::Move));
    EXPECT_TRUE(scale.isDragging);
    move(&scale, {60, 10});
    ASSERT_EQ(scale.drags.size(), 1u);
    EXPECT_DOUBLE_EQ(scale.drags.back().startValue, 2000.0);

    const struct
    {
        int x;
        int step;
    } cases[] = {{55, 0}, {50, 5}, {-100, 155}, {385, 0}, {390, -5}, {600, -215}};
    auto* drag = static_cast<ScaleWindowStates::SWMoveState*>(scale.controller.currentState());
    for (const auto& c : cases) {
        move(&scale, {c.x, 10});
        EXPECT_TRUE(drag->autoScrolling) << c.x;
        EXPECT_EQ(drag->step, c.step) << c.x;
        EXPECT_TRUE(scale.autoScrollTimer.isActive());
        drag->timerFired(0);
        EXPECT_EQ(scale.steps.back(), c.step) << c.x;
    }
    EXPECT_EQ(scale.drags.size(), 1u);

    // Back inside, the drag continues from the far end's corner without a jump.
    move(&scale, {300, 10});
    ASSERT_EQ(scale.drags.size(), 2u);
    EXPECT_EQ(scale.controller.anchorPosition(), QPoint(400, 0));
    EXPECT_DOUBLE_EQ(scale.drags.back().startValue, 4000.0);
    EXPECT_EQ(scale.drags.back().pixel, 300);
    release(&scale, {300, 10});
    EXPECT_EQ(scale.controller.currentState(), scale.controller.stateAt(ScaleStateId::Wait));
    EXPECT_FALSE(scale.isDragging);
    EXPECT_FALSE(scale.autoScrollTimer.isActive());
}

TEST_F(Scales, HeldDragKeepsScrollingEvery25Ms)
{
    DraggableScale scale(&session);
    scale.setGeometry(QRect(0, 0, 400, 30));
    press(&scale, {200, 10});
    move(&scale, {5, 10});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200 && scale.steps.size() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(scale.steps.size(), 3u);
    for (int step : scale.steps)
        EXPECT_EQ(step, 10);
    release(&scale, {5, 10});
}

TEST_F(Scales, SizeCalculatorsAnswerFromFontAndOptions)
{
    ScaleWindowSizeCalculator calculator(0);
    ASSERT_GT(calculator.fontHeight, 0);
    calculator.setHorizontal(true);
    EXPECT_EQ(calculator.thickness(false), calculator.fontHeight + AxisPainter::scaledTitleGap());
    calculator.setHorizontal(false);
    EXPECT_EQ(calculator.thickness(false), calculator.painter.labelWidth(false));
    EXPECT_EQ(calculator.thickness(true), calculator.fontHeight + AxisPainter::scaledTitleGap());
    EXPECT_EQ(calculator.labelThickness(true), int(std::lround(1.5 * calculator.fontHeight)));
    EXPECT_EQ(calculator.labelThickness(false), calculator.painter.labelWidth(false));

    engine.appOptions.windowLayout.useVerticalScaleText = true;
    calculator.customUIChanged();
    EXPECT_EQ(calculator.thickness(false), calculator.fontHeight + AxisPainter::scaledTitleGap());
    EXPECT_EQ(calculator.labelThickness(false), int(std::lround(1.5 * calculator.fontHeight)));

    AmplitudeScaleWindowSizeCalculator amplitude;
    EXPECT_EQ(amplitude.painter.titleIndex, 6);
    engine.appOptions.windowLayout.waveformUseDB = true;
    amplitude.customUIChanged();
    EXPECT_EQ(amplitude.painter.titleIndex, 4);
    EXPECT_EQ(CQHistoryScaleSizeCalculator().painter.titleIndex, 11);
}

// A time ruler with its time scale under it: ten seconds over 1000 pixels each.
struct TimeScales : Scales
{
    TimeScales()
    {
        RangedViewTolerances::recompute(1.0);
        ruler = std::make_unique<TimeRulerView>(&session, nullptr, 2);
        ruler->setGeometry(QRect(0, 0, 1000, 60));
        session.input.displayMode = AnalyzerDisplayModes::spectrogram();
        session.input.width = 200;
        session.rulerModel.columnCount = 1000;
        scale = std::make_unique<TimeRulerTimeScale>(&session, nullptr, ruler.get(), 3);
        scale->setGeometry(QRect(0, 60, 1000, 24));
        scale->valueMin = 0.0;
        scale->valueMax = 10.0;
        scale->paintBitmap();  // builds the scale's mapping
        session.input.requestedColumns = FrameRange(100, 300);
    }

    int rulerState() const
    {
        return static_cast<int>(ruler->controller.currentStateId<TimeRulerViewStates::StateId>());
    }

    std::unique_ptr<TimeRulerView> ruler;
    std::unique_ptr<TimeRulerTimeScale> scale;
};

TEST_F(TimeScales, PressesHandTheGestureToTheViewEdgeFirst)
{
    session.timeRange.markerPair = FrameRange(96000, 192000);  // pixels 200 and 400
    EXPECT_TRUE(scale->isControlling(ruler.get()));
    EXPECT_EQ(scale->controller.currentState(), scale->controller.stateAt(ScaleStateId::TimeWait));

    press(scale.get(), {201, 10}, Qt::ControlModifier);
    EXPECT_EQ(rulerState(), 7) << "Ctrl on an edge modifies the edge";
    ruler->controller.setState(TimeRulerViewStates::StateId::Wait);

    press(scale.get(), {300, 10}, Qt::ControlModifier);
    EXPECT_EQ(rulerState(), 5);
    ruler->controller.setState(TimeRulerViewStates::StateId::Wait);

    session.timeRange.cursorFrame = 24000;
    press(scale.get(), {300, 10}, Qt::ShiftModifier);
    EXPECT_EQ(rulerState(), 7);
    EXPECT_EQ(engine.selections.back().range, FrameRange(24000, 144000));
    ruler->controller.setState(TimeRulerViewStates::StateId::Wait);

    // Selection now 24000 .. 144000: pixels 50 and 300.
    press(scale.get(), {350, 10});
    EXPECT_EQ(scale->controller.currentState(), scale->controller.stateAt(ScaleStateId::Move));
    EXPECT_EQ(rulerState(), 0);
    release(scale.get(), {350, 10});
    EXPECT_EQ(scale->controller.currentState(), scale->controller.stateAt(ScaleStateId::TimeWait));
    EXPECT_EQ(engine.scrollsToCursor, 1);

    // Hovering over an edge shows the split pointer and withdraws the hover frame.
    move(scale.get(), {301, 10});
    ASSERT_FALSE(engine.hoverFrames.empty());
    EXPECT_EQ(engine.hoverFrames.back(), -1);

    // With the view gone the scale behaves as a plain one.
    ruler.reset();
    EXPECT_TRUE(scale->isControlling(nullptr));
    press(scale.get(), {301, 10}, Qt::ControlModifier);
    EXPECT_EQ(scale->controller.currentState(), scale->controller.stateAt(ScaleStateId::Move));
    release(scale.get(), {301, 10});
}

// The status bar as the scale's states reach it: records what a refresh reads from the pane.
class RecordingStatusbar final : public StatusbarHost
{
public:
    RecordingStatusbar() { StatusbarHost::setInstance(this); }
    ~RecordingStatusbar() override { StatusbarHost::setInstance(nullptr); }
    void showStatusFrom(const StatusbarSource* source) override
    {
        StatusRecord record;
        if (source)
            source->fillStatus(record);
        shown.push_back({source != nullptr, record.time, record.timeText});
    }

    struct Shown
    {
        bool fromPane;
        double time;
        QString text;
    };
    std::vector<Shown> shown;
};

TEST_F(TimeScales, HoverShowsTheTimeInTheSessionFormatAndLeavingClearsIt)
{
    RecordingStatusbar statusbar;
    FrameNumberFormatter format;
    session.format = &format;

    // Hovering follows the hover-cursor option: off, the status bar is left alone.
    engine.appOptions.enableHoverCursor = false;
    move(scale.get(), {500, 10});
    EXPECT_TRUE(statusbar.shown.empty());

    engine.appOptions.enableHoverCursor = true;
    const struct
    {
        int formatType;
        int x;
        double seconds;
        const char* text;
    } cases[] = {
        // The seconds type keeps two places before the point.
        {FrameNumberFormatter::Seconds, 125, 1.25, " 1.25s"},
        {FrameNumberFormatter::Seconds, 998, 9.98, " 9.98s"},
        {FrameNumberFormatter::Minutes, 750, 7.5, "0:07.50m"},
    };
    for (const auto& c : cases) {
        format.setType(c.formatType);
        move(scale.get(), {c.x, 10});
        ASSERT_FALSE(statusbar.shown.empty());
        EXPECT_TRUE(statusbar.shown.back().fromPane);
        EXPECT_NEAR(statusbar.shown.back().time, c.seconds, 1e-9) << c.x;
        EXPECT_EQ(statusbar.shown.back().text.toStdString(), c.text) << c.x;
    }

    // No time under the pointer: the value says so and there is no text.
    scale->hoverSeconds = -1.0;
    StatusRecord record;
    record.timeText = QStringLiteral("stale");
    scale->fillStatus(record);
    EXPECT_EQ(record.time, -1.0);
    EXPECT_TRUE(record.timeText.isEmpty());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(scale.get(), &leave);
    EXPECT_FALSE(statusbar.shown.back().fromPane) << "leaving clears the status bar";
    session.format = nullptr;
}

TEST(TimeScaleSteps, AutoScrollFramesCapTheMiddleDepths)
{
    const double secondsPerPixel = 0.01;
    const double secondsPerSample = 1.0 / 48000.0;
    const struct
    {
        int step;
        int frames;
    } cases[] = {{10, 240}, {15, 360}, {16, 360}, {50, 360}, {99, 360}, {100, 2400}, {120, 2880},
                 {-10, -240}, {-50, -360}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeScaleBase::autoScrollFrames(c.step, secondsPerPixel, secondsPerSample), c.frames * 10) << c.step;
}

TEST_F(TimeScales, FrequencyViewScrollingStopsAtTheRecordingEndOnly)
{
    // The frequency views' range as the plain time scale scrolls it.
    class PlainTimeScale final : public TimeScaleBase
    {
    public:
        PlainTimeScale(render::FileSession* s, RangedViewBase* v) : TimeScaleBase(s, nullptr, v, nullptr, 5) {}
    } plain(&session, ruler.get());
    plain.setGeometry(QRect(0, 0, 1000, 24));
    plain.valueMin = 0.0;
    plain.valueMax = 10.0;
    plain.paintBitmap();
    session.rulerModel.secondsPerFrame = 1.0 / SampleRate;
    session.input.width = 200;
    session.input.requestedColumns = FrameRange(100, 300);

    const int h = session.input.hopSize;
    plain.autoScroll(-10);
    EXPECT_LT(session.input.hopSize * session.input.requestedColumns.start, 100 * h) << "earlier times are not limited";
    EXPECT_EQ(engine.stateCursors.back(), session.input.hopSize * session.input.requestedColumns.start);

    session.input.requestedColumns = FrameRange(session.input.fileColumns - 200, session.input.fileColumns);
    session.input.fileLength = h * session.input.fileColumns;
    const FrameRange atEnd = session.input.requestedColumns;
    plain.autoScroll(10);
    EXPECT_EQ(session.input.requestedColumns, atEnd);
}

TEST_F(TimeScales, DraggingKeepsTheGrabbedFrameUnderThePointer)
{
    class PlainTimeScale final : public TimeScaleBase
    {
    public:
        PlainTimeScale(render::FileSession* s, RangedViewBase* v) : TimeScaleBase(s, nullptr, v, nullptr, 5) {}
    } plain(&session, ruler.get());
    plain.setGeometry(QRect(0, 0, 1000, 24));
    plain.valueMin = 0.0;
    plain.valueMax = 10.0;
    plain.paintBitmap();
    session.rulerModel.secondsPerFrame = 1.0 / SampleRate;
    session.input.requestedColumns = FrameRange(100, 300);  // samples 51200 .. 153600

    press(&plain, {500, 10});  // grabs 5.0 s = frame 240000
    ASSERT_EQ(plain.controller.currentState(), plain.controller.stateAt(ScaleStateId::Move));
    EXPECT_EQ(session.input.reticuleState, FreqViewModelInput::frozenReticule());
    const int updatesBefore = engine.viewUpdates;
    move(&plain, {400, 10});  // 4.0 s lies there now: the range moves 48000 samples later
    const int h = session.input.hopSize;
    EXPECT_NEAR(h * session.input.requestedColumns.start, 51200 + 48000, h);
    EXPECT_NEAR(h * session.input.requestedColumns.end, 153600 + 48000, h);
    EXPECT_EQ(engine.stateCursors.back(), h * session.input.requestedColumns.start);
    EXPECT_DOUBLE_EQ(plain.valueMin, double(h) * session.input.requestedColumns.start / SampleRate);
    EXPECT_DOUBLE_EQ(plain.valueMax, double(h) * session.input.requestedColumns.end / SampleRate);
    EXPECT_GT(engine.viewUpdates, updatesBefore);
    release(&plain, {400, 10});
    EXPECT_EQ(engine.scrollsToCursor, 1);
}

TEST_F(TimeScales, RulerScaleWheelInvertsCtrlAndDragPansTheShownRange)
{
    move(scale.get(), {500, 10});  // the wheel acts where the pointer last moved
    wheel(scale.get(), {500, 10}, 120);
    ASSERT_EQ(engine.zooms.size(), 1u);
    EXPECT_TRUE(engine.zooms.back().control);
    EXPECT_NEAR(engine.zooms.back().seconds, 5.0, 1e-9);
    wheel(scale.get(), {500, 10}, 120, Qt::ControlModifier);
    EXPECT_FALSE(engine.zooms.back().control);

    session.timeRange.range = FrameRange(48000, 240000);
    scale->dragTo(0, 96000.0, 100);  // frame 48000 lies under pixel 100
    EXPECT_EQ(session.timeRange.range, FrameRange(96000, 288000));
    EXPECT_EQ(scale->contextMenuKind(), ContextMenuTimelineTimeScale);
}

TEST_F(TimeScales, PaintedBandEdgesAndPlaybackLine)
{
    session.rulerModel.selection = FrameRange(100000, 200000);  // 2.083 s .. 4.167 s: pixels 208 .. 417
    session.rulerModel.secondsPerFrame = 1.0 / SampleRate;
    ruler->playCursorPixel = 600.0;
    // The background layer under the axis: band and edge lines. The view's playback line lies over
    // the picture, not in it.
    const auto paintBackground = [this](bool& cursorAllowed) {
        QImage image(scale->geometry.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        cursorAllowed = scale->paintBackground(painter);
        return image;
    };
    bool cursorAllowed = false;
    QImage image = paintBackground(cursorAllowed);
    const QRgb background = tableQColor(68).rgb();
    const QRgb band = tableQColor(69).rgb();
    const QRgb edge = tableQColor(5).rgb();
    ASSERT_NE(background, band);
    for (int y : {0, 12, 23}) {
        EXPECT_EQ(image.pixel(305, y), band) << y;
        EXPECT_EQ(image.pixel(150, y), background) << y;
        EXPECT_EQ(image.pixel(208, y), edge) << y;
        EXPECT_EQ(image.pixel(417, y), edge) << y;
        EXPECT_EQ(image.pixel(450, y), background) << y;
        EXPECT_EQ(image.pixel(600, y), background) << y;
    }
    scale->placePlayLine();
    EXPECT_TRUE(scale->lineOverPicture.contains(600, 0) && scale->lineOverPicture.contains(600, 23))
        << "the playback line is not over column 600";
    EXPECT_FALSE(scale->lineOverPicture.contains(602, 12));
    EXPECT_EQ(scale->lineOverPictureColour | 0xff000000u, (ColorTable::color(3) & 0x00ffffffu) | 0xff000000u);
    EXPECT_TRUE(cursorAllowed);
    // A cursor line on a band edge is left out.
    scale->cursorPixel = 208;
    paintBackground(cursorAllowed);
    EXPECT_FALSE(cursorAllowed);

    // Without a recording (no seconds per frame) there is no band and the cursor may show.
    session.rulerModel.secondsPerFrame = 0.0;
    scale->cursorPixel = 208;
    image = paintBackground(cursorAllowed);
    EXPECT_EQ(image.pixel(305, 12), background);
    EXPECT_TRUE(cursorAllowed);

    // The full paint puts the background under the axis into the pane's image.
    scale->imageValid = false;
    ASSERT_TRUE(scale->paintBitmap());
    EXPECT_FALSE(scale->paintBitmap()) << "an unchanged scale is not painted again";
}

TEST_F(TimeScales, RulerScaleAutoScrollMovesTheShownRangeUpToTheRecordingEnd)
{
    session.rulerModel.secondsPerFrame = 1.0 / SampleRate;
    const struct
    {
        FrameRange before;
        int step;
        FrameRange after;
    } cases[] = {
        {{0, 240000}, 10, {2400, 242400}},
        {{0, 240000}, 50, {3600, 243600}},
        {{0, 240000}, 100, {24000, 264000}},
        {{48000, 240000}, -120, {19200, 211200}},
        {{240000, FileFrames}, 10, {240000, FileFrames}},  // nothing lies beyond the end
        {{240000, FileFrames}, -10, {237600, FileFrames - 2400}},
    };
    for (const auto& c : cases) {
        session.timeRange.range = c.before;
        scale->autoScroll(c.step);
        EXPECT_EQ(session.timeRange.range, c.after) << c.step;
    }

    // The scale's time range follows the ruler's wave model.
    session.rulerModel.currentRange = FrameRange(10, 110);
    session.rulerModel.framesPerColumn = 480.0;
    session.manager.updateTimeRuler(TimeChangeLevel::GeometryChanged);
    EXPECT_DOUBLE_EQ(scale->valueMin, 0.1);
    EXPECT_DOUBLE_EQ(scale->valueMax, 1.1);
}

TEST_F(TimeScales, VerticalBandEndsAtTheAxisEnd)
{
    class PlainTimeScale final : public TimeScaleBase
    {
    public:
        PlainTimeScale(render::FileSession* s, RangedViewBase* v) : TimeScaleBase(s, nullptr, v, nullptr, 5) {}
    } plain(&session, ruler.get());
    plain.setHorizontal(false);
    plain.setGeometry(QRect(0, 0, 30, 500));
    plain.valueMin = 0.0;
    plain.valueMax = 10.0;
    plain.paintBitmap();  // 10 s over 500 rows
    session.rulerModel.selection = FrameRange(96000, 240000);  // 2 s .. 5 s: rows 100 .. 250
    session.rulerModel.secondsPerFrame = 1.0 / SampleRate;
    ruler->playCursorPixel = -1.0;
    const auto paint = [&plain] {
        QImage image(plain.geometry.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        plain.paintBackground(painter);
        return image;
    };
    const QRgb band = tableQColor(69).rgb();
    const QRgb background = tableQColor(68).rgb();
    // Without a length override the axis is the pane's height.
    QImage image = paint();
    EXPECT_EQ(image.pixel(15, 180), band);
    EXPECT_EQ(image.pixel(15, 50), background);
    EXPECT_EQ(image.pixel(15, 300), background);
    // A shorter axis cuts the band at its end.
    plain.lengthOverride = 200;
    image = paint();
    EXPECT_EQ(image.pixel(15, 180), band);
    EXPECT_EQ(image.pixel(15, 230), background);
}


// The ruler's scale is a picture of its own: a ruler that comes to span another time (a recording
// growing past the shown length) paints it again, so its labels never stay those of the old
// range; the playback line moves over it without painting it.
TEST_F(TimeScales, ANewRulerRangePaintsTheScaleAgainAndThePlaybackLineMovesOverIt)
{
    session.rulerModel.secondsPerFrame = 1.0 / SampleRate;
    session.rulerModel.currentRange = FrameRange(0, 1000);
    session.rulerModel.framesPerColumn = 10.0 * SampleRate / 1000.0;
    scale->timeRulerChanged();
    scale->paintBitmap();  // unless it showed ten seconds already
    ASSERT_FALSE(scale->paintBitmap());
    const double tenSecondsBefore = scale->mapping.toPixel(10.0);

    // Twenty seconds over the same columns: ten seconds now sit in the middle of the axis.
    session.rulerModel.framesPerColumn = 20.0 * SampleRate / 1000.0;
    scale->timeRulerChanged();
    EXPECT_DOUBLE_EQ(scale->valueMax, 20.0);
    EXPECT_TRUE(scale->paintBitmap()) << "the scale kept the picture of the old range";
    EXPECT_NEAR(scale->mapping.toPixel(10.0), tenSecondsBefore / 2.0, 10.0);

    // The ruler changes at every step of playback as its box follows the view: a change that
    // leaves the range and the box's edges on their pixels paints nothing again.
    auto boxAt = [&](double startPixel, double endPixel) {
        auto frameAt = [&](double pixel) { return static_cast<int>(std::lround(scale->mapping.toValue(pixel) * SampleRate)); };
        session.rulerModel.selection = FrameRange(frameAt(startPixel), frameAt(endPixel));
        scale->timeRulerChanged();
        return scale->paintBitmap();
    };
    EXPECT_TRUE(boxAt(100.0, 200.0)) << "a new box was not painted";
    EXPECT_FALSE(boxAt(100.2, 200.2)) << "a box moved within its pixels painted the scale again";
    EXPECT_TRUE(boxAt(101.0, 201.0)) << "the box did not follow a move to the next pixel";
    EXPECT_TRUE(boxAt(101.0, 240.0)) << "the box did not follow a moved end";

    // A moved playback position moves the line over the picture and paints no picture.
    auto playAt = [&](double pixel) {
        ruler->playCursorPixel = pixel;
        scale->playbackCursorChanged();
        return scale->paintBitmap();
    };
    for (double pixel : {300.0, 300.4, 301.0, 40.0}) {
        EXPECT_FALSE(playAt(pixel)) << "the scale painted its picture again for the line at " << pixel;
        EXPECT_TRUE(scale->lineOverPicture.contains(static_cast<int>(pixel), 5)) << pixel;
        EXPECT_EQ(scale->lineOverPicture.height(), scale->geometry.height());
    }
    EXPECT_FALSE(playAt(-1.0));
    EXPECT_TRUE(scale->lineOverPicture.isEmpty()) << "no position, no line";
}

// A time scale following its view paints a picture only once: when the line scrolls by whole
// pixels at the same zoom, the picture is shifted and painted anew only at its ends and where the
// line came in. Each shifted picture must be the one a scale painted from scratch at the new
// place shows, pixel for pixel.
TEST_F(TimeScales, AScrolledPictureIsTheFreshOneAndPaintsOnlyItsStrips)
{
    class FollowingScale final : public TimeScaleBase
    {
    public:
        FollowingScale(render::FileSession* s, RangedViewBase* v) : TimeScaleBase(s, nullptr, v, nullptr, 5)
        {
            startMargin = 37;
            endMargin = 11;
            setGeometry(QRect(0, 0, 1001, 24));
        }
    };
    FrameNumberFormatter format;
    format.setType(FrameNumberFormatter::Minutes);
    session.format = &format;
    session.rulerModel.secondsPerFrame = 1.0 / SampleRate;
    // A band from 3.1 s to 3.9 s, moving with the line.
    session.rulerModel.selection = FrameRange(148800, 187200);
    ruler->playCursorPixel = -1.0;
    FollowingScale scale(&session, ruler.get());
    const int extent = 1001 - 37 - 11;
    scale.cursorPixel = -1;

    // The line's start in pixels of the time line at a zoom of `pixelsPerSecond`.
    double pixelsPerSecond = 150.0;
    long long at = 0;
    const auto place = [&](FollowingScale& s) {
        s.valueMin = double(at) / pixelsPerSecond;
        s.valueMax = s.valueMin + extent / pixelsPerSecond;
        s.imageValid = false;
    };
    place(scale);
    ASSERT_TRUE(scale.paintBitmap());

    const struct
    {
        const char* what;
        int pixels;
        double zoom;  // a new zoom first, or 0
        bool shifted;
    } steps[] = {
        {"one pixel on", 1, 0.0, true},
        {"a few pixels on", 7, 0.0, true},
        {"past a label's width", 93, 0.0, true},
        {"back", -4, 0.0, true},
        {"far back", -211, 0.0, true},
        {"past the whole width", 1500, 0.0, false},
        {"on again", 3, 0.0, true},
        {"a new zoom", 0, 333.0, false},
        {"on at the new zoom", 5, 0.0, true},
        {"back at the new zoom", -60, 0.0, true},
        {"a zoom with ties on every tick", 0, 125.0, false},
        {"on with ties", 2, 0.0, true},
        {"back towards the band", -400, 0.0, true},
        {"back over the band", -360, 0.0, true},
        {"on with ties again", 1, 0.0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.zoom != 0.0) {
            at = std::llround(double(at) / pixelsPerSecond * step.zoom);
            pixelsPerSecond = step.zoom;
        }
        at += step.pixels;
        const long long shiftedBefore = scale.shiftedPictures;
        place(scale);
        ASSERT_TRUE(scale.paintBitmap());
        EXPECT_EQ(scale.shiftedPictures - shiftedBefore, step.shifted ? 1 : 0);
        if (step.shifted) {
            // The two ends (margin, first labels, title) and the strip scrolled in, not the whole.
            EXPECT_GE(scale.lastPaintedColumns, std::abs(step.pixels));
            EXPECT_LE(scale.lastPaintedColumns, 400 + std::abs(step.pixels)) << "the whole picture was painted";
        } else {
            EXPECT_EQ(scale.lastPaintedColumns, scale.image.width());
        }

        FollowingScale fresh(&session, ruler.get());
        fresh.cursorPixel = -1;
        place(fresh);
        ASSERT_TRUE(fresh.paintBitmap());
        ASSERT_EQ(fresh.shiftedPictures, 0);
        ASSERT_EQ(scale.image.size(), fresh.image.size());
        int differing = 0;
        int firstColumn = -1;
        for (int y = 0; y < fresh.image.height(); ++y)
            for (int x = 0; x < fresh.image.width(); ++x)
                if (scale.image.pixel(x, y) != fresh.image.pixel(x, y)) {
                    ++differing;
                    if (firstColumn < 0)
                        firstColumn = x;
                }
        EXPECT_EQ(differing, 0) << "pixels differ from column " << firstColumn << " at " << at << " px, "
                                << pixelsPerSecond << " px/s";
    }

    // Asked again without a move, the scale gives the picture it has.
    const long long unchangedBefore = scale.unchangedPictures;
    const QImage before = scale.image.copy();
    scale.imageValid = false;
    ASSERT_TRUE(scale.paintBitmap());
    EXPECT_EQ(scale.unchangedPictures - unchangedBefore, 1);
    EXPECT_EQ(scale.lastPaintedColumns, 0);
    EXPECT_EQ(scale.image, before);

    // Anything but a scroll paints the picture whole: a band that moves on its own, a hover line.
    const auto wholeAfter = [&](auto&& change) {
        change();
        at += 3;
        place(scale);
        const long long wholeBefore = scale.wholePictures;
        scale.paintBitmap();
        return scale.wholePictures - wholeBefore;
    };
    EXPECT_EQ(wholeAfter([&] { session.rulerModel.selection = FrameRange(148800, 200000); }), 1);
    EXPECT_EQ(wholeAfter([] {}), 0);
    EXPECT_EQ(wholeAfter([&] { scale.cursorPixel = 500; }), 1);
    EXPECT_EQ(wholeAfter([&] { scale.cursorPixel = -1; }), 1);
    EXPECT_EQ(wholeAfter([&] { scale.setGeometry(QRect(0, 0, 1001, 24)); }), 1) << "a new image";
    session.format = nullptr;
}

} // namespace ScaleWindowTestDetail
