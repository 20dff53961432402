// The vibrato panes: where values lie on the default scales, which points a run of measured
// values draws, the hover values they exchange, and the stripes "drawTempered" switches.
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "views/VibratoView.h"
#include "views/fakes/FakePaneSession.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(VibratoScaleTest, DefaultRangesPutFiveHertzAtTwoThirdsAndHundredCentsInTheMiddle)
{
    // A zero rate aside, these are freshly built settings, not the shared current options that
    // other tests here change, so the expected places depend on the defaults alone.
    const Options::VibratoDisplaySettings defaults;
    const double rateY = vibratoDeviceY(5.0, defaults.vibratoFreqMin, defaults.vibratoFreqMax);
    // Device y runs from -1 at the bottom of the range to 1 at the top, so (y + 1) / 2 is the
    // share of the pane's height; two thirds up means a device y of 1/3.
    EXPECT_NEAR((rateY + 1.0) / 2.0, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(vibratoDeviceY(100.0, defaults.vibratoExtentMin, defaults.vibratoExtentMax), 0.0, 1e-12);
    // An empty range leaves no span to divide by, so the result has to be exactly the middle, even
    // for a value outside it.
    EXPECT_EQ(vibratoDeviceY(3.0, 4.0, 4.0), 0.0);
}

// Each end of a run looks for the cycle nearest to its value, then steps one cycle outwards. In
// the first case 200 is nearest to 180, so the run opens at 80 instead of 200; 400 is nearest to
// 390, so it closes at 480. A rate of 0 means nothing was measured and ends the run.
TEST(VibratoCurveTest, RunsReachFromTheCycleBeforeTheirFirstValueToTheCycleAfterTheirLast)
{
    // One pixel per value makes each x equal to its position or cycle, so the results can be
    // compared exactly with the inputs.
    LinearMapping identity;
    identity.pixelsPerValue = 1.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double far = 1e9;
    struct Case
    {
        const char* name;
        std::vector<double> rates;
        std::vector<double> cycles;
        double visibleEnd;
        std::vector<double> xs;
        // Index into the points at which each run begins. Without cycles, 200 and 300 plus the
        // closing 400 fill indices 0 to 2, so the second run starts at 3.
        std::vector<int> starts;
    };
    // With no cycle after 390 the run closes at 500, the first unmeasured position. With the
    // visible end at 350, the point at 400 is still added, so the line reaches across the edge,
    // but the closing 480 is not.
    const Case cases[] = {
        {"run closed by a later cycle", {0, 5, 6, 7, 0, 0}, {80, 180, 290, 390, 480, 590}, far, {80, 300, 400, 480}, {0}},
        {"last cycle nearest: close at the zero", {0, 5, 6, 7, 0, 0}, {80, 180, 290, 390}, far, {80, 300, 400, 500}, {0}},
        {"run to the end: no closing point", {0, 5, 6, 7, 8, 9}, {80, 180, 290, 390, 480, 590}, far, {80, 300, 400, 500, 600}, {0}},
        {"no cycles: points stay where they are", {0, 5, 6, 0, 4, 0}, {}, far, {200, 300, 400, 500, 600}, {0, 3}},
        {"not a number counts as measured", {0, nan, 6, 0, 0, 0}, {}, far, {200, 300, 400}, {0}},
        {"stops past the visible end", {0, 5, 6, 7, 0, 0}, {80, 180, 290, 390, 480, 590}, 350, {80, 300, 400}, {0}},
    };
    for (const Case& c : cases) {
        VibratoTrack track;
        track.positions = {100, 200, 300, 400, 500, 600};
        track.rates = c.rates;
        track.cyclePositions = c.cycles;
        std::vector<QPointF> points;
        std::vector<int> starts;
        buildVibratoCurve(track, track.rates, identity, c.visibleEnd, -5, 10, points, starts);
        // The comparison covers x alone; heights are not checked here.
        std::vector<double> xs;
        for (const QPointF& p : points)
            xs.push_back(p.x());
        EXPECT_EQ(xs, c.xs) << c.name;
        EXPECT_EQ(starts, c.starts) << c.name;
    }
}

TEST(VibratoHoverTest, RatePaneCentrePublishesTheMidValueToTheRateScaleOnly)
{
    FakePaneSession session;
    VibratoRateView rate(&session, nullptr, 64);
    VibratoExtentView extent(&session, nullptr, 68);
    rate.setGeometry(QRect(0, 0, 300, 90));
    extent.setGeometry(QRect(0, 0, 300, 90));
    const auto& v = Options::BrisantoGraphOptions::current().vibratoDisplay;
    // Row 45 of 90 is the middle, and the value falls as y grows: maximum - y * range / 90.
    rate.setHover(QPoint(10, 45), false, true);
    ASSERT_FALSE(session.notices.empty());
    EXPECT_EQ(session.notices.back().kind, 0);
    EXPECT_DOUBLE_EQ(session.notices.back().value, (v.vibratoFreqMin + v.vibratoFreqMax) / 2.0);
    EXPECT_EQ(extent.hoverY, -1) << "the extent pane does not follow the rate";

    // Leaving: y = -1 publishes one pixel's worth above the top.
    rate.setHover(QPoint(-1, -1), false, true);
    EXPECT_DOUBLE_EQ(session.notices.back().value, v.vibratoFreqMax + (v.vibratoFreqMax - v.vibratoFreqMin) / 90.0);

    // A value from another pane of the same kind moves the line.
    session.notifyViewRangeListeners(nullptr, 1, 150.0);
    // Assumes the extent range is 0 to 200: 50 above the centre of 100 is 22.5 pixels up from row
    // 45, and 22.5 is cut to 22.
    EXPECT_EQ(extent.hoverY, int((150.0 - 100.0) * -90.0 / 200.0 + 45.0));
}

TEST(VibratoStripesTest, DrawTemperedOffDrawsNeitherCyclesNorGridRows)
{
    FakePaneSession session;
    VibratoRateView view(&session, nullptr, 64);
    view.setGeometry(QRect(0, 0, 300, 90));
    auto& options = Options::BrisantoGraphOptions::current();
    // Cycles are switched on first, so an empty sink below can only be due to drawTempered.
    options.analyzerDisplayType().setShowVibratoCycles(true);
    const std::vector<double> rows{10.0, 40.0, 70.0};
    // The view is given the address of the rows, so they must outlive the addStripes calls.
    view.gridRows = &rows;
    VibratoTrack track;
    track.cyclePositions = {0.0, 0.0};
    options.drawTempered = false;
    view.sink.clear();
    view.addStripes(&track);
    EXPECT_TRUE(view.sink.vertices().empty());
    options.drawTempered = true;
    view.addStripes(&track);
    // Grid rows always; the cycles lie in the shown range (0, 0) of a session without a view.
    EXPECT_EQ(view.sink.vertices().size(), (rows.size() + 2) * 4);
    // Four vertices per stripe: 20 with both cycles, 12 for the three rows alone. The options
    // object is shared, so this switch stays off for whatever runs next.
    options.analyzerDisplayType().setShowVibratoCycles(false);
    view.sink.clear();
    view.addStripes(&track);
    EXPECT_EQ(view.sink.vertices().size(), rows.size() * 4);
}

} // namespace

#include "render/GLTestSupport.h"
#include "render/ShaderProgramCache.h"
#include "views/ViewDump.h"

#include <QOpenGLFunctions>

namespace {

TEST(VibratoPaintTest, RateCurveAndCycleStripesAppearWhereTheTrackPutsThem)
{
    constexpr int W = 200, H = 90;
    GLTestContext gl(W, H);
    ASSERT_TRUE(gl.valid());
    isOpenGL33Available();
    gl.fbo->bind();
    initGLFunctions(true);
    ShaderProgramCache cache;
    auto& options = Options::BrisantoGraphOptions::current();
    options.drawTempered = true;
    // Both switches are set here because the stripes test changes the same shared options.
    options.analyzerDisplayType().setShowVibratoCycles(true);

    FakePaneSession session;
    // Frames 0 .. 2000 across the pane.
    session.freqInput.columnMapping = LinearMapping::fromRanges(0.0, 2000.0, 0.0, W);
    // Four columns of 500 frames cover the same 2000 frames as the mapping, which gives 0.1 pixel
    // per frame.
    session.freqInput.shownColumns = FrameRange(0, 4);
    session.freqInput.hopSize = 500;
    session.hasVibrato = true;
    for (int i = 0; i < 20; ++i) {
        session.vibrato.positions.push_back(i * 100.0 + 50.0);
        session.vibrato.rates.push_back(i >= 5 && i < 15 ? 5.0 : 0.0);
        session.vibrato.extents.push_back(0.0);
    }
    session.vibrato.cyclePositions = {300, 700, 1100, 1500, 1900};

    VibratoRateView view(&session, nullptr, 64);
    view.setGeometry(QRect(0, 0, W, H));
    gl.clear();
    view.initialiseGL(cache);
    view.paintGL();
    gl.context.functions()->glFinish();
    const QImage image = gl.read();
    dumpViewImage(image, "vibrato-rate");

    const QColor curve = fromColorRef(view.curveColour), stripe = fromColorRef(view.stripeColour);
    // Adds up the differences of the three channels, so blended edge pixels still match: 40 + 50 +
    // 50 passes, 50 in each does not.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 150;
    };
    // 5 Hz lies two thirds up: row 30.
    auto curveAt = [&](int x) {
        for (int y = 27; y <= 33; ++y)
            if (near(QColor(image.pixel(x, y)), curve))
                return true;
        return false;
    };
    // The run of positions 550 .. 1450: nearest boundaries 700 and 1500, so it reaches from the
    // boundary before (300, x 30) to the one after (1900, x 190).
    EXPECT_TRUE(curveAt(40));
    EXPECT_TRUE(curveAt(185));
    EXPECT_FALSE(curveAt(20));
    EXPECT_FALSE(curveAt(196));
    // A cycle stripe at 1100 frames: pixel column 110, away from the curve.
    EXPECT_TRUE(near(QColor(image.pixel(110, 80)), stripe));
    // Ten columns from the stripe at 110, this shows that the match there is not simply the
    // background.
    EXPECT_FALSE(near(QColor(image.pixel(100, 80)), stripe));

    options.drawTempered = false;
    // Without clearing, the stripe from the first painting would still be in the picture. The
    // cycles switch stays on, so its absence is the work of drawTempered, applied on a repaint
    // without initialising again.
    gl.clear();
    view.paintGL();
    gl.context.functions()->glFinish();
    EXPECT_FALSE(near(QColor(gl.read().pixel(110, 80)), stripe));
}

} // namespace
