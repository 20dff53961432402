/*
 * Drives a spectrogram pane with synthetic mouse, key and context menu events and checks which
 * state its controller ends in, what the hit test finds, and what the sliders, filters, rulers,
 * selections and undo history hold afterwards. The fixture joins a fake session, document and
 * engine to one real pane, and the tests read results back from those shared objects. Hits depend
 * on pixel positions left by the last layout pass, so a test that changes a slider directly has to
 * lay it out again before aiming at it. A few tests skip the pane and call the edit rules as plain
 * functions with numbers.
 */
#include "FreqViewFixtures.h"
#include "fakes/PointerEvents.h"
#include "fakes/SliderEditDocument.h"
#include "options/FilterOverlay.h"
#include "options/FrequencyConverter.h"
#include "render/ContextMenuKinds.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/FrequencyView.h"
#include "views/states/FreqViewEditRules.h"
#include "views/states/FreqViewStates.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>

#include <cmath>

namespace freqViewStatesTest {

using namespace FreqViewStates;
using freqViewTest::FakeSession;
using freqViewTest::linearScale;

// A spectrogram pane of 300 x 200 pixels over ten seconds, frequencies 0 .. 2000 Hz upwards
// (10 Hz per pixel), with one temporal slider from 3 s to 7 s (x 90 .. 210) on 200 Hz with three
// overtones (y 180, 160, 140, 120).
class FreqViewStatesTest : public ::testing::Test
{
protected:
    // The layout comes last because it turns the scales, the time range and the pane size set
    // before it into pixel positions. With 300 pixels for ten seconds, one second is 30 pixels, so
    // a time t lies at x = 30 t and a frequency f at y = 200 - f / 10.
    FreqViewStatesTest()
    {
        session.converters[0] = linearScale(2000.0, 200);
        session.converters[1] = linearScale(2000.0, 200);
        document.setOverview(300);
        session.sliders.setTemporal(true);
        session.sliders.setTimeRange(0.0, 10.0, nullptr, true);
        session.sliders.insertSlider(3.0, 7.0, 200.0f, 3);
        pane.resized(300, 200);
        layoutSliders();
    }
    // Qt keeps override cursors in a stack owned by the application, not by the pane, and one
    // restore removes just one entry. The loop empties the stack so that a tool cursor left by one
    // test can't upset a later test that expects none.
    void TearDown() override
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    // The painter's pass that places the slider lines, labels and handles.
    void layoutSliders()
    {
        // Needed again after a test inserts a slider or changes its pitch or line count by hand:
        // the label and handle rectangles the tests aim at still describe the previous pass until
        // then.
        pane.syncSliderMapper();
        session.sliders.drawSliders(pane.drawingContext, false);
        session.sliders.drawBoundariesAndHandles(pane.drawingContext);
    }
    StateId stateIndex() const
    {
        return pane.controller.currentStateId<StateId>();
    }
    FreqViewHit hitAt(QPoint p, Qt::KeyboardModifiers m = {})
    {
        // Asks the current state directly, without sending an event, so a probe doesn't press or
        // move anything. The answer belongs to the state that is active at that moment; if the
        // cast fails, a default-constructed hit comes back.
        auto* state = dynamic_cast<FreqViewState*>(pane.controller.currentState());
        return state ? state->hitTest(int(m), p) : FreqViewHit();
    }
    // The front of the list need not be the slider made in the constructor: after a slider
    // starting at 0 s is inserted, that one is found here.
    OvertoneSlider& slider() { return session.sliders.activeSliders.front(); }
    // A point on line k of a slider, right of the line's label.
    static QPoint besideLabel(OvertoneSlider& s, int k)
    {
        // A missing line gives the point (0, 0) rather than a null access, so a test with a wrong
        // line number fails in its expectations instead of crashing.
        const Line* line = s.findLine(k);
        return line ? QPoint(line->labelRect[0].right + 6, line->position[0]) : QPoint();
    }
    void drag(QPoint from, std::initializer_list<QPoint> path, Qt::KeyboardModifiers m = {})
    {
        // Each path point yields exactly one move event, which matters for states that count
        // moves. The release happens at the last path point, or at the press point when the path
        // is empty, and the modifiers are held from press to release.
        ViewFakes::press(&pane, from, m);
        for (QPoint p : path)
            ViewFakes::move(&pane, p, m);
        ViewFakes::release(&pane, path.size() ? *(path.end() - 1) : from, m);
    }

    // The order of these members matters. They are built from top to bottom, and the document
    // takes the address of the session's sliders, the engine that of the document, and the pane
    // those of document and session. Destruction runs the other way, so the pane goes while the
    // objects it points to still exist.
    StringTableQt strings;
    FakeSession session;
    ViewFakes::SliderEditDocument document{&session.sliders};
    ViewFakes::Engine engine{&document};
    FrequencyViewSpectrogram pane{&document, &session, nullptr, 0};
};


TEST_F(FreqViewStatesTest, TheTableHoldsEighteenStatesAndStartsIdle)
{
    // The bound is StateCount, so an id that has no state in the table fails here and its number
    // is printed.
    for (int i = 0; i < StateCount; ++i)
        EXPECT_NE(pane.controller.stateAt(static_cast<StateId>(i)), nullptr) << i;
    EXPECT_EQ(stateIndex(), StateId::Wait);
}

TEST_F(FreqViewStatesTest, NothingNearThePaneEndsCanBeGrabbed)
{
    // A slider over the whole pane: its lines run from end to end.
    session.sliders.insertSlider(0.0, 10.0, 1500.0f, 0);
    // The new slider has no pixel positions until this pass has run.
    layoutSliders();
    OvertoneSlider& wide = session.sliders.activeSliders.front();
    ASSERT_FLOAT_EQ(wide.fundamental, 1500.0f);
    const int y = besideLabel(wide, 0).y();
    EXPECT_EQ(hitAt(besideLabel(wide, 0)).kind, FreqViewHitKind::Line);
    // These probes share one row, y 50 for 1500 Hz, so x alone decides: 20 pixels before the
    // pane's end the line is still grabbed, 3 pixels before it, or 2 pixels after the start, it is
    // not.
    EXPECT_EQ(hitAt({280, y}).kind, FreqViewHitKind::Line);
    EXPECT_EQ(hitAt({297, y}).kind, FreqViewHitKind::Nothing);
    EXPECT_EQ(hitAt({2, y}).kind, FreqViewHitKind::Nothing);
    // A selection edge at the pane's start is not grabbed either.
    engine.setSelection(FrameRange(0, ViewFakes::FileFrames / 2), 0, 0, false);
    // The selection covers the first half of the file, so its end lies at x 150 and its start at x
    // 0. Row 10 is far from the lines of both sliders, which leaves the selection edge as the only
    // candidate.
    EXPECT_EQ(hitAt({150, 10}).kind, FreqViewHitKind::SelectionEdge);
    EXPECT_EQ(hitAt({1, 10}).kind, FreqViewHitKind::Nothing);
}

TEST_F(FreqViewStatesTest, CtrlOnASliderEdgeFallsThroughToTheSelection)
{
    // The start edge is at x 90, one pixel away. Row 60 stands for 1400 Hz, well above the
    // slider's top line at y 120, so the edge is hit and not a line.
    EXPECT_EQ(hitAt({91, 60}).kind, FreqViewHitKind::StartEdge);
    EXPECT_EQ(hitAt({91, 60}, Qt::ControlModifier).kind, FreqViewHitKind::Nothing);
    ViewFakes::press(&pane, {91, 60}, Qt::ControlModifier);
    // The press alone only enters the first drag state; a release without a move in between goes
    // back to idle and leaves the slider as it was.
    EXPECT_EQ(stateIndex(), StateId::EnterDragSelect);
    ViewFakes::release(&pane, {91, 60}, Qt::ControlModifier);
    EXPECT_EQ(stateIndex(), StateId::Wait);
    EXPECT_FLOAT_EQ(slider().start, 3.0f);
    // Without Ctrl the edge is resized.
    drag({91, 60}, {{75, 60}, {60, 60}});
    // x 60 is 2 s. The tolerance of 0.05 s equals one and a half pixels, which leaves room for the
    // one pixel between the pointer and the edge at the press.
    EXPECT_NEAR(slider().start, 2.0f, 0.05f);
    EXPECT_EQ(document.lastCommand(), L"Resize overtone slider");
}

TEST_F(FreqViewStatesTest, RulersAtEqualDistancePickTheLaterOne)
{
    document.rulers.numberedRulers.push_back(render::Ruler{1000.0f});
    document.rulers.freeRulers.push_back(render::Ruler{1040.0f});
    // The positions are set by hand and deliberately differ from the values: 1000 Hz would lie at
    // y 100 and 1040 Hz at y 96. The hit test goes by these pixels, so row 100 is two pixels from
    // both rulers and the free one wins, while row 99 is one pixel from the numbered ruler and
    // three from the free one.
    document.rulers.numberedRulers.front().pixelPosition[0] = 98;
    document.rulers.freeRulers.front().pixelPosition[0] = 102;
    const FreqViewHit tie = hitAt({150, 100});
    EXPECT_EQ(tie.kind, FreqViewHitKind::Ruler);
    EXPECT_EQ(tie.ruler, &document.rulers.freeRulers.front());
    EXPECT_EQ(hitAt({150, 99}).ruler, &document.rulers.numberedRulers.front());
    // Rulers lie above the pane margin: one is grabbed at the very end of the time axis.
    EXPECT_EQ(hitAt({1, 99}).kind, FreqViewHitKind::Ruler);
    // Eight pixels from the nearer ruler is out of reach.
    EXPECT_EQ(hitAt({150, 110}).kind, FreqViewHitKind::Nothing);
}

TEST_F(FreqViewStatesTest, ArrowKeysStepSlidersOrLinesByOrientation)
{
    session.sliders.insertSlider(8.0, 9.0, 300.0f, 2);
    session.sliders.activeSliderIndex = 0;
    session.sliders.focusLine = 0;
    // sendEvent delivers the key before it returns, so the expectations can follow each call
    // without running an event loop.
    auto key = [this](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&pane, &e);
    };
    key(Qt::Key_Up);  // vertical frequency: the next line up
    EXPECT_EQ(session.sliders.focusLine, 1);
    EXPECT_EQ(session.sliders.activeSliderIndex, 0);
    EXPECT_TRUE(pane.playFocusTimer.isActive());

    // Turning the axes swaps the roles of the keys: Up and Down now change the slider, Left and
    // Right the line.
    pane.drawingContext.frequencyVertical = false;
    key(Qt::Key_Up);  // horizontal frequency: the next slider
    EXPECT_EQ(session.sliders.activeSliderIndex, 1);
    key(Qt::Key_Down);
    EXPECT_EQ(session.sliders.activeSliderIndex, 0);
    // Read afresh, because the two slider steps before may have changed the focused line; the Left
    // and Right checks are relative to this value.
    const int line = session.sliders.focusLine;
    key(Qt::Key_Left);  // a line down
    EXPECT_EQ(session.sliders.focusLine, line - 1);
    key(Qt::Key_Right);
    EXPECT_EQ(session.sliders.focusLine, line);
    EXPECT_EQ(session.sliders.activeSliderIndex, 0);
}

TEST_F(FreqViewStatesTest, TheTranscribeToggleReturnsToIdleWithoutASlider)
{
    pane.toggleTranscribeTool();
    EXPECT_EQ(stateIndex(), StateId::EnterTranscribeTool);
    EXPECT_TRUE(pane.isTranscribeToolActive());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    // The tool advances on presses, with no release in between: the first press fixes the start of
    // a range, the second closes it as a slider.
    ViewFakes::press(&pane, {100, 50});
    EXPECT_EQ(stateIndex(), StateId::TranscribeTool);
    ViewFakes::move(&pane, {200, 50});
    ViewFakes::press(&pane, {200, 50});  // the range so far becomes a slider
    EXPECT_EQ(document.sliderInsertions, 1);
    ViewFakes::move(&pane, {250, 50});
    // A range from x 200 to x 250 is still open here. Switching the tool off drops it, so the
    // insertion count stays at 1.
    pane.toggleTranscribeTool();
    EXPECT_EQ(stateIndex(), StateId::Wait);
    EXPECT_FALSE(pane.isTranscribeToolActive());
    EXPECT_EQ(document.sliderInsertions, 1);
    // The arrow: no override cursor is left.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FreqViewStatesTest, FiltersComeBeforeRulersAndRulersBeforeSliders)
{
    ASSERT_EQ(hitAt({95, 160}).kind, FreqViewHitKind::Line);
    document.rulers.freeRulers.push_back(render::Ruler{400.0f});
    document.rulers.freeRulers.front().pixelPosition[0] = 160;
    EXPECT_EQ(hitAt({95, 160}).kind, FreqViewHitKind::Ruler);
    FrequencyFilter band;
    band.lowerFrequency = 100.0f;
    band.upperFrequency = 400.0f;  // its upper edge on the same row
    session.sliders.filters.filters.push_back(band);
    const FreqViewHit hit = hitAt({95, 160});
    EXPECT_EQ(hit.kind, FreqViewHitKind::Filter);
    EXPECT_EQ(hit.filter, &session.sliders.filters.filters.front());
}

TEST_F(FreqViewStatesTest, HoveringARulerShowsOnlyTheFrequencyLine)
{
    // The hover cursors depend on this option. x 40 lies left of the slider, which starts at x 90,
    // so the ruler is the only thing near the pointer.
    engine.appOptions.enableHoverCursor = true;
    document.rulers.freeRulers.push_back(render::Ruler{1000.0f});
    document.rulers.freeRulers.front().pixelPosition[0] = 100;
    ViewFakes::move(&pane, {40, 101});
    EXPECT_EQ(pane.hoverItem.kind, FreqViewHitKind::Ruler);
    EXPECT_TRUE(pane.frequencyCursorOn);
    EXPECT_FALSE(pane.timeCursorOn);
    // Forty pixels from the ruler nothing is hovered, and the time line comes back beside the
    // frequency line.
    ViewFakes::move(&pane, {40, 60});
    EXPECT_EQ(pane.hoverItem.kind, FreqViewHitKind::Nothing);
    EXPECT_TRUE(pane.frequencyCursorOn);
    EXPECT_TRUE(pane.timeCursorOn);
}

TEST_F(FreqViewStatesTest, ShiftPressExtendsTheSelectionFromThePlayCursor)
{
    document.timeRange.cursorFrame = ViewFakes::SampleRate;  // 1 s
    ViewFakes::press(&pane, {150, 60}, Qt::ShiftModifier);
    EXPECT_EQ(stateIndex(), StateId::ModifyDragSelect);
    ASSERT_FALSE(engine.selections.empty());
    // The press alone has already set the range: from the cursor at 1 s to x 150, which is 5 s.
    // The idle state goes straight to the modifying state here, without the entering state of a
    // plain press.
    EXPECT_EQ(engine.selections.front().range.start, ViewFakes::SampleRate);
    EXPECT_NEAR(engine.selections.front().range.end, 5 * ViewFakes::SampleRate, 256);
    ViewFakes::release(&pane, {150, 60}, Qt::ShiftModifier);
    EXPECT_EQ(stateIndex(), StateId::Wait);
}

TEST_F(FreqViewStatesTest, ADraggedSelectionEdgeSnapsToANearbyMarker)
{
    // A marker from 4 s to 5 s: pixels 120 .. 150 of the pane's ten seconds.
    FileMarkerData markers;
    // The second marker, at 9.5 s or x 285, is far from both drags, so only the start of the first
    // one can attract the edge.
    markers.addMarker(4.0, 5.0, 1.0 / ViewFakes::SampleRate, L"range", -1, 1);
    markers.addMarker(9.5, 9.5, 1.0 / ViewFakes::SampleRate, L"point", -1, 1);
    session.markers = &markers;
    session.input.columnMapping = document.input.columnMapping;
    // The shown columns span the whole file at 512 frames per column, matching the hop size set
    // next.
    session.input.shownColumns = {0, ViewFakes::FileFrames / 512};
    session.input.shownHopSize = 512;
    engine.appOptions.lockSelection2 = false;
    drag({40, 10}, {{80, 10}, {122, 10}});
    ASSERT_FALSE(engine.selections.empty());
    // x 122 is about 4.07 s, two pixels past the marker. An exact comparison is possible since a
    // snapped edge takes the marker's own frame; the unsnapped one at x 126, 4.2 s, comes from a
    // pixel and needs a tolerance.
    EXPECT_EQ(engine.selections.back().range.end, 4 * ViewFakes::SampleRate);
    // Three pixels beyond the tolerance nothing snaps.
    engine.selections.clear();
    drag({40, 10}, {{80, 10}, {126, 10}});
    ASSERT_FALSE(engine.selections.empty());
    EXPECT_NEAR(engine.selections.back().range.end, 4.2 * ViewFakes::SampleRate, 256);
}

TEST_F(FreqViewStatesTest, BeginSelectionFromOutsideChoosesTheDragState)
{
    // The session's own input needs the mapping and file length here, since the request comes from
    // outside the pane and no mouse event is sent to it.
    session.input.columnMapping = document.input.columnMapping;
    session.input.setFileLength(ViewFakes::FileFrames);
    pane.beginSelection({60, 10}, 0);
    EXPECT_EQ(stateIndex(), StateId::EnterDragSelect);
    // Each mode is tried from idle, so the state left by the previous call has to be reset first.
    pane.controller.setState(StateId::Wait);
    pane.beginSelection({60, 10}, 2);
    EXPECT_EQ(stateIndex(), StateId::ModifyDragSelect);
    // Mode 1 from the idle state: the selection runs from the cursor to the point.
    pane.controller.setState(StateId::Wait);
    document.timeRange.cursorFrame = ViewFakes::SampleRate;
    engine.selections.clear();
    pane.beginSelection({60, 10}, 1);
    EXPECT_EQ(stateIndex(), StateId::ModifyDragSelect);
    ASSERT_EQ(engine.selections.size(), 1u);
    EXPECT_EQ(engine.selections[0].range.start, ViewFakes::SampleRate);
    // x 60 is 2 s, so the range runs from the cursor at 1 s to 2 s.
    EXPECT_NEAR(engine.selections[0].range.end, 2 * ViewFakes::SampleRate, 1);
    // Mode 1 outside the idle state changes nothing.
    engine.selections.clear();
    // The pane is still in ModifyDragSelect from the call before, which is what makes this request
    // fall outside the idle state.
    pane.beginSelection({90, 10}, 1);
    EXPECT_TRUE(engine.selections.empty());
    // A spectrum-only display has no time axis: the request is ignored.
    pane.controller.setState(StateId::Wait);
    pane.analyzer = AnalyzerDisplayModes::spectrum();
    pane.beginSelection({60, 10}, 0);
    EXPECT_EQ(stateIndex(), StateId::Wait);
}

TEST_F(FreqViewStatesTest, AContextMenuOnASliderLineRemembersTheLineAndThePane)
{
    // The handler is called directly, with the same point as local and global position, so no
    // window placement enters into the result.
    auto open = [this](QPoint p) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, p);
        pane.contextMenu(&e);
    };
    // The middle of the first overtone's line.
    open({150, besideLabel(slider(), 1).y()});
    EXPECT_EQ(pane.lastContextMenuKind, ContextMenuSpectrogramSlider);
    EXPECT_EQ(pane.hitSlider(), &slider());
    EXPECT_EQ(session.contextPane, &pane);
    // Away from the slider: the plain spectrogram menu, and the line is forgotten.
    session.contextPane = nullptr;
    open({20, 10});
    EXPECT_EQ(pane.lastContextMenuKind, ContextMenuSpectrogram);
    EXPECT_EQ(pane.hitSlider(), nullptr);
    // The test cleared this pointer itself before the second click, so null here shows that the
    // plain menu doesn't record the pane, unlike the slider menu.
    EXPECT_EQ(session.contextPane, nullptr);
}

TEST_F(FreqViewStatesTest, ADoubleClickSetsTheFundamentalOrDropsTheOvertones)
{
    // Mode 0 without Alt leaves the pitch free; otherwise the 1400 Hz read from row 60 could be
    // moved to a note or a peak.
    engine.appOptions.snapMode = 0;
    ViewFakes::sendMouse(&pane, QEvent::MouseButtonDblClick, {150, 60});  // 1400 Hz, inside the span
    EXPECT_NEAR(slider().fundamental, 1400.0f, 0.01f);
    EXPECT_EQ(document.lastCommand(), L"Change overtone slider pitch");
    ViewFakes::sendMouse(&pane, QEvent::MouseButtonDblClick, {20, 60});  // outside every slider
    EXPECT_NEAR(slider().fundamental, 1400.0f, 0.01f);
    // Still one entry: the double click at x 20 found no slider and so recorded no step.
    EXPECT_EQ(document.history.size(), 1);

    // Set directly, bypassing the history, to bring the overtones back near the lower rows. The
    // layout must follow, or the handle rectangle read next would belong to the 1400 Hz position.
    slider().setFundamental(200.0f, false);
    layoutSliders();
    const PixelRect top = slider().topHandleRect[0];
    const QPoint grip((top.left + top.right) / 2, (top.top + top.bottom) / 2);
    ViewFakes::sendMouse(&pane, QEvent::MouseButtonDblClick, grip);
    EXPECT_EQ(slider().numOvertones, 0);
    EXPECT_EQ(document.lastCommand(), L"Change number of overtones");
}

// ---- Editing

TEST_F(FreqViewStatesTest, FilterButtonsActOnAPress)
{
    FrequencyFilter band;
    band.lowerFrequency = 500.0f;
    band.upperFrequency = 1000.0f;  // y 100: the buttons lie along this edge
    session.sliders.filters.filters.push_back(band);
    FrequencyFilterData& filters = session.sliders.filters;
    FilterControlLayout layout;
    // Computed with the pane's width of 300, so the button positions come from the same layout
    // rules and are not written into the test as pixels.
    layoutFilterControls(layout, 300, true, 0);
    const auto centreOf = [&layout](int zone) {
        return int(std::lround((layout.zones[size_t(zone)].first + layout.zones[size_t(zone)].second) / 2.0));
    };
    // The move has to come first: a press acts on the filter that the hover pass has found, here
    // one pixel below the edge.
    const auto click = [this](int x) {
        ViewFakes::move(&pane, {x, 101});
        ViewFakes::press(&pane, {x, 100});
        ViewFakes::release(&pane, {x, 100});
    };
    click(centreOf(FilterHit::Enable));
    EXPECT_FALSE(filters.filters.front().enabled);
    click(centreOf(FilterHit::Enable));
    EXPECT_TRUE(filters.filters.front().enabled);
    click(centreOf(FilterHit::Exclusive));
    EXPECT_FLOAT_EQ(filters.filters.front().strength, 0.0f);
    click(centreOf(FilterHit::Inclusive));
    EXPECT_FLOAT_EQ(filters.filters.front().strength, 1.0f);
    // One preview for each of the four clicks so far: two on Enable, one on Exclusive, one on
    // Inclusive. Deleting the band adds the fifth.
    EXPECT_EQ(document.filterPreviews, 4);
    click(centreOf(FilterHit::Delete));
    EXPECT_TRUE(filters.filters.empty());
    EXPECT_EQ(document.filterPreviews, 5);
    EXPECT_EQ(stateIndex(), StateId::Wait);
}



TEST_F(FreqViewStatesTest, HoldingALabelFocusesItsLineWhileTheMouseIsDown)
{
    const Line* label = slider().findLine(2);
    ASSERT_NE(label, nullptr);
    const QPoint at((label->labelRect[0].left + label->labelRect[0].right) / 2,
                    (label->labelRect[0].top + label->labelRect[0].bottom) / 2);
    ASSERT_EQ(hitAt(at).kind, FreqViewHitKind::LineLabel);
    ViewFakes::press(&pane, at);
    EXPECT_EQ(stateIndex(), StateId::PlayFocusFrequency);
    EXPECT_TRUE(session.sliders.playFocusLine);
    EXPECT_EQ(session.sliders.focusLine, 2);
    // The line is looked up again after the press instead of going through the pointer taken
    // before it.
    EXPECT_TRUE(slider().findLine(2)->focused);
    ViewFakes::release(&pane, at);
    EXPECT_EQ(stateIndex(), StateId::Wait);
    EXPECT_FALSE(session.sliders.playFocusLine);
}

TEST_F(FreqViewStatesTest, DraggingAFiltersUpperEdgeCarriesTheBand)
{
    FrequencyFilter band;
    band.lowerFrequency = 500.0f;   // y 150
    band.upperFrequency = 1000.0f;  // y 100
    session.sliders.filters.filters.push_back(band);
    // Off the middle of the pane the edge itself is grabbed, not its grip.
    const QPoint edge(60, 100);
    ViewFakes::move(&pane, edge + QPoint(0, 1));
    ASSERT_EQ(pane.hoverItem.kind, FreqViewHitKind::Filter);
    ASSERT_EQ(pane.hoverItem.subKind, FilterHit::UpperEdge);
    drag(edge, {{60, 90}, {60, 80}});
    const FrequencyFilter& f = session.sliders.filters.filters.front();
    // Twenty pixels up are 200 Hz, and both edges take the same shift: 500 to 1000 Hz becomes 700
    // to 1200 Hz, so the width of 500 Hz is kept.
    EXPECT_NEAR(f.upperFrequency, 1200.0f, 0.5f);
    EXPECT_NEAR(f.lowerFrequency, 700.0f, 0.5f);
}



TEST_F(FreqViewStatesTest, AGrabHandleDragWaitsSixMovesAndLocksToTime)
{
    const PixelRect handle = slider().bodyHandleRect[0];
    ASSERT_FALSE(handle.isEmpty());
    const QPoint grip((handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2);
    ViewFakes::press(&pane, grip);
    EXPECT_EQ(stateIndex(), StateId::RepositionSlider);
    for (int i = 1; i <= 6; ++i)
        ViewFakes::move(&pane, grip + QPoint(5 * i, 0));
    EXPECT_FLOAT_EQ(slider().start, 3.0f);  // the first six moves are ignored
    ViewFakes::move(&pane, grip + QPoint(40, 0));
    // The seventh move is measured from the press, not from the last ignored move: 40 pixels are
    // 1.33 s, so the start goes from 3 s to 4.33 s. Counting from the sixth move would give only
    // 10 pixels.
    EXPECT_NEAR(slider().start, 3.0 + 40 * 10.0 / 300.0, 0.05);
    EXPECT_FLOAT_EQ(slider().fundamental, 200.0f);
    ViewFakes::release(&pane, grip + QPoint(40, 0));
    EXPECT_EQ(document.lastCommand(), L"Move overtone slider");
    EXPECT_EQ(document.history.size(), 1);
}

TEST_F(FreqViewStatesTest, AGrabHandleDragAcrossTimeChangesThePitch)
{
    engine.appOptions.snapMode = 0;
    const PixelRect handle = slider().bodyHandleRect[0];
    const QPoint grip((handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2);
    ViewFakes::press(&pane, grip);
    // Seven moves of 3 pixels: the last one is the first that counts, and by then the pointer is
    // 21 pixels up with no movement in time, so the drag locks to frequency.
    for (int i = 1; i <= 7; ++i)
        ViewFakes::move(&pane, grip - QPoint(0, 3 * i));
    const int offset = PixelConstants::get().repositionOffset;
    // The lowest line lands the grab offset above the pointer.
    const double expected = (200 - (grip.y() - 21 - offset)) * 10.0;
    EXPECT_NEAR(slider().fundamental, expected, 10.0);
    EXPECT_FLOAT_EQ(slider().start, 3.0f);
    ViewFakes::release(&pane, grip - QPoint(0, 21));
    EXPECT_EQ(document.lastCommand(), L"Change overtone slider pitch");
}

TEST_F(FreqViewStatesTest, AxisLockRules)
{
    struct Case
    {
        // Moves so far, distance along time, distance along frequency, and the expected result: 0
        // for undecided, 1 for time, 2 for frequency.
        int count, time, frequency, axis;
    };
    // A ratio of two leaves the axis open and a ratio of three settles it. Equal distances are a
    // case of their own and go to time, even when both are zero, though 20 against 10 is still
    // undecided.
    const Case cases[] = {
        {6, 40, 0, 0},    // still within the first six moves
        {7, 10, 20, 0},   // neither dominates
        {7, 20, 10, 0},
        {7, 10, 10, 1},   // equal: time
        {7, 0, 0, 1},
        {7, 30, 10, 1},   // three times: decided
        {7, 10, 30, 2},
        {9, 0, 5, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreqViewEditRules::lockAxis(c.count, c.time, c.frequency), c.axis)
            << c.count << " " << c.time << " " << c.frequency;
}

TEST_F(FreqViewStatesTest, SnapModeAndAltChooseTheSnapping)
{
    using namespace FreqViewEditRules;
    // Rows are the modes 0 to 3, columns are without and with Alt. In modes 1 and 2 Alt switches
    // the snapping off; in modes 0 and 3 it switches one on.
    const int expected[4][2] = {{Free, SpectralPeak}, {TemperedNote, Free}, {SpectralPeak, Free}, {Free, TemperedNote}};
    for (int mode = 0; mode < 4; ++mode)
        for (int alt = 0; alt < 2; ++alt)
            EXPECT_EQ(snapKind(mode, alt != 0), expected[mode][alt]) << mode << " " << alt;

    int asked = 0;
    // Stands in for the peak search and counts its calls. Above 500 Hz it answers 0.5, which the
    // rule must treat as no peak and keep the requested frequency; the count shows whether a
    // search took place at all.
    const auto peakAt = [&asked](double f) {
        ++asked;
        return f > 500.0 ? 0.5 : 441.5;
    };
    EXPECT_DOUBLE_EQ(snappedLineFrequency(2, false, 430.0, peakAt), 441.5);
    EXPECT_DOUBLE_EQ(snappedLineFrequency(2, false, 600.0, peakAt), 600.0);  // nothing found
    EXPECT_EQ(asked, 2);
    EXPECT_DOUBLE_EQ(snappedLineFrequency(2, false, 0.5, peakAt), 0.5);  // below 1 Hz: not searched
    EXPECT_EQ(asked, 2);
    EXPECT_DOUBLE_EQ(snappedLineFrequency(1, false, 430.0, peakAt),
                     FrequencyConverter::instance().temperedFrequency(430.0));
    EXPECT_DOUBLE_EQ(snappedLineFrequency(1, true, 430.0, peakAt), 430.0);
}

TEST_F(FreqViewStatesTest, DraggingALineMovesTheFundamentalAndCommitsOnce)
{
    engine.appOptions.snapMode = 0;
    // Between the start edge and the label, which covers most of the span.
    const QPoint at(95, besideLabel(slider(), 1).y());
    ASSERT_EQ(at.y(), 160);
    ASSERT_EQ(hitAt(at).kind, FreqViewHitKind::Line);
    drag(at, {{at.x(), 150}, {at.x(), 140}});  // overtone 1 from 400 Hz to 600 Hz
    EXPECT_NEAR(slider().fundamental, 300.0f, 0.01f);
    EXPECT_EQ(document.history.size(), 1);
    EXPECT_EQ(document.lastCommand(), L"Change overtone slider pitch");
    EXPECT_GT(engine.sliderNotes, 0);
    // One undo must take back both moves of the drag, since they were recorded as a single step.
    document.history.undo();
    EXPECT_FLOAT_EQ(slider().fundamental, 200.0f);
}

TEST_F(FreqViewStatesTest, TheOvertoneLimitNeverFallsBelowTheFundamental)
{
    const PixelRect top = slider().topHandleRect[0];
    ASSERT_FALSE(top.isEmpty());
    const QPoint grip((top.left + top.right) / 2, (top.top + top.bottom) / 2);
    ASSERT_EQ(hitAt(grip).kind, FreqViewHitKind::OvertoneLimit);
    // Rows 195 and 199 are 50 Hz and 10 Hz, below the fundamental at y 180. The count stops at
    // zero, and the fundamental itself doesn't follow the handle.
    drag(grip, {{grip.x(), 195}, {grip.x(), 199}});
    EXPECT_EQ(slider().numOvertones, 0);
    EXPECT_FLOAT_EQ(slider().fundamental, 200.0f);
    EXPECT_EQ(document.lastCommand(), L"Change number of overtones");

    // The constructor's slider has no undertones, so one is added, and laid out, to get a bottom
    // handle. Dragging that handle above the fundamental is the mirror image of the first half.
    slider().setNumUndertones(1);
    layoutSliders();
    const PixelRect bottom = slider().bottomHandleRect[0];
    ASSERT_FALSE(bottom.isEmpty());
    const QPoint low((bottom.left + bottom.right) / 2, (bottom.top + bottom.bottom) / 2);
    ASSERT_EQ(hitAt(low).kind, FreqViewHitKind::UndertoneLimit);
    drag(low, {{low.x(), 10}, {low.x(), 2}});
    EXPECT_EQ(slider().numUndertones, 0);
    EXPECT_EQ(document.lastCommand(), L"Change number of undertones");
}

TEST_F(FreqViewStatesTest, FilterStrengthSnapsToNeutral)
{
    FilterControlLayout layout;
    layoutFilterControls(layout, 300, true, 0);
    ASSERT_LT(layout.sliderStart, layout.sliderEnd);
    const double tolerance = PixelConstants::get().hitTolerance;
    const double neutral = pixelToStrength(layout, layout.neutralPixel);
    // The furthest whole pixel still within the tolerance must give exactly the neutral strength;
    // the probe after it lies two pixels further out, clear of the limit.
    const int near = layout.neutralPixel + int(std::floor(tolerance));
    EXPECT_DOUBLE_EQ(FreqViewEditRules::strengthAt(layout, near, tolerance), neutral);
    const int far = layout.neutralPixel + int(std::floor(tolerance)) + 2;
    EXPECT_NE(FreqViewEditRules::strengthAt(layout, far, tolerance), neutral);
    // Beyond the slider's ends the strength stays at its end values.
    EXPECT_DOUBLE_EQ(FreqViewEditRules::strengthAt(layout, layout.sliderEnd + 40, tolerance),
                     pixelToStrength(layout, layout.sliderEnd));
}

TEST_F(FreqViewStatesTest, ShiftOnAFilterEdgeResizesSymmetrically)
{
    FrequencyFilter band;
    band.lowerFrequency = 500.0f;   // y 150
    band.upperFrequency = 1000.0f;  // y 100
    session.sliders.filters.filters.push_back(band);
    ViewFakes::move(&pane, {150, 101});  // the hover pass makes it the hovered filter
    ASSERT_EQ(pane.hoverItem.kind, FreqViewHitKind::Filter);
    ASSERT_EQ(pane.hoverItem.subKind, FilterHit::UpperGrip);
    ViewFakes::press(&pane, {150, 100});
    EXPECT_EQ(stateIndex(), StateId::ModifyFrequencyFilter);
    ViewFakes::move(&pane, {150, 90}, Qt::ShiftModifier);
    const FrequencyFilter& f = session.sliders.filters.filters.front();
    // Ten pixels up are 100 Hz, added to the upper edge and taken from the lower one: 1100 and 400
    // Hz.
    EXPECT_NEAR(f.upperFrequency, 1100.0f, 0.5f);
    EXPECT_NEAR(f.lowerFrequency, 400.0f, 0.5f);
    ViewFakes::release(&pane, {150, 90}, Qt::ShiftModifier);
    EXPECT_GT(document.filterPreviews, 0);

    // Without Shift the upper grip moves alone.
    ViewFakes::move(&pane, {150, 89});
    ViewFakes::press(&pane, {150, 89});
    ViewFakes::move(&pane, {150, 70});
    // The edge takes the pointer's own position: row 70 is 1300 Hz. The press was one pixel off
    // the edge at y 90, so adding the 19 pixels moved would give 1290 Hz and fail the half-hertz
    // tolerance.
    EXPECT_NEAR(f.upperFrequency, 1300.0f, 0.5f);
    EXPECT_NEAR(f.lowerFrequency, 400.0f, 0.5f);
    ViewFakes::release(&pane, {150, 70});
}

TEST_F(FreqViewStatesTest, EnvelopeDragsScaleGainWithCtrlAndClampBandwidth)
{
    Options::ToneGeneratorOptions& tones = engine.toneOptions;
    tones.defaultNode.filters().resize(2);
    // Taken after the resize, since growing a list may move its elements. Index 1 matches the
    // ruler's number below, which is how the drag finds its filter.
    Options::FilterParam& formant = tones.defaultNode.filters()[1];
    formant.frequency = 1000.0;
    formant.bandwidth = 80.0;
    formant.gain = 2.0;
    render::Ruler ruler;
    ruler.value = 1000.0;
    ruler.pixelPosition[0] = 100;
    ruler.number = 1;
    // The level whose pixel lies in the middle of the pane's width.
    ruler.intensity = pane.pixelToLevel(150.0);
    document.rulers.numberedRulers.push_back(ruler);
    ASSERT_EQ(hitAt({150, 100}).kind, FreqViewHitKind::ControlPoint);

    drag({150, 100}, {{200, 100}}, Qt::ControlModifier);
    // The gain grows by a factor of e per 100 pixels, so 50 pixels to the right give 2 * exp(0.5),
    // about 3.30. The same distance to the left undoes it.
    EXPECT_NEAR(formant.gain, 2.0 * std::exp(0.5), 1e-9);
    EXPECT_EQ(tones.selectedFilterIndex, -1);
    EXPECT_GT(engine.toneGeneratorNotes, 0);
    EXPECT_EQ(engine.toneGeneratorCommits, 1);

    drag({150, 100}, {{100, 100}}, Qt::ControlModifier);
    EXPECT_NEAR(formant.gain, 2.0, 1e-6);  // the start gain is held as a float
    // Without limits, 1000 pixels would give 2 * exp(10), about 44053, or 2 * exp(-10), about
    // 0.00009; the results are held at 10 and 0.01.
    EXPECT_DOUBLE_EQ(FreqViewEditRules::envelopeGain(2.0, 1000), 10.0);
    EXPECT_DOUBLE_EQ(FreqViewEditRules::envelopeGain(2.0, -1000), 0.01);

    drag({150, 100}, {{170, 100}});  // plain: the bandwidth narrows by the distance
    // One unit per pixel: 80 - 20 = 60. The direct calls after this show the limits, where 80 -
    // 2000 is held at 10 and 80 + 2000 at 1000.
    EXPECT_DOUBLE_EQ(formant.bandwidth, 60.0);
    EXPECT_DOUBLE_EQ(FreqViewEditRules::envelopeBandwidth(80.0, 2000), 10.0);
    EXPECT_DOUBLE_EQ(FreqViewEditRules::envelopeBandwidth(80.0, -2000), 1000.0);
    EXPECT_DOUBLE_EQ(formant.frequency, 1000.0);
}

TEST_F(FreqViewStatesTest, ARulerDragMovesItsFormantFilter)
{
    Options::ToneGeneratorOptions& tones = engine.toneOptions;
    tones.defaultNode.filters().resize(1);
    render::Ruler ruler;
    ruler.value = 1000.0;
    ruler.pixelPosition[0] = 100;
    ruler.number = 0;
    ruler.intensity = pane.pixelToLevel(10.0);  // the control point lies far from the pointer
    document.rulers.numberedRulers.push_back(ruler);
    ASSERT_EQ(hitAt({150, 100}).kind, FreqViewHitKind::Ruler);
    drag({150, 100}, {{150, 80}});
    // Twenty pixels up add 200 Hz. The ruler's value, its pixel row and the frequency of filter 0,
    // picked by the ruler's number, must all agree after the drag.
    EXPECT_DOUBLE_EQ(document.rulers.numberedRulers.front().value, 1200.0);
    EXPECT_EQ(document.rulers.numberedRulers.front().pixelPosition[0], 80);
    EXPECT_DOUBLE_EQ(tones.defaultNode.filters()[0].frequency, 1200.0);
    EXPECT_EQ(engine.toneGeneratorCommits, 1);
}

} // namespace freqViewStatesTest
