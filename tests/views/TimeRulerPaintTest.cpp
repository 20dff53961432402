// The time ruler and its time scale drawn in a document on the OpenGL window, read back: the
// ruler's background, the waveform overview (highlighted under the range box), the selection
// fill and edges, the range box frame with its middle bar, and the scale's band under the
// selection.

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/TimeRulerTimeScale.h"
#include "views/TimeRulerView.h"

#include "views/fakes/FakeViewSession.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace TimeRulerPaintTestDetail {

using namespace ViewFakes;

QImage renderFrame(MultiOpenGLMdiParentWindow& window)
{
    QImage frame;
    window.grabTarget = &frame;
    window.update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    window.grabTarget = nullptr;
    return frame;
}

::testing::AssertionResult near(QColor actual, QColor expected)
{
    const int tolerance = 2;
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " instead of " << expected.name().toStdString();
}

TEST(TimeRulerPaint, RulerAndScaleShowSelectionRangeBoxAndBand)
{
    Session session;
    Engine engine{&session};
    Sessions sessions{&session};
    MdiPaneManager manager{&sessions};
    MultiOpenGLMdiParentWindow window{&manager};
    window.resize(1000, 84);
    window.setPaintingEnabled(true);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!window.isExposed() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window.isExposed());

    session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    session.rulerModel.columnCount = 1000;
    session.timeRange.markerPair = FrameRange(96000, 192000);   // pixels 200 .. 400
    session.rulerModel.selection = session.timeRange.markerPair;
    session.box.current = FrameRange(288000, 384000);           // pixels 600 .. 800
    // A linear, symmetric overview with sound in columns 100-159 (left of the selection) and
    // 680-719 (under the box): peaks of +-0.5 reach rows 15 and 45 of the 60-pixel ruler, the
    // RMS band of +-0.75 x 0.4 spans rows 21 to 39.
    engine.appOptions.windowLayout.waveformUseDB = false;
    engine.appOptions.windowLayout.symmetricWaveform = true;
    engine.appOptions.maxAmplitude = 1.0;
    session.rulerModel.currentRange = FrameRange(0, 1000);
    session.rulerModel.ringSize = 1000;
    session.rulerModel.columns.assign(1000, SummaryColumn{});
    for (int c = 0; c < 1000; ++c) {
        if ((c >= 100 && c < 160) || (c >= 680 && c < 720)) {
            SummaryColumn& column = session.rulerModel.columns[static_cast<size_t>(session.rulerModel.ringSlot(c))];
            column.maximum = 0.5f;
            column.minimum = -0.5f;
            column.rms = 0.4f;
        }
    }

    // One note of the overtone sliders, 4.5 to 5.5 s at 750 Hz on a linear 0 to 1000 Hz axis.
    LinLogConverter frequencies;
    frequencies.setScaleMode(0, false);
    frequencies.setRange(0.0, 1000.0, false);
    SliderData sliders;
    sliders.setTemporal(true);
    OvertoneSlider note;
    note.start = 4.5f;
    note.end = 5.5f;
    note.setFundamental(750.0f, false);
    note.setNumOvertones(0);
    sliders.refreshSliderLines(note);
    sliders.activeSliders.push_back(note);
    sliders.numSliders = 1;
    session.converter = &frequencies;
    session.sliders = &sliders;

    auto document = std::make_unique<MultiOpenGLWindow>(&window, nullptr, &session);
    session.view.window = document.get();
    manager.rebuildFromSessions();
    auto* ruler = new TimeRulerView(&session, document.get(), 2);
    auto* scale = new TimeRulerTimeScale(&session, document.get(), ruler, 3);
    scale->valueMin = 0.0;
    scale->valueMax = 10.0;
    ruler->timeRange = {0.0, 10.0};
    document->sortPanes();
    renderFrame(window);
    document->setGeometry(session.paneRect());
    ruler->setGeometry(QRect(0, 0, 1000, 60));
    scale->setGeometry(QRect(0, 60, 1000, 24));
    // The hover cross-hair at column 900, row 8.
    ruler->setHoverAt(900, true, 8, false);
    const QImage frame = renderFrame(window);
    ASSERT_EQ(frame.size(), QSize(1000, 84));
    ASSERT_TRUE(document->initialised);
    if (const char* path = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(path));

    const QColor background = tableQColor(29);
    const QColor rms = tableQColor(26);
    const QColor boxRms = tableQColor(28);
    const QColor zeroLine = tableQColor(4);
    const QColor selectionEdge = tableQColor(5);
    const QColor selected = tableQColor(9);
    const QColor box = tableQColor(73);
    const QColor band = tableQColor(69);
    const QColor scaleBackground = tableQColor(68);
    struct Probe
    {
        QPoint at;
        QColor expected;
        const char* what;
    };
    const Probe probes[] = {
        {{50, 20}, background, "ruler background"},
        {{50, 30}, zeroLine, "zero line"},
        {{130, 25}, rms, "overview's RMS band"},
        {{130, 35}, rms, "overview's RMS band below zero"},
        {{130, 13}, background, "above the overview's peak"},
        {{130, 47}, background, "below the overview's trough"},
        {{200, 20}, selectionEdge, "selection's left edge"},
        {{300, 20}, selected, "selection fill"},
        {{450, 20}, background, "right of the selection"},
        {{601, 20}, box, "box's left side"},
        {{799, 20}, box, "box's right side"},
        {{650, 4}, box, "box's top"},
        {{650, 55}, box, "box's bottom"},
        {{650, 30}, box, "box's middle bar"},
        {{650, 20}, background, "inside the box"},
        {{700, 25}, boxRms, "overview's RMS band under the box"},
        {{590, 20}, background, "left of the box"},
        {{305, 62}, band, "scale band under the selection"},
        {{150, 62}, scaleBackground, "scale background"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(frame.pixelColor(p.at), p.expected)) << p.what;
    // The outer parts of a column blend from the peak colour into the RMS band.
    EXPECT_FALSE(near(frame.pixelColor(130, 16), background)) << "the overview reaches its peak row";
    EXPECT_FALSE(near(frame.pixelColor(130, 16), rms)) << "the peak row is not the RMS band";
    // The note's span: a translucent bar four pixels high around 750 Hz on the frequency axis of
    // the part above the marker strip.
    const int extent = 60 - ruler->markerStripHeight;
    const int noteRow = static_cast<int>(std::lround(extent * 0.25));
    const QColor barFill = QColor::fromRgbF(background.redF() + (250 / 255.0 - background.redF()) * 160 / 255.0,
                                            background.greenF() + (250 / 255.0 - background.greenF()) * 160 / 255.0,
                                            background.blueF() + (1.0 - background.blueF()) * 160 / 255.0);
    EXPECT_TRUE(near(frame.pixelColor(500, noteRow), barFill)) << "slider span " << noteRow;
    EXPECT_TRUE(near(frame.pixelColor(500, noteRow + 5), background)) << "below the slider span";
    EXPECT_TRUE(near(frame.pixelColor(440, noteRow), background)) << "before the slider span";
    EXPECT_TRUE(near(frame.pixelColor(560, noteRow), background)) << "after the slider span";
    // The hover cross-hair.
    EXPECT_TRUE(near(frame.pixelColor(900, 20), zeroLine)) << "hover column";
    EXPECT_TRUE(near(frame.pixelColor(950, 8), zeroLine)) << "hover row";
    EXPECT_EQ(ruler->rangeBoxLeft, 600);
    EXPECT_EQ(ruler->rangeBoxRight, 800);
    document.reset();
    session.sliders = nullptr;
    session.converter = nullptr;
}

} // namespace TimeRulerPaintTestDetail
