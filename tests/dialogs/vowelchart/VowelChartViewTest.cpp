// The vowel chart view over a real engine: its mapping, the rulers' point with the read-out and
// the crosshair, the resonance matrix, the pointer (probe, clamping, panning, zooming, snapping,
// playing), the vowel-editing mode and the cost of pointer moves.
#include "tests/dialogs/vowelchart/VowelChartFixture.h"

#include "engine/control/facade/AppEngine.h"
#include "options/OvertoneSlider.h"
#include "options/SliderData.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cmath>

namespace VowelChartViewTestDetail {

class ChartView : public VowelChartFixture
{
protected:
    void SetUp() override
    {
        VowelChartFixture::SetUp();
        makeView();
    }
    void TearDown() override
    {
        view.reset();
        VowelChartFixture::TearDown();
    }
    void makeView()
    {
        // Destroys the old view before the new one is built. Assignment alone would construct the
        // new view first, and for a moment two views would share the engine and the host.
        view.reset();
        view = std::make_unique<IPAChartView>(nullptr, engine.get(), &host);
        // The tests count on this size: their pixel positions and the right edge at 400 are
        // written for it.
        view->resize(400, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    QWidget* viewport() const { return view->viewport(); }
    // Pixels in a rectangle where the shown chart differs from its background image, which holds
    // everything but the foreground.
    int foregroundPixels(const QRect& area)
    {
        // Both images are brought to the same format, so that equal colours compare as equal
        // numbers.
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage base = view->backgroundImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        // The area is cut to the image, so a rectangle that reaches past an edge is counted in
        // part and one wholly outside gives 0.
        for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), shot.height() - 1); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(area.right(), shot.width() - 1); ++x)
                if (shot.pixel(x, y) != base.pixel(x, y))
                    ++count;
        return count;
    }
    void setSlider(float fundamental)
    {
        SliderData& sliders = engine->currentSliderData();
        sliders.setNumSliders(1, true);
        ASSERT_NE(sliders.slider(0), nullptr);
        sliders.slider(0)->fundamental = fundamental;
        // The fundamental is written straight into a field, which tells nobody. The dispatch is
        // what lets listeners such as the view work out their matrix again.
        engine->listenerLists().appEngineListeners.dispatch(
            [](AppEngineListener* l) { l->onSlidersChanged(); });
    }

    std::unique_ptr<IPAChartView> view;
};

bool powerOfTwo(double ratio)
{
    // Rounds first, so a ratio of 3.98 read back from a pixel counts as 4. A power of two has a
    // single bit set: 4 & 3 is 0, while 12 & 11 is 8. The lower bound of 1 keeps out 0, which
    // would pass the bit test.
    const double n = std::round(ratio);
    return n >= 1 && (int(n) & (int(n) - 1)) == 0;
}

bool powerOfTwoPair(double i, double j)
{
    // Both numbers must qualify: harmonics 4 and 8 do, 4 and 12 do not.
    return powerOfTwo(i) && powerOfTwo(j);
}

} // namespace VowelChartViewTestDetail

using VowelChartViewTestDetail::ChartView;
using VowelChartViewTestDetail::powerOfTwoPair;

TEST_F(ChartView, MapsTheDefaultRangesOntoThePlotAndBack)
{
    ASSERT_EQ(view->viewport()->width(), 400);
    const int left = view->leftMargin();
    const int bottom = view->plotBottom();
    ASSERT_GT(left, 0);
    ASSERT_GT(bottom, 300);
    // F1 grows from 200 at the left margin to 1200 at the right edge. F2 runs upwards, from 400 at
    // the plot's bottom to 3000 at row 0.
    EXPECT_NEAR(view->positionForValues(200, 1000).x(), left, 0.5);
    EXPECT_NEAR(view->positionForValues(1200, 1000).x(), 400, 0.5);
    EXPECT_NEAR(view->positionForValues(500, 400).y(), bottom, 0.5);
    EXPECT_NEAR(view->positionForValues(500, 3000).y(), 0, 0.5);
    // The first vowel of "de - male" falls into the upper left quarter on either scale: 263 is
    // near the low end of F1 and 2171 is in the upper part of F2.
    const QPointF first = view->positionForValues(263, 2171);
    EXPECT_LT(first.x(), left + (400 - left) / 2.0);
    EXPECT_LT(first.y(), bottom / 2.0);

    // The linear scale comes last because the check after the loop depends on it: the middle is
    // 200 + 1000 / 2 = 700, where the logarithmic scale would give about 490.
    for (bool logarithmic : {true, false}) {
        engine->options().vowelChartIsLog = logarithmic;
        // Writing to the options does not reach the view by itself; it takes them over here.
        view->applyOptions();
        for (const QPointF& p : {QPointF(left + 3.5, 10.25), QPointF(200, 200), QPointF(399, bottom - 1.0)}) {
            // A round trip from pixel to frequency and back. The values pass through float, and
            // one pixel of deviation is allowed.
            const QPointF back = view->positionForValues(float(view->f1AtX(p.x())), float(view->f2AtY(p.y())));
            EXPECT_NEAR(back.x(), p.x(), 1.0) << logarithmic;
            EXPECT_NEAR(back.y(), p.y(), 1.0) << logarithmic;
        }
    }
    // Linear: the middle of the plot is the middle of the range.
    EXPECT_NEAR(view->f1AtX(left + (400 - left) / 2.0), 700.0, 3.0);
}

TEST_F(ChartView, RulersShowTheirLinesAndTwoOfThemTheReadout)
{
    const int bottom = view->plotBottom();
    // The read-out's lines stand right-aligned above the horizontal axis, clear of the fR1 label.
    const QRect readout(300, bottom - 50, 95, 30);
    struct Case
    {
        std::vector<float> rulers;
        bool horizontalLine;
        bool readoutShown;
    };
    // A single ruler sets F1 alone, so there is a vertical line but neither a horizontal one nor a
    // read-out. The second ruler supplies F2 and brings both.
    for (const Case& c : {Case{{500.0f}, false, false}, Case{{500.0f, 1500.0f}, true, true}}) {
        openRecording(c.rulers);
        // openRecording fills the ruler data directly, so the view has to be told to redraw its
        // foreground.
        view->updateGraphicsScene();
        const int x = int(std::round(view->positionForValues(500, 1000).x()));
        const int y = int(std::round(view->positionForValues(500, 1500).y()));
        // A strip three pixels wide near the top of the plot, well above the fR2 line, so that the
        // fR1 line alone can account for the difference.
        EXPECT_GT(foregroundPixels(QRect(x - 1, 5, 3, 20)), 0) << "the fR1 line";
        // Tested in both directions: the line must be there with two rulers and missing with one.
        // The strip hugs the left margin, away from the fR1 line.
        EXPECT_EQ(foregroundPixels(QRect(view->leftMargin() + 5, y - 1, 20, 3)) > 0, c.horizontalLine) << "the fR2 line";
        EXPECT_EQ(foregroundPixels(readout) > 0, c.readoutShown);
    }
}

TEST_F(ChartView, HoveringShowsTheCrosshairAndFrequenciesAndLeavingRemovesThem)
{
    // No recording is open here, so what appears in the foreground comes from the pointer and not
    // from rulers.
    hover(viewport(), QPointF(200, 120));
    EXPECT_NEAR(view->shownF1(), view->f1AtX(200), 0.5);
    EXPECT_NEAR(view->shownF2(), view->f2AtY(120), 0.5);
    // Rows 20 to 39 lie above the pointer at 120, so this strip catches the vertical line of the
    // crosshair and not something drawn at the point itself.
    EXPECT_GT(foregroundPixels(QRect(199, 20, 3, 20)), 0);
    EXPECT_GT(foregroundPixels(QRect(300, view->plotBottom() - 50, 95, 30)), 0) << "the read-out of the hover point";
    QEvent leave(QEvent::Leave);
    // The leave event goes to the view and not to its viewport, unlike the pointer events.
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_EQ(foregroundPixels(QRect(199, 20, 3, 20)), 0);
}

TEST_F(ChartView, TheResonanceMatrixLiesOnOrAboveTheDiagonalWithOctavesApart)
{
    setSlider(100.0f);
    // A slider by itself is not enough: both lists stay empty until a session exists.
    EXPECT_TRUE(view->matrixCrosses().empty()) << "no crosses without a recording";
    EXPECT_TRUE(view->octaveCrosses().empty());
    openRecording();
    // Set again because openRecording neither touches the sliders nor sends the notification that
    // follows a change to them.
    setSlider(100.0f);
    ASSERT_FALSE(view->matrixCrosses().empty());
    ASSERT_FALSE(view->octaveCrosses().empty());
    // Each cross is a horizontal then a vertical line; their meeting point is the harmonic pair.
    auto check = [&](const std::vector<QLine>& lines, bool octave) {
        // Steps by two since a cross takes two entries. The bound k + 1 < size keeps the second
        // entry inside the list.
        for (size_t k = 0; k + 1 < lines.size(); k += 2) {
            const QPointF centre(lines[k + 1].x1(), lines[k].y1());
            const double f1 = view->f1AtX(centre.x());
            const double f2 = view->f2AtY(centre.y());
            // Dividing by the fundamental of 100 Hz turns a frequency into a harmonic number: 400
            // Hz is 4 and 1200 Hz is 12.
            const double i = f1 / 100.0;
            const double j = f2 / 100.0;
            // Compared after rounding, because line positions are whole pixels and read back
            // slightly off. Equal numbers are allowed; they lie on the diagonal.
            EXPECT_GE(std::round(j), std::round(i)) << "below the diagonal at " << f1 << ", " << f2;
            // Checks the sorting both ways: 4 with 8 must be among the octave crosses, 4 with 12
            // among the others, and neither kind may slip into the wrong list.
            EXPECT_EQ(powerOfTwoPair(i, j), octave) << f1 << ", " << f2;
        }
    };
    check(view->matrixCrosses(), false);
    check(view->octaveCrosses(), true);
}

TEST_F(ChartView, APressWhereF1ExceedsF2ActsOnTheDiagonal)
{
    openRecording();
    // Bottom right: F1 near 1100 Hz, F2 near 450 Hz.
    const QPointF below = view->positionForValues(1100, 450);
    // F2 is kept and F1 is lowered to meet it, so a press near 1100 and 450 Hz goes out as roughly
    // 450 and 450.
    press(viewport(), below);
    release(viewport(), below);
    ASSERT_FALSE(host.formants.empty());
    // Covers whatever the release sent too, not just the press.
    for (const auto& [f1, f2] : host.formants)
        EXPECT_LE(f1, f2);
    EXPECT_NEAR(host.formants.front().first, host.formants.front().second, 2.0f);
    EXPECT_NEAR(host.formants.front().second, 450.0f, 10.0f);
}

TEST_F(ChartView, WithoutARecordingAPressSendsNoFormants)
{
    // The fixture's SetUp opens no session, so leaving out openRecording is what makes this case.
    press(viewport(), QPointF(150, 150));
    release(viewport(), QPointF(150, 150));
    EXPECT_TRUE(host.formants.empty());
}

TEST_F(ChartView, PlayingVowelsStartsAtThePressAndStopsAtTheRelease)
{
    openRecording();
    for (bool play : {true, false}) {
        // The option is changed without applyOptions, so it has to be looked up when the pointer
        // acts.
        engine->options().vowelChartPlayVowels = play;
        // The counters run on for the life of the host; clearing them makes the second round
        // independent of the first.
        host.starts = host.stops = 0;
        press(viewport(), QPointF(150, 150));
        EXPECT_EQ(host.starts, play ? 1 : 0);
        // Checked between press and release, so a start followed at once by a stop would fail.
        EXPECT_EQ(host.stops, 0);
        release(viewport(), QPointF(150, 150));
        EXPECT_EQ(host.stops, play ? 1 : 0);
    }
}

TEST_F(ChartView, CtrlDragPansAndStoresTheRangesAndTheWheelZoomsAboutThePointer)
{
    Options::BrisantoGraphOptions& o = engine->options();
    // Control turns the press into a pan. It is held for the move as well, while the release
    // helper sends no modifiers.
    press(viewport(), QPointF(200, 200), Qt::ControlModifier);
    drag(viewport(), QPointF(150, 230), Qt::ControlModifier);
    release(viewport(), QPointF(150, 230));
    // Dragging left by 50 pixels shows higher F1; dragging down by 30 shows higher F2.
    EXPECT_GT(o.vowelChartF1Min, 200.0);
    EXPECT_GT(o.vowelChartF1Max, 1200.0);
    EXPECT_GT(o.vowelChartF2Min, 400.0);
    EXPECT_GT(o.vowelChartF2Max, 3000.0);
    // On the logarithmic scale a pan multiplies both ends by the same factor, so their ratio stays
    // 1200 / 200 = 6 and the span stays log2(6).
    EXPECT_NEAR(std::log2(o.vowelChartF1Max / o.vowelChartF1Min), std::log2(6.0), 1e-6) << "the span is kept";
    // The test does not call applyOptions, so the view must have taken the ranges over during the
    // drag.
    EXPECT_NEAR(view->f1AtX(view->leftMargin()), o.vowelChartF1Min, 0.5) << "the view took the new ranges";

    const double spanBefore = std::log2(o.vowelChartF1Max / o.vowelChartF1Min);
    const QPointF at(250, 150);
    const double f1Before = view->f1AtX(at.x());
    // An angle delta of 120 is one notch of a usual wheel. It divides the logarithmic span by 1.1,
    // from about 2.585 octaves to 2.350.
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    EXPECT_NEAR(spanBefore / std::log2(o.vowelChartF1Max / o.vowelChartF1Min), 1.1, 1e-3);
    // The frequency under the pointer must stay in place while the two ends of the range close in
    // on it.
    EXPECT_NEAR(view->f1AtX(at.x()), f1Before, f1Before * 0.01) << "zoomed about the pointer";
}

TEST_F(ChartView, TheProbeSnapsToTheResonanceMatrixUnlessAltIsHeld)
{
    openRecording();
    setSlider(100.0f);
    // A few pixels off the cross of harmonics 4 and 12 (400 Hz, 1200 Hz).
    const QPointF cross = view->positionForValues(400, 1200);
    // Four across and three down is 5 pixels from the cross, well inside the snapping distance of
    // 16.
    const QPointF near = cross + QPointF(4, 3);
    // The press lands 30 pixels away from the cross, and its record is dropped so that the checks
    // below judge the moves alone.
    press(viewport(), cross + QPointF(30, 0));
    host.formants.clear();
    drag(viewport(), near);
    ASSERT_FALSE(host.formants.empty());
    EXPECT_NEAR(host.formants.back().first, 400.0f, 1.0f);
    EXPECT_NEAR(host.formants.back().second, 1200.0f, 2.0f);
    // Five pixels right of the cross is at least 9 Hz above 400, so an unsnapped value clears the
    // limit of 3 Hz with room to spare.
    drag(viewport(), near + QPointF(1, 0), Qt::AltModifier);
    EXPECT_GT(std::fabs(host.formants.back().first - 400.0f), 3.0f);
    // Beyond 16 pixels there is nothing to snap to.
    drag(viewport(), cross + QPointF(20, 0));
    EXPECT_GT(std::fabs(host.formants.back().first - 400.0f), 3.0f);
    release(viewport(), cross);
}

TEST_F(ChartView, EditingModeMakesVowelNodesOnceAndLeavingRemovesThem)
{
    const size_t vowels = engine->ipaChartData().vowels.size();
    ASSERT_EQ(vowels, 16u);
    // Entering twice must not double the nodes: 16 vowels give 16 nodes, not 32. Leaving twice
    // below must be harmless in the same way.
    view->enterEditVowelPositionsMode();
    view->enterEditVowelPositionsMode();
    EXPECT_TRUE(view->isEditingVowelPositions());
    EXPECT_EQ(view->vowelNodeItems().size(), vowels);
    EXPECT_TRUE(view->stopEditingButton()->isVisible());
    const QPointF first = view->vowelNodeItems().front()->pos();
    EXPECT_NEAR(first.x(), view->positionForValues(263, 2171).x(), 1.0);
    EXPECT_NEAR(first.y(), view->positionForValues(263, 2171).y(), 1.0);

    // The spy is attached after editing has begun, so it counts what repositionNodes causes and
    // not what happened while the nodes were made.
    QSignalSpy moved(view.get(), &IPAChartView::modifiedVowelPositionByMouse);
    view->repositionNodes();
    EXPECT_EQ(moved.count(), 0) << "programmatic moves are not drags";

    view->leaveEditVowelPositionsMode();
    view->leaveEditVowelPositionsMode();
    EXPECT_FALSE(view->isEditingVowelPositions());
    EXPECT_TRUE(view->vowelNodeItems().empty());
    EXPECT_FALSE(view->stopEditingButton()->isVisible());
    // Other kinds of item may remain in the scene; the cast gives null for those and a pointer for
    // a leftover vowel node.
    for (QGraphicsItem* item : view->scene()->items())
        EXPECT_EQ(dynamic_cast<VowelNode*>(item), nullptr);
}

TEST_F(ChartView, ARebuildRequestDuringEditingLeavesNoStaleVowelNodes)
{
    // Two tone generator nodes give the rebuild something of its own to create, which the check on
    // pathNodes then finds beside the vowel nodes.
    engine->toneGeneratorOptions().nodes.resize(2);
    view->enterEditVowelPositionsMode();
    // Asks for a rebuild while the vowel nodes are listed. If the scene were emptied without
    // renewing that list, it would be left with pointers to deleted items.
    engine->notifyToneGeneratorChanged(nullptr, true);
    // Every listed vowel node is still an item of the scene, and leaving deletes each once.
    const auto items = view->scene()->items();
    for (Node* node : view->vowelNodeItems())
        EXPECT_TRUE(items.contains(node));
    EXPECT_EQ(view->vowelNodeItems().size(), engine->ipaChartData().vowels.size());
    EXPECT_EQ(view->pathNodes().size(), 2u);
    view->leaveEditVowelPositionsMode();
    EXPECT_TRUE(view->vowelNodeItems().empty());
}

TEST_F(ChartView, PointerMovesRebuildNoChartImage)
{
    // Qt gives an image a new cache key when its contents are changed or replaced, so an equal key
    // shows that 100 moves left the image alone.
    const qint64 before = view->chartImage().cacheKey();
    for (int i = 0; i < 100; ++i)
        hover(viewport(), QPointF(100 + i, 100 + (i % 7)));
    EXPECT_EQ(view->chartImage().cacheKey(), before);
}

TEST_F(ChartView, HarmonicVowelsAddIntervalLinesToTheChartImage)
{
    // A deep copy, so the earlier pixels survive when the view draws its image again.
    const QImage plain = view->chartImage().copy();
    engine->options().vowelChartHarmonicVowels = true;
    view->applyOptions();
    EXPECT_NE(view->chartImage(), plain);
    // The view learns the language by asking the host. Only the cache key is compared afterwards,
    // so the test does not depend on the pixels being different.
    host.english = false;
    const qint64 english = view->chartImage().cacheKey();
    view->applyOptions();
    EXPECT_NE(view->chartImage().cacheKey(), english) << "a language change makes a new image";
}

namespace VowelChartViewTestDetail {

// The pixels where the chart's background with these vowels differs from the one without any.
QRect vowelInk(IPAChartView& view, AppEngine& engine, const std::vector<Vowel>& vowels)
{
    // Works on the engine's copy of the set, so a caller can loop over the program's sets
    // meanwhile. The vowels passed in remain in the engine afterwards.
    engine.ipaChartData().vowels.clear();
    view.applyOptions();
    const QImage empty = view.backgroundImage().convertToFormat(QImage::Format_RGB32);
    engine.ipaChartData().vowels = vowels;
    view.applyOptions();
    const QImage shown = view.backgroundImage().convertToFormat(QImage::Format_RGB32);
    // Starts as a null rectangle and stays empty if no pixel differs. Otherwise it grows to the
    // bounding box: pixels at (10, 10) and (14, 12) give 5 by 3.
    QRect ink;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != empty.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace VowelChartViewTestDetail

// Every vowel of every factory set shows whole at the chart's default range: its disc and symbol
// are as large as in the middle of the chart and lie inside the plot, also the "i" of
// "ja - female" (F2 2943 Hz, a few pixels below the top) and of "us - children" (3081 Hz, a few
// above it). A vowel far outside the range is not pulled in.
TEST_F(ChartView, EveryFactoryVowelShowsWholeAtTheDefaultRange)
{
    using VowelChartViewTestDetail::vowelInk;
    const Options::BrisantoGraphOptions& o = engine->options();
    // The expected positions rest on this default range, so a changed default stops the test here
    // and not with a puzzling failure further down.
    ASSERT_EQ(o.vowelChartF2Max, 3000.0);
    ASSERT_EQ(o.vowelChartF1Min, 200.0);
    const QRect plot(view->leftMargin(), 0, view->viewport()->width() - view->leftMargin(), view->plotBottom());
    int sets = 0;
    for (const auto& [name, set] : objects.ipaChartProfiles.profiles) {
        if (!set.isDefault)
            continue;
        ++sets;
        for (const Vowel& vowel : set.vowels) {
            SCOPED_TRACE(QString::fromStdWString(name).toStdString() + " " + vowel.symbol.toStdString());
            // The same symbol moved to the middle of the chart serves as the measure of its full
            // size, since widths differ from symbol to symbol.
            Vowel middle = vowel;
            middle.f1 = 500.0f;
            middle.f2 = 1100.0f;
            const QRect whole = vowelInk(*view, *engine, {middle});
            const QRect shown = vowelInk(*view, *engine, {vowel});
            ASSERT_FALSE(whole.isEmpty());
            EXPECT_TRUE(plot.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                              << shown.height() << " outside the plot " << plot.width() << "x"
                                              << plot.height() << " from x " << plot.x();
            // A vowel cut off at an edge would leave a smaller box than in the middle. One pixel
            // is allowed for where the drawing falls on the pixel grid.
            EXPECT_NEAR(shown.width(), whole.width(), 1);
            EXPECT_NEAR(shown.height(), whole.height(), 1);
        }
    }
    // Without this the loop would pass with nothing checked if no factory set were present.
    EXPECT_GE(sets, 10) << "the factory sets were not all loaded";

    Vowel far;
    far.symbol = QStringLiteral("i");
    far.f1 = 300.0f;
    // One octave above the top of the range, so about a third of the plot's height beyond it on
    // the logarithmic scale.
    far.f2 = 6000.0f;
    EXPECT_TRUE(vowelInk(*view, *engine, {far}).intersected(plot).isEmpty());
}
