// The EGG history pane: its history curves from the accepted ring, the cycle value its hover
// publishes, and a painted history with wavegram and a broken contact-quotient curve.
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options-gui/QColorForms.h"
#include "render/GLTestSupport.h"
#include "render/ShaderProgramCache.h"
#include "views/EggHistoryView.h"
#include "views/ViewDump.h"
#include "views/fakes/FakePaneSession.h"

#include <QOpenGLFunctions>

#include <gtest/gtest.h>

namespace {

// A ring of `length` columns starting at ring row `offset`, with the record values of column i
// (in shown order) from record(i).
template <typename Record>
void fillRing(SpectrogramColumnStore& store, int length, int offset, Record record)
{
    // Four floats per column are stored back to back, so value k of a ring row lies at 4 * row + k
    // in peakImage.
    store.peakCount = 4;
    store.acceptedRing.ringLength = length;
    store.acceptedRing.ringOffset = offset;
    store.acceptedRing.range = FrameRange(0, length);
    store.peakImage.assign(size_t(4 * length), 0.0f);
    for (int i = 0; i < length; ++i) {
        // Shown column i sits offset rows further on, modulo the length: with length 10 and offset
        // 7, columns 0 to 2 fill rows 7 to 9 and column 3 lands in row 0.
        const int row = (offset + i) % length;
        const auto values = record(i);
        for (int k = 0; k < 4; ++k)
            store.peakImage[size_t(4 * row + k)] = values[size_t(k)];
    }
}

// The zero is at shown column 4, which is ring row 1, just past the wrap. The expected points
// therefore come out only if the ring is read in shown order rather than row order.
TEST(EggHistoryCurveTest, AZeroValueBreaksTheCurveAcrossTheRingWrap)
{
    SpectrogramColumnStore store;
    fillRing(store, 10, 7, [](int i) { return std::array<float, 4>{0, i == 4 ? 0.0f : 0.5f, 0.8f, -0.2f}; });
    std::vector<QPointF> points;
    std::vector<int> starts;
    EggHistoryView::buildCurve(store, 1, 100, points, starts);
    ASSERT_EQ(points.size(), 9u);
    // Each start is the index in points where an unbroken run begins. Columns 0 to 3 give points 0
    // to 3, so the run after the gap begins at index 4.
    EXPECT_EQ(starts, (std::vector<int>{0, 4}));
    EXPECT_DOUBLE_EQ(points[0].x(), -1.0);
    // Column 4 left no point, so points[4] belongs to column 5. Across a width of 100 its x is 5 *
    // 2 / 100 - 1 = -0.9, on an axis that begins at -1.
    EXPECT_DOUBLE_EQ(points[4].x(), 5 * 2.0 / 100 - 1.0);
    EXPECT_DOUBLE_EQ(points[4].y(), 0.5);
    // The dEGG maximum has no gap.
    EggHistoryView::buildCurve(store, 2, 100, points, starts);
    // The vectors still held the first curve; a size of 10 rather than 19 shows that buildCurve
    // replaces their contents.
    EXPECT_EQ(points.size(), 10u);
    EXPECT_EQ(starts, (std::vector<int>{0}));
}

TEST(EggHistoryHoverTest, HoverPublishesTheHeightFractionAndLeavingClearsIt)
{
    FakePaneSession session;
    EggHistoryView view(&session, nullptr, 55);
    view.setGeometry(QRect(0, 0, 100, 200));
    // Pixels count from the top but the published value from the bottom: (200 - 140) / 200 = 0.3.
    view.setHover(QPoint(50, 140), false, true);
    EXPECT_DOUBLE_EQ(view.hoverValue, 0.3);
    ASSERT_FALSE(session.notices.empty());
    EXPECT_EQ(session.notices.back().kind, 2);
    EXPECT_DOUBLE_EQ(session.notices.back().value, 0.3);
    EXPECT_EQ(session.notices.back().sender, static_cast<const void*>(&view));

    // Leaving publishes -1 with no sender, a value outside the 0 to 1 range of height fractions.
    view.hideHover();
    EXPECT_EQ(session.notices.back().sender, nullptr);
    EXPECT_DOUBLE_EQ(session.notices.back().value, -1.0);

    // A value told by another pane puts the cycle line at that height.
    view.eggCycleCursorChanged(0.25);
    EXPECT_EQ(view.hoverY, 150);
}

TEST(EggHistoryPaintTest, WavegramAndContactQuotientCurveWithAGap)
{
    constexpr int W = 100, H = 60;
    GLTestContext gl(W, H);
    ASSERT_TRUE(gl.valid());
    isOpenGL33Available();
    // The probe before this leaves the default framebuffer bound, so without this bind the
    // painting would miss the test's own framebuffer.
    gl.fbo->bind();
    initGLFunctions(true);
    ShaderProgramCache cache;

    auto& options = Options::BrisantoGraphOptions::current();
    options.eggDisplay.eggWavegramHeight = 8;
    options.eggDisplay.dEggWavegramHeight = 0;
    // Only the contact-quotient curve is on, so no minimum or maximum curve can pass for it when
    // pixels are compared below.
    options.eggDisplay.eggHistoryShowCQ = true;
    options.eggDisplay.eggHistoryShowMin = false;
    options.eggDisplay.eggHistoryShowMax = false;

    FakePaneSession session;
    SpectrogramStoreGeometry g;
    g.columnCount = W;
    // Four record values plus the 8 EGG and 0 dEGG wavegram values set above; the three numbers
    // have to change together.
    g.fixedCount = 12;
    g.peakCount = 4;
    session.eggStore.setGeometry(g);
    // One column per pixel of the pane, so column c is painted at x = c and the checks below can
    // use column numbers as pixel positions.
    session.eggInput.shownColumns = FrameRange(0, W);
    session.eggInput.hopSize = 64;
    SpectrogramFrame& f = session.eggStore.computeFrame();
    f.origin = 0;
    f.framesPerColumn = 64;
    f.ringLength = W;
    f.currentRange = FrameRange(0, W);
    f.setRange(FrameRange(0, W));
    f.addRange(FrameRange(0, W), true);
    for (int c = 0; c < W; ++c) {
        float* out = f.columnData(c);
        ASSERT_NE(out, nullptr);
        // Stays null if the frame hands out no separate peak row, hence the test before each
        // write.
        float* peaks = nullptr;
        f.columnData(c, &peaks);
        // Value 1 is zero for columns 40 to 59, a gap wide enough that x = 50 is well clear of
        // both ends of the curve.
        const float record[4] = {0.0f, (c >= 40 && c < 60) ? 0.0f : 0.5f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k) {
            out[k] = record[k];
            if (peaks)
                peaks[k] = record[k];
        }
        for (int i = 4; i < 12; ++i)
            out[i] = 0.2f;
    }
    f.dirty = true;
    // Publishing comes after the last write, since it is what passes the computed frame on for
    // display.
    session.eggStore.publish();

    EggHistoryView view(&session, nullptr, 55);
    view.setGeometry(QRect(0, 0, W, H));
    std::map<std::wstring, ColorGradientModel> maps;
    ColorGradientModel blue;
    for (float pos : {0.0f, 1.0f}) {
        GradientStop s;
        s.pos = pos;
        // Both stops have the same blue, so every wavegram value maps to one colour, about 153 of
        // 255, which clears the limit of 100 checked at the end.
        s.b = 0.6f;
        blue.stops.push_back(s);
    }
    maps.emplace(options.eggDisplay.EggColorMap2, blue);
    maps.emplace(options.eggDisplay.DEggColorMap, blue);
    // An unknown name yields null. The returned pointers refer into maps, whose elements stay in
    // place while the view paints.
    view.wavegram.findColorMap = [&maps](const std::wstring& name) -> const ColorGradientModel* {
        const auto it = maps.find(name);
        return it == maps.end() ? nullptr : &it->second;
    };
    gl.clear();
    view.initialiseGL(cache);
    view.paintGL();
    gl.context.functions()->glFinish();
    const QImage image = gl.read();
    dumpViewImage(image, "egg-history");

    // Wavegram everywhere; the curve (at half height) only outside columns 40 .. 59.
    const QColor curve = fromColorRef(view.cqColour);
    auto curveNear = [&](int x) {
        // A value of 0.5 lies at half the height, so rows 26 to 34 are searched around the middle
        // row 30.
        for (int y = H / 2 - 4; y <= H / 2 + 4; ++y) {
            const QColor c(image.pixel(x, y));
            // The summed difference of the three channels may reach 149, which admits blended line
            // pixels. The curve colour must differ from the wavegram blue by at least 150, or the
            // check in the gap would fail.
            if (std::abs(c.red() - curve.red()) + std::abs(c.green() - curve.green()) + std::abs(c.blue() - curve.blue()) < 150)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(curveNear(20));
    EXPECT_TRUE(curveNear(80));
    EXPECT_FALSE(curveNear(50));
    EXPECT_GT(QColor(image.pixel(50, 10)).blue(), 100) << "the wavegram under the gap";
    view.wavegram.releaseGL();
}

} // namespace

#include "views/EggHistoryScale.h"

namespace {

// The two panes hold no reference to each other; the cursor value travels between them through the
// session they share, in both directions.
TEST(EggHistoryScaleTest, ScalesFollowTheHistoryHoverAndPublishTheirOwn)
{
    FakePaneSession session;
    EggHistoryView history(&session, nullptr, 55);
    EggHistoryScale scale(&session, nullptr, 54);
    history.setGeometry(QRect(0, 0, 100, 200));
    scale.setGeometry(QRect(0, 0, 40, 200));
    scale.setHorizontal(false);
    EXPECT_EQ(scale.painter.titleIndex, 11);

    // 30 % of the height from the bottom.
    history.setHover(QPoint(50, 140), false, true);
    EXPECT_DOUBLE_EQ(scale.hoveredValue, 0.3);
    // Same height as the history, so the fraction 0.3 leads back to the same pixel: 200 - 0.3 *
    // 200 = 140.
    EXPECT_EQ(scale.cursorPixel, 140);

    // Hovering the scale at a quarter from the bottom tells the history.
    scale.showCursorAt(QPoint(20, 150));
    EXPECT_DOUBLE_EQ(session.notices.back().value, 0.25);
    EXPECT_EQ(history.hoverY, 150);
    scale.hideCursor();
    EXPECT_DOUBLE_EQ(session.notices.back().value, -1.0);
}

TEST(EggHistoryScaleTest, ShortTermScaleMarginsFollowThePeriodsShown)
{
    FakePaneSession session;
    EggHistoryScale scale(&session, nullptr, 58);
    EXPECT_EQ(scale.painter.titleIndex, 12);
    scale.setGeometry(QRect(0, 0, 300, 30));
    scale.setHorizontal(true);
    Options::BrisantoGraphOptions::current().eggDisplay.numPeriodsToDisplay = 3.0;
    ASSERT_TRUE(scale.paintBitmap());
    // The margins fit one period centred in the width: (300 - 300 / 3) / 2 = 100. With a single
    // period shown it fills all 300 pixels and both margins drop to 0.
    EXPECT_EQ(scale.startMargin, 100);
    EXPECT_EQ(scale.endMargin, 100);
    Options::BrisantoGraphOptions::current().eggDisplay.numPeriodsToDisplay = 1.0;
    // The option was changed without telling the scale, so it is invalidated before being painted
    // again.
    scale.invalidate();
    ASSERT_TRUE(scale.paintBitmap());
    EXPECT_EQ(scale.startMargin, 0);
    EXPECT_EQ(scale.endMargin, 0);
}

} // namespace

#include "foundation/StringTable.h"
#include "render/FakeDocuments.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/ShortTermWaveView.h"

namespace {

// Minimal parent for a document window: it takes no events, paints nothing over the panes and
// reports an empty selection.
struct NoParentView : MultiOpenGLWindow::MultiOpenGLParentView
{
    bool handleEvent(QEvent*) override { return false; }
    void setMouseHandlerPane(OpenGLChildWindow*) override {}
    void paintOver(QPainter*) override {}
    QRect selectionArea() const override { return QRect(); }
};

// The hint is not looked for in pixels: painting a pane adds an entry to the window's text layer,
// and the test reads the entries there.
TEST(EggHistoryHintTest, PlainStereoShowsTheChannelDisplayHintInsteadOfEggContent)
{
    GLTestContext gl(100, 60);
    ASSERT_TRUE(gl.valid());
    isOpenGL33Available();
    gl.fbo->bind();
    initGLFunctions(true);
    ShaderProgramCache cache;
    StringTableQt strings;
    const QString hint = uiString(215);
    // Guards the comparisons below, which would also hold if the hint and the entries were both
    // empty.
    ASSERT_TRUE(hint.startsWith("Please change the channel display to \"L:Audio R:EGG\""));

    FakeSessions sessions;
    MdiPaneManager manager(&sessions);
    MultiOpenGLMdiParentWindow window(&manager);
    NoParentView parentView;
    FakePaneSession session;
    session.noEggChannel = true;
    MultiOpenGLWindow document(&window, &parentView, &session);
    auto* history = new EggHistoryView(&session, &document, 55);
    history->setGeometry(QRect(0, 0, 100, 60));
    history->initialiseGL(cache);
    history->paintGL();
    // Set between the two paints, so the history is painted with the default mode and the
    // short-term view with mode 1; both must give the same hint.
    session.picture.channelDisplayMode = 1;
    auto* shortTerm = new ShortTermEggView(&session, &document, 21);
    shortTerm->setGeometry(QRect(0, 60, 100, 60));
    shortTerm->initialiseGL(cache);
    shortTerm->paintGL();

    // A reference, so clearing it further down empties the window's own list and the next paint
    // starts from none.
    auto& layer = window.textLayers[2];
    ASSERT_EQ(layer.size(), 2u);
    for (const TextLayerEntry& entry : layer) {
        EXPECT_EQ(entry.text, hint);
        EXPECT_TRUE(entry.centred);
    }
    // Entries keep the order of painting, and each names the pane it belongs to.
    EXPECT_EQ(layer[0].pane, history);
    EXPECT_EQ(layer[1].pane, shortTerm);

    // A mono recording gets no channel display with EGG: the history says what it needs instead.
    layer.clear();
    // noEggChannel stays set, so the mono flag alone accounts for the different text.
    session.mono = true;
    history->paintGL();
    ASSERT_EQ(layer.size(), 1u);
    EXPECT_EQ(layer[0].text, EggHistoryView::missingEggText(true));
    EXPECT_TRUE(layer[0].text.contains(QStringLiteral("stereo recording with the EGG on the right channel")));
    EXPECT_FALSE(layer[0].text.contains(QStringLiteral("L:Audio R:EGG")));
    history->wavegram.releaseGL();
}

} // namespace
