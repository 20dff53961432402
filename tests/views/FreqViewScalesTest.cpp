// The value scales: the spectrum's level scale and the frequency scale with its rulers, the
// vibrato scales and the amplitude scale, driven by pointer events through their controllers.

#include "FreqViewFixtures.h"
#include "fakes/FakePaneSession.h"
#include "fakes/FakeViewSession.h"
#include "fakes/PointerEvents.h"
#include "options/AnalyzerDisplayType.h"
#include "options/SliderData.h"
#include "render/ContextMenuKinds.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/FreqViewScales.h"
#include "views/FrequencyView.h"
#include "views/ValueScales.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace freqViewScalesTest {

// A document with frequency scale 0 (0 .. 3000 Hz over 280 pixels), the
// engine's rulers and amplitude rulers.
struct ScaleDocument : FakePaneSession
{
    ScaleDocument()
    {
        converter.setScaleMode(0, false);
        converter.setViewExtent(280);
        converter.setRange(0.0, 3000.0, false);
    }
    const LinLogConverter* linLogConverter(int index) const override { return index == 0 ? &converter : nullptr; }
    render::RulerLists* rulerData() override { return &rulers; }
    SliderData* sliderData() const override { return &sliders; }
    void notifyCursorListeners(const void*, int flags, double, int, double) override { cursorFlags.push_back(flags); }

    LinLogConverter converter;
    render::RulerLists rulers;
    mutable SliderData sliders;
    std::vector<int> cursorFlags;
};

struct ScaleTest : ::testing::Test
{
    void TearDown() override
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    static void drag(ScaleWindow& scale, QPoint from, std::initializer_list<QPoint> path)
    {
        ViewFakes::press(&scale, from);
        for (QPoint p : path)
            ViewFakes::move(&scale, p);
        ViewFakes::release(&scale, *(path.end() - 1));
    }

    ScaleDocument document;
    ViewFakes::Session engineSession;
    ViewFakes::Engine engine{&engineSession};
    Options::BrisantoGraphOptions& options = engine.appOptions;
};

} // namespace freqViewScalesTest

using namespace freqViewScalesTest;

TEST_F(ScaleTest, AWheelNotchShrinksTheLevelSpanAboutThePointer)
{
    options.analyzerData.colorMapTop = -20.0;
    options.analyzerData.colorMapRange = 60.0;
    FreqViewIntensityScale scale(&document, nullptr, 40);
    scale.setGeometry(QRect(0, 0, 120, 30));
    scale.updateRange();
    ViewFakes::move(&scale, {60, 10});  // -50 dB: half a dB per pixel from -80
    EXPECT_DOUBLE_EQ(scale.hoverLevel, -50.0);
    ViewFakes::wheel(&scale, {60, 10}, 120);
    EXPECT_DOUBLE_EQ(options.analyzerData.colorMapTop, -23.0);
    EXPECT_DOUBLE_EQ(options.analyzerData.colorMapRange, 54.0);
    EXPECT_EQ(engine.updateRequests.size(), 1u);

    options.analyzerDisplayType().normalizeSpectrum = true;
    scale.updateRange();
    options.analyzerData.normalizedSpectrumRange = 40.0;
    ViewFakes::wheel(&scale, {60, 10}, 120);
    EXPECT_DOUBLE_EQ(options.analyzerData.normalizedSpectrumRange, 36.0);
}

TEST_F(ScaleTest, TheColourMapTopStopsAtItsLimitsAndAnUnchangedValueSendsNothing)
{
    options.analyzerData.colorMapTop = -20.0;
    options.analyzerData.colorMapRange = 200.0;
    FreqViewIntensityScale scale(&document, nullptr, 40);
    scale.setGeometry(QRect(0, 0, 120, 30));
    scale.updateRange();
    drag(scale, {100, 10}, {{98, 10}, {20, 10}});  // to the left: the top rises
    EXPECT_DOUBLE_EQ(options.analyzerData.colorMapTop, 0.0);
    const size_t updates = engine.updateRequests.size();
    drag(scale, {100, 10}, {{99, 10}, {20, 10}});
    EXPECT_EQ(engine.updateRequests.size(), updates);  // it stays at 0 dB: no update
    drag(scale, {20, 10}, {{22, 10}, {100, 10}});
    EXPECT_DOUBLE_EQ(options.analyzerData.colorMapTop, -50.0);
}

TEST_F(ScaleTest, ARulerDraggedOffTheFrequencyScaleIsRemovedUnlessBound)
{
    FreqViewFrequencyScale scale(&document, 0, nullptr, 41);
    ASSERT_TRUE(scale.horizontal());
    scale.setGeometry(QRect(0, 0, 300, 30));
    document.rulers.freeRulers.push_back(render::Ruler{1000.0f});
    document.rulers.freeRulers.back().pixelPosition[0] = 100;

    // Off the axis and back onto it: the ruler stays, on whole Hz.
    drag(scale, {101, 10}, {{150, 10}, {400, 10}, {173, 10}});
    ASSERT_EQ(document.rulers.freeRulers.size(), 1u);
    const double f = document.rulers.freeRulers.front().value;
    EXPECT_DOUBLE_EQ(f, std::round(f));
    EXPECT_NEAR(f, 173 * 3000.0 / 280.0, 11.0);
    EXPECT_EQ(document.rulers.freeRulers.front().pixelPosition[0], 173);
    EXPECT_EQ(engine.toneGeneratorCommits, 1);

    drag(scale, {173, 10}, {{250, 10}, {400, 10}});
    EXPECT_TRUE(document.rulers.freeRulers.empty());

    // Hovering shows the frequency under the pointer in the status bar.
    ViewFakes::move(&scale, {140, 10});
    StatusRecord status;
    scale.fillStatus(status);
    EXPECT_NEAR(status.frequency, 140 * 3000.0 / 280.0, 11.0);
    EXPECT_FALSE(status.noteLabel.isEmpty());

    // A ruler that stands for a formant filter is kept, and the filter follows it.
    engine.toneOptions.defaultNode.filters().resize(1);
    render::Ruler bound;
    bound.value = 500.0;
    bound.pixelPosition[0] = 50;
    bound.number = 0;
    document.rulers.numberedRulers.push_back(bound);
    drag(scale, {50, 10}, {{20, 10}, {-40, 10}});
    ASSERT_EQ(document.rulers.numberedRulers.size(), 1u);
    EXPECT_DOUBLE_EQ(engine.toneOptions.defaultNode.filters()[0].frequency, document.rulers.numberedRulers.front().value);
}

TEST_F(ScaleTest, VibratoScalesDragTheirRangeEvenOverARulerPixel)
{
    options.vibratoDisplay.vibratoFreqMin = -5.0;
    options.vibratoDisplay.vibratoFreqMax = 10.0;
    document.rulers.numberedRulers.push_back(render::Ruler{1000.0f});
    document.rulers.numberedRulers.back().pixelPosition[0] = 20;
    VibratoRateScale scale(&document, nullptr, 42);
    scale.setGeometry(QRect(0, 0, 40, 1000));
    scale.setExtent(1000);
    // A press on the ruler's pixel drags the range: far downwards, both limits stop at 0.
    drag(scale, {20, 20}, {{20, 22}, {20, 980}});
    EXPECT_DOUBLE_EQ(options.vibratoDisplay.vibratoFreqMin, 0.0);
    EXPECT_DOUBLE_EQ(options.vibratoDisplay.vibratoFreqMax, 0.0);
    EXPECT_DOUBLE_EQ(document.rulers.numberedRulers.front().value, 1000.0);
    EXPECT_EQ(document.rulers.numberedRulers.front().pixelPosition[0], 20);
}

TEST_F(ScaleTest, AVibratoWheelKeepsTheValueUnderThePointer)
{
    options.vibratoDisplay.vibratoExtentMin = 0.0;
    options.vibratoDisplay.vibratoExtentMax = 200.0;
    VibratoExtentScale scale(&document, nullptr, 43);
    scale.setGeometry(QRect(0, 0, 40, 200));
    scale.setExtent(200);
    ViewFakes::move(&scale, {20, 150});  // 50 ct from the bottom
    EXPECT_DOUBLE_EQ(scale.hoverValue, 50.0);
    ASSERT_FALSE(document.notices.empty());
    EXPECT_EQ(document.notices.back().kind, 1);
    ViewFakes::wheel(&scale, {20, 150}, 120);
    EXPECT_DOUBLE_EQ(options.vibratoDisplay.vibratoExtentMin, 5.0);
    EXPECT_DOUBLE_EQ(options.vibratoDisplay.vibratoExtentMax, 185.0);
    ViewFakes::wheel(&scale, {20, 150}, -120);
    EXPECT_NEAR(options.vibratoDisplay.vibratoExtentMax - 50.0, 135.0 * 1.1, 1e-9);
}

TEST_F(ScaleTest, TheDecibelFloorKeepsTheTopAtZeroAndAboveMinus150)
{
    options.windowLayout.waveformUseDB = true;
    options.windowLayout.symmetricWaveform = false;
    options.dbFloor = -60.0;
    options.dbRange = 40.0;
    AmplitudeScale scale(&document, nullptr, 44);
    scale.setValue(-20.0);  // the top would lie at +20 dB
    EXPECT_DOUBLE_EQ(options.dbFloor, -40.0);
    scale.setValue(-400.0);
    EXPECT_DOUBLE_EQ(options.dbFloor, -150.0);
    options.dbRange = 200.0;
    scale.setValue(-100.0);
    EXPECT_DOUBLE_EQ(options.dbRange, 150.0);
    EXPECT_DOUBLE_EQ(options.dbFloor, -150.0);
}

TEST_F(ScaleTest, ADecibelZoomBelowOneDecibelChangesNothing)
{
    options.windowLayout.waveformUseDB = true;
    options.windowLayout.symmetricWaveform = false;
    options.dbFloor = -60.0;
    options.dbRange = 1.05;
    AmplitudeScale scale(&document, nullptr, 44);
    scale.setGeometry(QRect(0, 0, 40, 200));
    scale.lengthOverride = 200;
    scale.refreshSettings();
    scale.wheel(0, 120, 100);
    EXPECT_DOUBLE_EQ(options.dbRange, 1.05);
    EXPECT_DOUBLE_EQ(options.dbFloor, -60.0);
    scale.wheel(0, -120, 100);  // zooming out works
    EXPECT_GT(options.dbRange, 1.05);
}

TEST_F(ScaleTest, TheLinearMaximumStaysWithinItsLimits)
{
    options.windowLayout.waveformUseDB = false;
    options.maxAmplitude = 0.5;
    AmplitudeScale scale(&document, nullptr, 44);
    const int updates = engine.viewUpdates;
    scale.setValue(5.0);
    EXPECT_DOUBLE_EQ(options.maxAmplitude, 1.1);
    scale.setValue(0.0);
    EXPECT_DOUBLE_EQ(options.maxAmplitude, 0.00005);
    EXPECT_EQ(engine.viewUpdates, updates + 2);
    scale.setValue(-1.0);  // unchanged: nothing is sent
    EXPECT_EQ(engine.viewUpdates, updates + 2);
}

TEST_F(ScaleTest, AmplitudeRulersKeepTheirUnroundedValueAndGoWhenDraggedOff)
{
    options.windowLayout.waveformUseDB = false;
    options.windowLayout.symmetricWaveform = false;
    options.maxAmplitude = 1.0;
    AmplitudeScale scale(&document, nullptr, 44);
    scale.setGeometry(QRect(0, 0, 40, 300));
    scale.lengthOverride = 300;
    scale.refreshSettings();
    Ruler* ruler = document.sliders.amplitudeRulers.addFreeRuler(0.5f);
    ruler->pixelPosition[0] = 150;
    drag(scale, {20, 150}, {{20, 160}, {20, 101}});
    ASSERT_EQ(document.sliders.amplitudeRulers.freeRulers.size(), 1u);
    EXPECT_NEAR(document.sliders.amplitudeRulers.freeRulers.front().value, 199.0 / 300.0, 1e-6);
    drag(scale, {20, 101}, {{20, 120}, {20, 400}});
    EXPECT_TRUE(document.sliders.amplitudeRulers.freeRulers.empty());

    // The waveform's level puts the line at its row, counted from the bottom.
    scale.cursorChanged(16, 0.0, 0, 0.25);
    EXPECT_EQ(scale.cursorPixel, 225);
    scale.cursorChanged(2, 0.0, 0, 0.0);
    EXPECT_EQ(scale.cursorPixel, -1);
}

namespace freqViewScalesTest {

struct RecordingApp final : render::MainApp
{
    void showContextMenu(int kind, const QPoint&, OpenGLChildWindow*, bool showDeleteRuler) override
    {
        menus.push_back({kind, showDeleteRuler});
    }
    std::vector<std::pair<int, bool>> menus;
};

} // namespace freqViewScalesTest

TEST_F(ScaleTest, TheFrequencyScaleMenuOffersToRemoveOnlyAFreeRulerNearThePointer)
{
    RecordingApp app;
    engine.app = &app;
    FreqViewFrequencyScale scale(&document, 0, nullptr, 41);
    scale.setGeometry(QRect(0, 0, 300, 30));
    render::Ruler bound;
    bound.pixelPosition[0] = 50;
    bound.number = 0;
    document.rulers.numberedRulers.push_back(bound);
    document.rulers.freeRulers.push_back(render::Ruler{1000.0f});
    document.rulers.freeRulers.back().pixelPosition[0] = 150;
    auto open = [&scale](int x) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(x, 10), QPoint(x, 10));
        scale.contextMenu(&e);
    };
    open(250);
    open(151);
    open(50);
    ASSERT_EQ(app.menus.size(), 3u);
    EXPECT_EQ(app.menus[0], std::make_pair(int(ContextMenuFrequencyScale), false));
    EXPECT_EQ(app.menus[1], std::make_pair(int(ContextMenuFrequencyScale), true));
    EXPECT_EQ(app.menus[2], std::make_pair(int(ContextMenuFrequencyScale), false));
    EXPECT_EQ(document.rulers.contextRuler, &document.rulers.numberedRulers.front());
    EXPECT_NEAR(engine.contextFrequency, 50 * 3000.0 / 280.0, 11.0);
}

TEST_F(ScaleTest, TheSpectrogramTimeScaleFollowsThePaintedFramesExceptWhileDragged)
{
    freqViewTest::FakeSession frequencies;
    frequencies.rate = 1000;
    FrequencyViewSpectrogram view(&document, &frequencies, nullptr, 0);
    FreqViewTimeScale scale(&document, &view, nullptr, 45);
    scale.setGeometry(QRect(0, 0, 300, 30));
    view.shownFrameRange = FrameRange(2000, 5000);
    EXPECT_TRUE(scale.followView());
    EXPECT_DOUBLE_EQ(scale.valueMin, 2.0);
    EXPECT_DOUBLE_EQ(scale.valueMax, 5.0);
    EXPECT_FALSE(scale.followView());  // nothing changed
    scale.isDragging = true;
    view.shownFrameRange = FrameRange(3000, 6000);
    EXPECT_FALSE(scale.followView());
    EXPECT_DOUBLE_EQ(scale.valueMin, 2.0);
    scale.isDragging = false;
    EXPECT_TRUE(scale.followView());
    EXPECT_DOUBLE_EQ(scale.valueMin, 3.0);
    scale.freqViewPositionChanged(4.5, 4500);
    EXPECT_EQ(scale.cursorPixel, 150);
    scale.freqViewPositionChanged(-1.0, -1);
    EXPECT_EQ(scale.cursorPixel, -1);
}

// After a zoom the old picture stays until the new columns are computed; the playback line
// stands where the time scale under that picture shows the playback time.
TEST_F(ScaleTest, ThePlaybackLineStandsOnTheTimeScaleOfThePaintedFrames)
{
    freqViewTest::FakeSession frequencies;
    frequencies.rate = 1000;
    FrequencyViewSpectrogram view(&document, &frequencies, nullptr, 0);
    view.analyzer = AnalyzerDisplayModes::spectrogram();
    view.width = 300;
    view.height = 200;
    view.drawingContext.frequencyVertical = true;
    FreqViewTimeScale scale(&document, &view, nullptr, 45);
    scale.setGeometry(QRect(0, 0, 300, 30));
    FreqViewModelInput& input = frequencies.input;
    input.hopSize = 10;
    input.shownHopSize = 10;
    input.shownColumns = FrameRange(0, 300); // 0 to 3 s asked for

    struct Case
    {
        const char* what;
        FrameRange painted;
        int playback;
    };
    for (const Case& c : {Case{"the asked range is painted", FrameRange(0, 3000), 1500},
                          Case{"zoomed in, the old picture still shown", FrameRange(0, 6000), 1500},
                          Case{"zoomed out, the old picture still shown", FrameRange(1000, 2500), 1500},
                          Case{"scrolled, the old picture still shown", FrameRange(600, 3600), 2000}}) {
        SCOPED_TRACE(c.what);
        view.shownFrameRange = c.painted;
        frequencies.playback = c.playback;
        scale.followView();
        const int column = view.currentPlaybackColumn();
        ASSERT_GE(column, 0);
        const double seconds = c.playback / 1000.0;
        const double scalePixel = (seconds - scale.valueMin) / (scale.valueMax - scale.valueMin) * view.width;
        EXPECT_NEAR(view.playbackColumnPixel(column), scalePixel, 1.0);
    }
}

TEST_F(ScaleTest, AVerticalFrequencyScaleLabelsEachRulerAtItsRow)
{
    document.converter.setFlipped(true);
    FreqViewFrequencyScale scale(&document, 0, nullptr, 41);
    ASSERT_FALSE(scale.horizontal());
    scale.setGeometry(QRect(0, 0, 60, 300));
    scale.scaleRect = QRect(0, 0, 60, 300);
    scale.setExtent(280);
    const auto paint = [&scale]() {
        QImage image(60, 300, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        scale.paintScale(p);
        return image;
    };
    const QImage without = paint();
    document.rulers.freeRulers.push_back(render::Ruler{1500.0f});
    const QImage with = paint();
    const int row = int(std::lround(document.converter.toPixelFlipped(1500.0)));
    int changed = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            ++changed;
            EXPECT_GE(y, row - 2) << x << "," << y;
            EXPECT_LE(y, row + 40) << x << "," << y;
            EXPECT_GE(x, scale.labelIndent) << x << "," << y;
        }
    }
    EXPECT_GT(changed, 10);
}

// A ruler dragged along the scale: its label is laid out again when the drag ends, not only at
// the pointer's next move.
TEST_F(ScaleTest, ARulerDragEndsWithTheLabelsLaidOutAgain)
{
    document.converter.setFlipped(true);
    FreqViewFrequencyScale scale(&document, 0, nullptr, 41);
    scale.setGeometry(QRect(0, 0, 60, 300));
    scale.scaleRect = QRect(0, 0, 60, 300);
    scale.setExtent(280);
    document.rulers.freeRulers.push_back(render::Ruler{1500.0f});
    const int row = int(std::lround(document.converter.toPixelFlipped(1500.0)));
    document.rulers.freeRulers.back().pixelPosition[0] = row;
    ViewFakes::press(&scale, {30, row});
    ViewFakes::move(&scale, {30, row - 40});
    EXPECT_NE(document.rulers.freeRulers.back().value, 1500.0f) << "the ruler follows the pointer";
    scale.imageValid = true; // the frame after the last move was painted
    ViewFakes::release(&scale, {30, row - 40});
    EXPECT_FALSE(scale.imageValid);
}

TEST_F(ScaleTest, ScalesPlaceTheirLineAtTheLevelOrFrequencyOfAnotherPanesCursor)
{
    options.analyzerData.colorMapTop = -20.0;
    options.analyzerData.colorMapRange = 60.0;
    FreqViewIntensityScale levels(&document, nullptr, 40);
    levels.setGeometry(QRect(0, 0, 120, 30));
    levels.updateRange();
    levels.cursorChanged(16, 0.0, 0, -50.0);
    EXPECT_EQ(levels.cursorPixel, 60);
    levels.cursorChanged(2, 0.0, 0, 0.0);
    EXPECT_EQ(levels.cursorPixel, -1);

    FreqViewFrequencyScale frequencies(&document, 0, nullptr, 41);
    frequencies.setGeometry(QRect(0, 0, 300, 30));
    frequencies.cursorChanged(4, 1500.0, 0, 0.0);
    EXPECT_EQ(frequencies.cursorPixel, int(std::lround(document.converter.toPixelExact(1500.0))));
    EXPECT_DOUBLE_EQ(frequencies.displayedFrequency, 1500.0);
    frequencies.cursorChanged(1, 0.0, 0, 0.0);
    EXPECT_EQ(frequencies.cursorPixel, -1);
}
