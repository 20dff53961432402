// The views as the program wires them: a generated recording opened into a document on the main
// OpenGL window, with the panes reaching the engine through the program's own adapters. Wheel and
// zoom keys, the time ruler's range box, the strips that follow the frequency views, the pitch
// mark, the panes' context menus and playback following are driven through the window's events
// and the engine, and checked on the models and on the pixels drawn.
#include "common/XDisplayChild.h"
#include "GLDocumentFixture.h"

#include "../../engine/audio-io/devices/JackDummyServer.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/TimeRulerMarker.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "foundation/StringTable.h"
#include "options/ColorTable.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "options/SearchHistoryData.h"
#include "options/SliderData.h"
#include "render/DrawingContext.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/FreqViewScales.h"
#include "views/FrequencyView.h"
#include "views/TimeRulerEventManager.h"
#include "views/TimeRulerTimeScale.h"
#include "views/TimeRulerView.h"
#include "views/ValueScales.h"
#include "views/VibratoView.h"
#include "views/WaveView.h"
#include "views/commands/TQViewBase.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QtMath>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QRasterWindow>
#include <QScreen>
#include <QWheelEvent>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <set>
#include <vector>

namespace DocumentTest {

namespace WiredViews {

constexpr int kRate = 16000;
constexpr double kTone = 1000.0;

// A pane position in window pixels: the pane's top left plus an offset.
QPoint at(const GridRect& pane, int x, int y)
{
    return QPoint(pane.left + x, pane.top + y);
}

} // namespace WiredViews

using namespace WiredViews;

class WiredViewsTest : public GLDocumentFixture
{
protected:
    // A 20 s tone in the spectrogram-and-spectrum layout with the time ruler and the waveform.
    void openTone(int seconds = 20, uint32_t visibility = 0x8 | 0x80 | 0x4 | 0x100000, int rate = kRate,
                  QSize size = QSize(900, 600))
    {
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeSineWav(path, rate, seconds * rate, kTone, 12000.0));
        options().analyzerDisplayMode = 3;
        options().windowLayout.windowVisibility = visibility;
        options().windowLayout.spectrogramFrequencyVertical = true;
        options().windowLayout.spectrumFrequencyVertical = true;
        options().windowLayout.timeRulerOnTop = false;
        options().initialTimeRangeSeconds = initialSeconds;
        openOnWindow(path, size);
        if (HasFatalFailure())
            return;
        settle(3);
    }

    // The frequency views' range when a file opens.
    int initialSeconds = 4;

    FreqViewModelInput& input() { return view->session()->freqViewModelInput(); }
    // The samples the frequency views show.
    FrameRange shown()
    {
        const FreqViewModelInput& in = input();
        return FrameRange(in.hopSize * in.shownColumns.start, in.hopSize * in.shownColumns.end);
    }
    // The window pixel column of a sample in the spectrogram.
    int spectrogramColumn(double sample)
    {
        return paneRect(PaneIds::PrimaryFrequencyView).left
               + static_cast<int>(std::lround(input().columnMapping.toPixel(sample)));
    }

    void wheel(QPoint position, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(position);
        QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    void mouse(QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(position);
        QMouseEvent event(type, at, at, button, buttons, modifiers, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(window.get(), &event);
    }

    // Turns the spectrogram and the spectrum as the orientation settings do, and lays the window
    // out again as the main window does.
    void turnFrequencyViews(bool vertical)
    {
        options().windowLayout.setSpectrogramFrequencyVertical(vertical);
        options().windowLayout.setSpectrumFrequencyVertical(vertical);
        engine->requestUpdate(EngineUpdateLevel::Layout, false);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    }

    // A left-button drag in steps, released at the end.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        for (int i = 1; i <= 8; ++i) {
            const QPoint p = from + (to - from) * i / 8;
            mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
        }
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
};

// The wheel over the spectrogram zooms the time axis about the pointer (the Zoom In and Zoom Out
// keys send the same wheel turn at the pointer); with Alt it zooms the frequency axis, which every
// pane takes with its own extent and orientation.
TEST_F(WiredViewsTest, WheelOverTheSpectrogramZoomsTimeAboutThePointerAndAltZoomsFrequency)
{
    // With the frequency scale beside the spectrogram, which labels the zoomed range.
    openTone(20, 0x8 | 0x80 | 0x4 | 0x100000 | 0x40);
    if (HasFatalFailure())
        return;
    const GridRect spectrogram = paneRect(PaneIds::PrimaryFrequencyView);
    const FrameRange before = shown();
    ASSERT_GT(before.length(), 3 * kRate);
    const double anchor = 2.0 * kRate;
    const int x = spectrogramColumn(anchor);
    ASSERT_GT(x, spectrogram.left + 10);
    ASSERT_LT(x, spectrogram.right - 10);
    const QPoint pointer(x, (spectrogram.top + spectrogram.bottom) / 2);

    // Zoom in twice: a tenth narrower each time, the sample under the pointer stays under it.
    wheel(pointer, 120);
    settle(2);
    const FrameRange in = shown();
    EXPECT_NEAR(double(in.length()) / before.length(), 0.9, 0.03);
    EXPECT_NEAR(input().columnMapping.toValue(x - spectrogram.left), anchor, 2.0 * input().hopSize);
    wheel(pointer, 120);
    settle(2);
    EXPECT_NEAR(double(shown().length()) / in.length(), 0.9, 0.03);
    EXPECT_NEAR(input().columnMapping.toValue(x - spectrogram.left), anchor, 2.0 * input().hopSize);
    // Zoom out (the other key): a tenth wider, still about the pointer.
    const FrameRange narrow = shown();
    wheel(pointer, -120);
    settle(2);
    const FrameRange out = shown();
    EXPECT_NEAR(double(out.length()) / narrow.length(), 1.1, 0.03);
    EXPECT_NEAR(input().columnMapping.toValue(x - spectrogram.left), anchor, 2.0 * input().hopSize);

    // Alt: the frequency range narrows about the frequency under the pointer; the time axis
    // stays, and both scales keep their pane's extent and orientation.
    LinLogConverter& scale0 = view->session()->linLogConverter(0);
    LinLogConverter& scale1 = view->session()->linLogConverter(1);
    const double extent0 = scale0.pixelExtent();
    const double extent1 = scale1.pixelExtent();
    const bool flipped0 = scale0.flipped();
    const double low = scale0.requiredMin();
    const double high = scale0.requiredMax();
    const QPoint toneRow(x, spectrogram.top + static_cast<int>(std::lround(scale0.toPixelExact(kTone))));
    wheel(toneRow, 120, Qt::AltModifier);
    settle(2);
    EXPECT_EQ(shown(), out);
    EXPECT_GT(scale0.requiredMin(), low);
    EXPECT_LT(scale0.requiredMax(), high);
    EXPECT_LT(scale0.requiredMin(), kTone);
    EXPECT_GT(scale0.requiredMax(), kTone);
    EXPECT_EQ(scale0.pixelExtent(), extent0);
    EXPECT_EQ(scale1.pixelExtent(), extent1);
    EXPECT_EQ(scale0.flipped(), flipped0);
    EXPECT_EQ(scale1.requiredMin(), scale0.requiredMin());
    // The frequency scale beside the spectrogram labels the new range.
    auto* labels = view->paneAs<FreqViewFrequencyScale>(PaneIds::FrequencyScale0);
    ASSERT_NE(labels, nullptr);
    const double first = scale0.fromPixel(scale0.pixelStart());
    const double last = scale0.fromPixel(scale0.pixelEnd());
    EXPECT_DOUBLE_EQ(labels->valueMin, std::min(first, last));
    EXPECT_DOUBLE_EQ(labels->valueMax, std::max(first, last));
    EXPECT_LT(labels->valueMax - labels->valueMin, high - low);
}

// A frequency zoom keeps the frequency under the pointer where it is, whichever way the pane's
// scale runs: turned horizontal and upright (drawn flipped, low frequencies at the bottom); Alt
// and the wheel over the spectrogram, the plain wheel over the spectrum. A drag on the frequency
// scale beside the spectrogram commits the moved range to both panes.
TEST_F(WiredViewsTest, FrequencyZoomKeepsTheFrequencyUnderThePointerAndScaleDragsCommit)
{
    openTone(4, 0x8 | 0x80 | 0x4 | 0x100000 | 0x40);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    const struct
    {
        const char* name;
        int pane;
        int scale;
        bool vertical;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"spectrogram horizontal", PaneIds::PrimaryFrequencyView, 0, false, Qt::AltModifier},
        {"spectrum horizontal", PaneIds::SecondaryFrequencyView, 1, false, Qt::NoModifier},
        {"spectrogram upright", PaneIds::PrimaryFrequencyView, 0, true, Qt::AltModifier},
        {"spectrum upright", PaneIds::SecondaryFrequencyView, 1, true, Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (options().windowLayout.spectrogramFrequencyVertical != c.vertical) {
            turnFrequencyViews(c.vertical);
            if (HasFatalFailure())
                return;
            settle(2);
        }
        const LinLogConverter& scale = session->linLogConverter(c.scale);
        EXPECT_EQ(scale.flipped(), c.vertical) << "an upright pane's scale runs from its bottom";
        const GridRect pane = paneRect(c.pane);
        // A quarter of the way along the frequency axis from the pane's top or left edge, where a
        // zoom about the mirrored point would move the frequency by tens of pixels.
        QPoint pointer;
        double along = 0.0; // the unflipped pixel, counted from the lowest frequency
        if (c.vertical) {
            const int y = pane.height() / 4;
            pointer = at(pane, pane.width() / 2, y);
            along = pane.height() - 1 - y;
        } else {
            const int x = pane.width() / 4;
            pointer = at(pane, x, pane.height() / 2);
            along = x;
        }
        const double frequency = scale.toValue(along);
        const double span = scale.requiredMax() - scale.requiredMin();
        wheel(pointer, 120, c.modifiers);
        settle(2);
        EXPECT_LT(scale.requiredMax() - scale.requiredMin(), span);
        EXPECT_NEAR(scale.toPixel(frequency), along, 1.5) << frequency << " Hz";
    }

    // Upright now: the frequency grabbed on the scale follows the pointer 40 pixels down.
    const GridRect labels = paneRect(PaneIds::FrequencyScale0);
    ASSERT_GT(labels.height(), 100);
    const LinLogConverter& scale0 = session->linLogConverter(0);
    const int y = labels.height() / 3;
    const double grabbed = scale0.fromFlippedPixel(y);
    const double low = scale0.requiredMin();
    drag(at(labels, labels.width() / 2, y), at(labels, labels.width() / 2, y + 40));
    settle(2);
    EXPECT_GT(scale0.requiredMin(), low) << "the range moves down with the pointer";
    EXPECT_NEAR(scale0.toPixelFlipped(grabbed), y + 40, 1.5);
    EXPECT_DOUBLE_EQ(session->linLogConverter(1).requiredMin(), scale0.requiredMin());
    EXPECT_DOUBLE_EQ(session->linLogConverter(1).requiredMax(), scale0.requiredMax());
}

// Loading slider layouts of two frequency ranges, again and again while the cursor moves and the
// spectrum thread analyses: the spectrum's bin map is rebuilt only while the thread is stopped,
// and the pitch mark lies on the tone's row of the last layout's scale.
TEST_F(WiredViewsTest, SliderLayoutsLoadedWhileTheSpectrumIsAnalysedTakeTheirScale)
{
    openTone(4);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    FileManagerCommands::SessionEditor editor(session->editingSession());
    const QString wide = dir.filePath(QStringLiteral("wide.sliders"));
    const QString narrow = dir.filePath(QStringLiteral("narrow.sliders"));
    editor.saveLayoutFile(wide.toStdWString());
    const double wideTop = session->linLogConverter(1).requiredMax();
    LinLogConverter zoomed = session->linLogConverter(0);
    zoomed.setRange(400.0, 2500.0, true);
    engine->commitFrequencyRangeChange(zoomed);
    editor.saveLayoutFile(narrow.toStdWString());

    for (int round = 0; round < 40; ++round) {
        session->setCursor((round * 997) % (3 * kRate));
        view->viewSession()->updateViews();
        // Some loads land while the thread is in the middle of a spectrum, others between two.
        if (round % 3 != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
        editor.loadLayoutFile((round % 2 ? narrow : wide).toStdWString());
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    const LinLogConverter& scale = session->linLogConverter(1);
    EXPECT_LT(scale.requiredMax(), wideTop) << "the last layout loaded is the narrow one";
    EXPECT_NEAR(scale.requiredMin(), 400.0, 1.0);

    const GridRect spectrum = paneRect(PaneIds::SecondaryFrequencyView);
    const QRgb pitchColour = colourFromPacked(ColorTable::color(14)).rgb();
    const double expected = spectrum.bottom - 1 - scale.toPixel(kTone);
    std::vector<int> rows;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const QImage frame = settle(1);
        rows.clear();
        for (int y = spectrum.top; y < spectrum.bottom; ++y)
            for (int x = spectrum.left + 2; x < spectrum.left + spectrum.width() / 12; ++x)
                if (!differs(frame.pixel(x, y), pitchColour)) {
                    rows.push_back(y);
                    break;
                }
        if (!rows.empty() && std::abs((rows.front() + rows.back()) / 2.0 - expected) <= 2.0)
            break;
    }
    ASSERT_FALSE(rows.empty()) << "no pitch mark drawn";
    EXPECT_NEAR((rows.front() + rows.back()) / 2.0, expected, 2.0);
}

// The program's time ruler reserves its marker strip below the overview while markers are shown
// on the timeline and a marker type is visible in the marker search record; with no type visible
// it gives the room back.
TEST_F(WiredViewsTest, TheTimeRulerReservesItsMarkerStripForVisibleMarkerTypes)
{
    openTone(20, 0x8 | 0x80 | 0x4 | 0x100000 | 0x40000);
    if (HasFatalFailure())
        return;
    auto* ruler = view->paneAs<TimeRulerView>(PaneIds::TimeRuler);
    ASSERT_NE(ruler, nullptr);
    options().searchHistory().types = 7;
    renderFrame(*window);
    EXPECT_GT(ruler->markerStripHeight, 0);
    options().searchHistory().types = 0;
    renderFrame(*window);
    EXPECT_EQ(ruler->markerStripHeight, 0);
}

// The time ruler's box marks the frequency views' range over the overview of the whole
// recording, and the ruler's time scale is labelled from the start; dragging the box moves what
// the frequency views show, and dragging its right edge resizes it.
TEST_F(WiredViewsTest, TheRulerBoxMarksTheShownRangeAndItsDragsMoveAndResizeIt)
{
    openTone();
    if (HasFatalFailure())
        return;
    auto* ruler = view->paneAs<TimeRulerView>(PaneIds::TimeRuler);
    auto* rulerScale = view->paneAs<TimeRulerTimeScale>(PaneIds::TimeRulerTimeScale);
    ASSERT_NE(ruler, nullptr);
    ASSERT_NE(rulerScale, nullptr);
    const GridRect rulerRect = paneRect(PaneIds::TimeRuler);
    const TimeRangeModel& overview = view->session()->timeRangeModel();
    ASSERT_NE(overview.rangeMarker, nullptr);
    // The overview spans the whole recording over the ruler's width.
    const int frames = 20 * kRate;
    EXPECT_NEAR(overview.mapping.toPixel(0), 0.0, 1.0);
    EXPECT_NEAR(overview.mapping.toPixel(frames), rulerRect.width(), 2.0);
    EXPECT_NEAR(ruler->timeRange[1] - ruler->timeRange[0], 20.0, 0.1);
    EXPECT_NEAR(rulerScale->valueMax - rulerScale->valueMin, 20.0, 0.1);

    renderFrame(*window);
    // The scale's labels stand over the ruler's picture: a time lies at the same window column
    // in both.
    for (const double seconds : {0.0, 5.0, 10.0, 19.0}) {
        const double onScale = paneRect(PaneIds::TimeRulerTimeScale).left + rulerScale->mapping.toPixel(seconds);
        const double onRuler = rulerRect.left + ruler->secondsMapping.toPixel(seconds);
        EXPECT_NEAR(onScale, onRuler, 1.0) << seconds << " s";
    }
    const FrameRange before = shown();
    const TimeRulerMarker::ScreenRect box = overview.rangeMarker->screenRect;
    EXPECT_NEAR(box.left, overview.mapping.toPixel(before.start), 1.5);
    EXPECT_NEAR(box.right, overview.mapping.toPixel(before.end), 1.5);
    EXPECT_GT(box.bottom, box.top);
    EXPECT_EQ(ruler->rangeBoxLeft, std::max(0, box.left));

    // Grab the box in its middle row and drag it 150 pixels to the right.
    const int middle = (box.top + box.bottom) / 2;
    const QPoint grab = at(rulerRect, (box.left + box.right) / 2, middle);
    drag(grab, grab + QPoint(150, 0));
    settle(2);
    const FrameRange moved = shown();
    EXPECT_EQ(moved.length(), before.length());
    EXPECT_NEAR(moved.start - before.start, 150 * overview.mapping.valuesPerPixel, 3.0 * input().hopSize);
    renderFrame(*window);
    EXPECT_NEAR(overview.rangeMarker->screenRect.left, overview.mapping.toPixel(moved.start), 1.5);

    // Its right edge dragged 100 pixels further right: the range grows by about that much.
    const int right = overview.rangeMarker->screenRect.right;
    const QPoint edge = at(rulerRect, right, middle);
    drag(edge, edge + QPoint(100, 0));
    settle(2);
    const FrameRange wider = shown();
    EXPECT_NEAR(wider.start, moved.start, 2.0 * input().hopSize);
    EXPECT_NEAR(wider.length() - moved.length(), 100 * overview.mapping.valuesPerPixel, 0.1 * moved.length());
}

// The waveform strip, the vibrato strips and their time scales show the spectrogram's range, and
// follow it when the frequency views zoom.
TEST_F(WiredViewsTest, StripsAndTheirTimeScalesShowTheSpectrogramsRange)
{
    openTone(20, 0x8 | 0x80 | 0x10 | 0x4 | 0x100000 | 0x8000000);
    if (HasFatalFailure())
        return;
    auto* wave = view->paneAs<WaveView>(PaneIds::WaveView);
    auto* rate = view->paneAs<VibratoRateView>(PaneIds::VibratoRate);
    auto* vibratoScale = view->paneAs<WaveViewTimeScale>(PaneIds::VibratoTimeScale);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(rate, nullptr);
    ASSERT_NE(vibratoScale, nullptr);
    const GridRect spectrogram = paneRect(PaneIds::PrimaryFrequencyView);
    auto expectSameRange = [&](const char* when) {
        SCOPED_TRACE(when);
        const FrameRange s = shown();
        const double t0 = s.start / double(kRate);
        const double t1 = s.end / double(kRate);
        ASSERT_LT(t1 - t0, 19.0) << "the spectrogram shows only part of the recording";
        const double tolerance = 2.0 * input().hopSize / double(kRate);
        EXPECT_NEAR(wave->timeRange[0], t0, tolerance);
        EXPECT_NEAR(wave->timeRange[1], t1, tolerance);
        EXPECT_NEAR(vibratoScale->valueMin, t0, tolerance);
        EXPECT_NEAR(vibratoScale->valueMax, t1, tolerance);
        // The vibrato pane and the waveform map a frame to the same column as the spectrogram.
        const double middle = (s.start + s.end) / 2.0;
        const double column = input().columnMapping.toPixel(middle) * double(paneRect(PaneIds::WaveView).width())
                              / spectrogram.width();
        EXPECT_NEAR(wave->timeMapping().toPixel(middle), column, 2.0);
        EXPECT_NEAR(rate->timeMapping().toPixel(middle) * double(paneRect(PaneIds::WaveView).width())
                        / paneRect(PaneIds::VibratoRate).width(),
                    column, 2.0);
    };
    expectSameRange("after opening");
    wheel(QPoint(spectrogram.left + spectrogram.width() / 2, spectrogram.top + 50), 240);
    settle(2);
    expectSameRange("after zooming in");
}

// A 1000 Hz tone: the spectrum pane marks its pitch on the 1000 Hz row, where its peak lies.
TEST_F(WiredViewsTest, ThePitchMarkOfA1000HzToneLiesOnThe1000HzRowOfTheSpectrum)
{
    openTone(4);
    if (HasFatalFailure())
        return;
    const GridRect spectrum = paneRect(PaneIds::SecondaryFrequencyView);
    ASSERT_GT(spectrum.width(), 50);
    const QRgb pitchColour = colourFromPacked(ColorTable::color(14)).rgb();
    auto markRows = [&](const QImage& frame) {
        std::vector<int> rows;
        for (int y = spectrum.top; y < spectrum.bottom; ++y)
            for (int x = spectrum.left + 2; x < spectrum.left + spectrum.width() / 12; ++x)
                if (!differs(frame.pixel(x, y), pitchColour)) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    std::vector<int> rows;
    QElapsedTimer clock;
    clock.start();
    while (rows.empty() && clock.elapsed() < 30000)
        rows = markRows(settle(1));
    ASSERT_FALSE(rows.empty()) << "no pitch mark drawn";
    const double row = (rows.front() + rows.back()) / 2.0;
    const double expected = spectrum.bottom - 1 - view->session()->linLogConverter(1).toPixel(kTone);
    EXPECT_NEAR(row, expected, 2.0);
    EXPECT_LE(rows.back() - rows.front(), 4) << "one short mark";
}

// Every pane that has a context menu asks the main window for it, with its own kind: the
// keyboard, the staff view, the EGG history, the vibrato strips and the short-term panes included.
TEST_F(WiredViewsTest, EveryPanesContextMenuReachesTheMainWindowAtThePointer)
{
    openTone(4, 0x1 | 0x2 | 0x8 | 0x80 | 0x2000 | 0x4000 | 0x10000 | 0x8000000 | 0x40);
    if (HasFatalFailure())
        return;
    renderFrame(*window);
    struct Case
    {
        int pane;
        int kind;
    };
    const Case cases[] = {
        {PaneIds::PrimaryFrequencyView, 2}, {PaneIds::SecondaryFrequencyView, 1}, {PaneIds::Keyboard0, 4},
        {PaneIds::Ambitus0, 3},             {PaneIds::WaveView, 16},             {PaneIds::TimeRuler, 17},
        {PaneIds::ShortTermEgg, 18},        {PaneIds::EggHistory, 19},           {PaneIds::VibratoRate, 20},
        {PaneIds::VibratoExtent, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pane " << c.pane);
        OpenGLChildWindow* pane = view->pane(c.pane);
        ASSERT_NE(pane, nullptr);
        const GridRect& r = paneRect(c.pane);
        const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        app.paneMenus.clear();
        mouse(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, window->mapToGlobal(centre));
        QCoreApplication::sendEvent(window.get(), &event);
        ASSERT_EQ(app.paneMenus.size(), 1u);
        EXPECT_EQ(app.paneMenus.front().kind, c.kind);
        EXPECT_EQ(app.paneMenus.front().pane, static_cast<void*>(pane));
        // The menu opens at the pointer, not shifted by the pane's place in the window.
        const QPoint offset = app.paneMenus.front().globalPosition - window->mapToGlobal(centre);
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
    }
}

namespace WiredViews {

// The centre of the lit band (brighter than the tempered stripes) along a line of pixels, or -1
// when none or more than one short band is lit.
double litBandCentre(const QImage& frame, QPoint from, QPoint step, int count)
{
    int first = -1, last = -1, lit = 0;
    for (int i = 0; i < count; ++i) {
        const QPoint p = from + step * i;
        const QRgb c = frame.pixel(p);
        if (std::max({qRed(c), qGreen(c), qBlue(c)}) > 100) {
            if (first < 0)
                first = i;
            last = i;
            ++lit;
        }
    }
    if (first < 0 || lit != last - first + 1 || lit > 30)
        return -1.0;
    return (first + last) / 2.0;
}

} // namespace WiredViews

// Turning the spectrogram and the spectrum horizontal draws the same picture turned: the tone's
// band runs down the spectrogram at the tone's column and the spectrum peaks there; turning them
// back draws it along the tone's row again.
TEST_F(WiredViewsTest, HorizontalOrientationDrawsThePictureTurnedAndBackAgain)
{
    options().analyzerDisplayType().displayPitch = 0;
    options().analyzerDisplayType().showMeanPitchLine = false;
    options().analyzerData.colorMapTop = 10.0;
    openTone(4, 0x8);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    // A pixel of the spectrum's curve.
    auto curve = [](QRgb p) { return qBlue(p) >= 150 && qBlue(p) - qRed(p) >= 30; };
    // Some pixel of the spectrum's curve is drawn (its thread may deliver after the spectrogram's).
    auto spectrumDrawn = [&](const QImage& frame) {
        const GridRect r = paneRect(PaneIds::SecondaryFrequencyView);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (curve(frame.pixel(x, y)))
                    return true;
        return false;
    };
    // Waits for the panes to draw the band at the tone in every probe line of the spectrogram,
    // and the spectrum's curve.
    auto waitForBand = [&](bool vertical) {
        QElapsedTimer clock;
        clock.start();
        std::vector<double> centres;
        while (clock.elapsed() < 30000) {
            const QImage frame = settle(1);
            const GridRect r = paneRect(PaneIds::PrimaryFrequencyView);
            centres.clear();
            for (int i = 1; i <= 5; ++i) {
                if (vertical)
                    centres.push_back(litBandCentre(frame, QPoint(r.left + r.width() * i / 6, r.top), QPoint(0, 1),
                                                    r.height()));
                else
                    centres.push_back(litBandCentre(frame, QPoint(r.left, r.top + r.height() * i / 6), QPoint(1, 0),
                                                    r.width()));
            }
            if (std::none_of(centres.begin(), centres.end(), [](double c) { return c < 0; }) && spectrumDrawn(frame))
                return std::make_pair(frame, centres);
        }
        return std::make_pair(QImage(), centres);
    };
    // The spectrum's furthest reach along its intensity axis lies at the tone.
    auto spectrumPeak = [&](const QImage& frame, bool vertical) {
        const GridRect r = paneRect(PaneIds::SecondaryFrequencyView);
        int best = -1;
        double at = -1.0;
        const int along = vertical ? r.height() : r.width();
        for (int i = 2; i < along - 2; ++i) {
            int reach = 0;
            if (vertical) {
                int x = r.right - 1;
                while (x > r.left && !curve(frame.pixel(x, r.top + i)))
                    --x;
                reach = x - r.left;
            } else {
                int y = r.top;
                while (y < r.bottom - 1 && !curve(frame.pixel(r.left + i, y)))
                    ++y;
                reach = r.bottom - y;
            }
            if (reach > best) {
                best = reach;
                at = i;
            }
        }
        return at;
    };

    auto [upright, rows] = waitForBand(true);
    ASSERT_FALSE(upright.isNull()) << "no band in the vertical spectrogram";
    const GridRect tall = paneRect(PaneIds::PrimaryFrequencyView);
    const double row = tall.height() - 1 - session->linLogConverter(0).toPixel(kTone);
    for (double c : rows)
        EXPECT_NEAR(c, row, 2.0);

    turnFrequencyViews(false);
    if (HasFatalFailure())
        return;
    auto [turned, columns] = waitForBand(false);
    ASSERT_FALSE(turned.isNull()) << "no band in the horizontal spectrogram";
    const GridRect wide = paneRect(PaneIds::PrimaryFrequencyView);
    const double column = session->linLogConverter(0).toPixel(kTone);
    for (double c : columns)
        EXPECT_NEAR(c, column, 2.0);
    EXPECT_GT(wide.width(), wide.height()) << "the frequency axis runs along the pane's width";
    EXPECT_NEAR(spectrumPeak(turned, false), session->linLogConverter(1).toPixel(kTone), 3.0);

    turnFrequencyViews(true);
    if (HasFatalFailure())
        return;
    auto [back, rowsAgain] = waitForBand(true);
    ASSERT_FALSE(back.isNull()) << "no band after turning back";
    const GridRect again = paneRect(PaneIds::PrimaryFrequencyView);
    const double rowAgain = again.height() - 1 - session->linLogConverter(0).toPixel(kTone);
    for (double c : rowsAgain)
        EXPECT_NEAR(c, rowAgain, 2.0);
    const GridRect spectrum = paneRect(PaneIds::SecondaryFrequencyView);
    EXPECT_NEAR(spectrumPeak(back, true), spectrum.height() - 1 - session->linLogConverter(1).toPixel(kTone), 3.0);
}

// The vibrato strips keep the frequency view's time range across their own width, under their
// time scale, whichever way the frequency views are turned: a position maps to the same column
// of the strip as of the waveform strip, and the range's ends to the strip's edges.
TEST_F(WiredViewsTest, VibratoStripsSpanTheShownRangeWhicheverWayTheFrequencyViewsTurn)
{
    openTone(20, 0x8 | 0x80 | 0x10 | 0x4 | 0x100000 | 0x8000000);
    if (HasFatalFailure())
        return;
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "turned back" : "turned");
        turnFrequencyViews(vertical);
        if (HasFatalFailure())
            return;
        settle(2);
        auto* vibrato = view->paneAs<VibratoRateView>(PaneIds::VibratoRate);
        auto* scale = view->paneAs<WaveViewTimeScale>(PaneIds::VibratoTimeScale);
        auto* wave = view->paneAs<WaveView>(PaneIds::WaveView);
        ASSERT_NE(vibrato, nullptr);
        ASSERT_NE(scale, nullptr);
        ASSERT_NE(wave, nullptr);
        const FrameRange s = shown();
        ASSERT_GT(s.length(), 0);
        const double width = paneRect(PaneIds::VibratoRate).width();
        EXPECT_NEAR(scale->valueMin, s.start / double(kRate), 0.05);
        EXPECT_NEAR(scale->valueMax, s.end / double(kRate), 0.05);
        const LinearMapping m = vibrato->timeMapping();
        EXPECT_NEAR(m.toPixel(s.start), 0.0, 2.0);
        EXPECT_NEAR(m.toPixel(s.end), width, 2.0);
        const int middle = (s.start + s.end) / 2;
        EXPECT_NEAR(m.toPixel(middle), wave->timeMapping().toPixel(middle), 1.0);
        // Device x of the curve: the range's ends at the strip's edges.
        EXPECT_NEAR(vibrato->deviceMapping().toPixel(s.start), -1.0, 0.01);
        EXPECT_NEAR(vibrato->deviceMapping().toPixel(s.end), 1.0, 0.01);
    }
}

// A recording of no frames: the spectrogram shows no columns, and the grid of tempered notes lies
// on the notes of the pane's own frequency scale across the whole pane.
TEST_F(WiredViewsTest, AnEmptyRecordingDrawsTheNoteGridOfThePanesScale)
{
    const QString path = dir.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(writeSineWav(path, kRate, 0, kTone, 0.0));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().drawTempered = true;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    const QImage frame = settle(5);
    const GridRect r = paneRect(PaneIds::PrimaryFrequencyView);
    const LinLogConverter& scale = view->session()->linLogConverter(0);
    const QRgb background = backgroundOf(frame, r);
    const int x = (r.left + r.right) / 2;
    std::vector<int> stripes;
    for (int y = r.top; y < r.bottom; ++y)
        if (differs(frame.pixel(x, y), background))
            stripes.push_back(y);
    ASSERT_GT(stripes.size(), 10u) << "no note grid";
    EXPECT_LT(stripes.front(), r.top + r.height() / 2) << "the grid covers the whole pane";
    // Each grid row lies on a tempered note of the pane's scale.
    const FrequencyConverter& notes = FrequencyConverter::instance();
    std::vector<int> noteRows;
    for (int n = notes.noteIndexOf(scale.requiredMin(), false); n <= notes.noteIndexOf(scale.requiredMax(), false); ++n)
        noteRows.push_back(r.top + static_cast<int>(std::floor(scale.toPixelExact(notes.noteFrequency(n)))));
    for (int y : stripes) {
        const auto nearest = std::min_element(noteRows.begin(), noteRows.end(),
                                              [y](int a, int b) { return std::abs(a - y) < std::abs(b - y); });
        ASSERT_NE(nearest, noteRows.end());
        EXPECT_LE(std::abs(*nearest - y), 2) << "row " << y;
    }
}

// With every timeline strip shown, each strip gets room for its scale's title and labelled ticks,
// and the vibrato scales label their axes. A mono recording has no EGG channel: its EGG history
// shows the hint to choose an audio and EGG channel layout, and computes nothing.
TEST_F(WiredViewsTest, EveryStripHasRoomForItsScaleAndAMonoRecordingHasNoEggHistory)
{
    StringTableQt strings;
    openTone(4, 0x8 | 0x40 | 0x80 | 0x10 | 0x10000 | 0x8000000, kRate, QSize(1000, 900));
    if (HasFatalFailure())
        return;
    const int font = view->vibratoScaleSizer.fontHeight;
    ASSERT_GT(font, 5);
    for (int id : {PaneIds::WaveView, PaneIds::EggHistory, PaneIds::SecondEggHistory, PaneIds::VibratoRate,
                   PaneIds::VibratoExtent}) {
        SCOPED_TRACE(testing::Message() << "pane " << id);
        ASSERT_NE(view->pane(id), nullptr);
        EXPECT_GE(paneRect(id).height(), 5 * font);
    }
    EXPECT_GT(paneRect(PaneIds::PrimaryFrequencyView).height(), 100) << "the frequency views keep their room";

    window->textLayers[2].clear();
    settle(3);
    auto* rateScale = view->paneAs<VibratoRateScale>(PaneIds::VibratoRateScale);
    auto* extentScale = view->paneAs<VibratoExtentScale>(PaneIds::VibratoExtentScale);
    ASSERT_NE(rateScale, nullptr);
    ASSERT_NE(extentScale, nullptr);
    // Numbers actually drawn whole below the three-line titles, not only labelled tick positions.
    EXPECT_GE(rateScale->painter.wholeLabelsDrawn, 1) << "the rate scale shows no number";
    EXPECT_GE(extentScale->painter.wholeLabelsDrawn, 1) << "the extent scale shows no number";

    FileSession* session = view->session();
    ASSERT_NE(session->shortTermWaveViewModel(), nullptr);
    EXPECT_FALSE(session->shortTermWaveViewModel()->hasEggChannel());
    const auto& texts = window->textLayers[2];
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TextLayerEntry& e) { return e.text.startsWith(QStringLiteral("EGG needs a stereo recording")); }))
        << "no channel hint in the EGG history";
    ASSERT_NE(session->eggSpectrogramModel(), nullptr);
    EXPECT_TRUE(session->eggSpectrogramModel()->columnStore().acceptedRing.range.isEmpty())
        << "EGG-history columns were computed from a recording without an EGG";
}

// Ctrl+drag selects in the spectrogram and in the time ruler (a plain drag moves the cursor while
// the selection is locked); the selection is drawn in every time pane, Select All draws it across
// them, and Delete removes exactly the selected frames.
TEST_F(WiredViewsTest, DragSelectionsAreDrawnInEveryTimePaneAndDeleteRemovesThem)
{
    openTone();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(options().lockSelection2);
    FileSession* session = view->session();
    const GridRect spectrogram = paneRect(PaneIds::PrimaryFrequencyView);
    const GridRect wave = paneRect(PaneIds::WaveView);
    const GridRect ruler = paneRect(PaneIds::TimeRuler);
    const QRgb selected = colourFromPacked(ColorTable::color(9)).rgb();
    const double tolerance = 3.0 * input().columnMapping.valuesPerPixel + 256;

    // In the spectrogram, from a quarter to three quarters of its width.
    const int y = (spectrogram.top + spectrogram.bottom) / 2;
    const int x1 = spectrogram.left + spectrogram.width() / 4;
    const int x2 = spectrogram.left + spectrogram.width() * 3 / 4;
    const double f1 = input().columnMapping.toValue(x1 - spectrogram.left);
    const double f2 = input().columnMapping.toValue(x2 - spectrogram.left);
    drag(QPoint(x1, y), QPoint(x2, y), Qt::ControlModifier);
    QImage frame = settle(2);
    FrameRange s = session->selection();
    EXPECT_NEAR(s.start, f1, tolerance);
    EXPECT_NEAR(s.end, f2, tolerance);
    // Drawn in the spectrogram, the waveform strip and the ruler, and not outside.
    auto columnOf = [&](const GridRect& pane, double frame, const LinearMapping& m) {
        return pane.left + static_cast<int>(std::lround(m.toPixel(frame)));
    };
    const int inside = (x1 + x2) / 2;
    const int outside = spectrogram.left + spectrogram.width() / 8;
    EXPECT_TRUE(differs(frame.pixel(inside, spectrogram.top + 5), frame.pixel(outside, spectrogram.top + 5)));
    // The waveform strip lies under the spectrogram's columns.
    const int waveInside = wave.left + (inside - spectrogram.left) * wave.width() / spectrogram.width();
    EXPECT_FALSE(differs(frame.pixel(waveInside, wave.top + 2), selected));
    EXPECT_TRUE(differs(frame.pixel(wave.left + 2, wave.top + 2), selected));
    const TimeRangeModel& overview = session->timeRangeModel();
    EXPECT_FALSE(differs(frame.pixel(columnOf(ruler, (s.start + s.end) / 2.0, overview.mapping), ruler.top + 3), selected));
    EXPECT_TRUE(differs(frame.pixel(ruler.right - 5, ruler.top + 3), selected));

    // In the ruler, over a stretch the frequency views do not show (away from the box's middle row).
    const int r1 = ruler.left + ruler.width() * 3 / 5;
    const int r2 = ruler.left + ruler.width() * 4 / 5;
    drag(QPoint(r1, ruler.top + 3), QPoint(r2, ruler.top + 3), Qt::ControlModifier);
    frame = settle(2);
    s = session->selection();
    EXPECT_NEAR(s.start, overview.mapping.toValue(r1 - ruler.left), 3.0 * overview.mapping.valuesPerPixel + 256);
    EXPECT_NEAR(s.end, overview.mapping.toValue(r2 - ruler.left), 3.0 * overview.mapping.valuesPerPixel + 256);
    EXPECT_FALSE(differs(frame.pixel((r1 + r2) / 2, ruler.top + 3), selected));

    // Select All: every time pane in the selected background.
    view->commandInterface()->OnEditSelectAll();
    frame = settle(2);
    EXPECT_EQ(session->selection(), FrameRange(0, 20 * kRate));
    EXPECT_FALSE(differs(frame.pixel(outside, spectrogram.top + 5), frame.pixel(inside, spectrogram.top + 5)));
    EXPECT_FALSE(differs(frame.pixel(wave.left + 2, wave.top + 2), selected));
    EXPECT_FALSE(differs(frame.pixel(ruler.right - 5, ruler.top + 3), selected));

    // A new drag selection, deleted: the recording loses exactly its frames.
    drag(QPoint(x1, y), QPoint(x2, y), Qt::ControlModifier);
    settle(1);
    s = session->selection();
    ASSERT_GT(s.length(), kRate / 2);
    const int before = session->fileManager()->frameCount();
    FileManagerCommands::SessionEditor(session->editingSession()).deleteSelection();
    EXPECT_EQ(session->fileManager()->frameCount(), before - s.length());
}

namespace WiredViews {

// A stereo 16-bit WAV: a 200 Hz voice on the left, the EGG of its cycles on the right.
bool writeVoiceAndEgg(const QString& path, int rate, int frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double phase = std::fmod(200.0 * i / rate, 1.0);
        samples[2 * size_t(i)] = static_cast<short>(9000.0 * std::sin(2.0 * M_PI * phase));
        samples[2 * size_t(i) + 1] = static_cast<short>(phase > 0.2 && phase < 0.6 ? 9000 : -9000);
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

} // namespace WiredViews

// Windows closed while their update threads still analyse the recording (spectrogram, spectrum
// and EGG history), fifty times: every thread ends before the panes and models it uses go (run
// under the thread and address sanitizers).
TEST_F(WiredViewsTest, ClosingWindowsWhileTheirFileIsAnalysedLeavesNothingRunning)
{
    const QString path = dir.filePath(QStringLiteral("voice-egg.wav"));
    ASSERT_TRUE(writeVoiceAndEgg(path, kRate, 20 * kRate));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80 | 0x10000 | 0x8000000;
    // The channel layout marks the recording changed; the windows close without asking.
    options().closeFilesWithoutConfirmation = true;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        FileSession* session = view->session();
        ASSERT_TRUE(session->setChannelMode(static_cast<int>(ChannelFormat::AudioLeftEggRight)));
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        manager->rebuildFromSessions();
        // The threads get their requests and start; some rounds close at once, others after a
        // frame and a few results.
        view->viewSession()->updateViews();
        if (round % 2 == 1) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            renderFrame(*window);
            view->viewSession()->updateViews();
        }
        TimeRulerEventManager* hub = view->viewSession()->timeRulerEventManager();
        ASSERT_NE(hub, nullptr);
        EXPECT_TRUE(hub->hasEggThread());
        BrisantoGraphView* closing = view;
        view = nullptr;
        sessions.session = nullptr;
        ASSERT_TRUE(closing->closeWindow());
        manager->rebuildFromSessions();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (round == 49)
            break;
        openDocument(900, 600);
        ASSERT_TRUE(view->session()->openFile(path.toStdWString(), nullptr));
        sessions.session = view->viewSession();
        view->session()->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
    }
}

// Playback on the JACK dummy server, the engine ticked at 60 Hz as the window's presented frames
// tick it.
// Moving the play position while the spectrogram holds still redraws and presents only the strips
// its play line leaves and enters (and the small panes that follow the position); the window then
// shows exactly what a whole frame draws.
// A steady input (silence while recording) brings spectra that draw like the one shown: they ask
// for no frame. One level more does, and that frame redraws the spectrum.
TEST_F(WiredViewsTest, ASpectrumThatDrawsLikeTheOneShownAsksForNoFrame)
{
    openTone();
    ASSERT_FALSE(HasFatalFailure());
    TimeRulerEventManager* hub = view->viewSession()->timeRulerEventManager();
    ASSERT_NE(hub, nullptr);
    FreqViewModelSpectrum& model = *hub->spectrumManager().spectrumModel;
    ASSERT_FALSE(model.frontBuffer()->spectrum.empty());
    // What the analysis thread does with a new result, with the shown one raised by `change` dB
    // (the whole curve: a single bin of the floor may lie under a louder neighbour of its pixel,
    // and whether a harmonic label sits on it depends on the last hundredth of a hertz of the
    // pitch); true when a frame was drawn after it.
    auto deliver = [&](float change) {
        SpectrumResult& back = model.buffers[model.backIndex];
        back = *model.frontBuffer();
        for (float& level : back.spectrum)
            level += change;
        model.publish();
        const long long frames = window->framesDrawn;
        emit hub->spectrumManager().updatedSpectrum();
        QElapsedTimer clock;
        clock.start();
        while (window->framesDrawn == frames && clock.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return window->framesDrawn > frames;
    };
    ASSERT_TRUE(deliver(1.0f));
    EXPECT_FALSE(deliver(0.0f));
    EXPECT_FALSE(deliver(0.0f));
    ASSERT_TRUE(deliver(3.0f));
    const GridRect pane = paneRect(PaneIds::SecondaryFrequencyView);
    const QRect spectrum(pane.left, pane.top, pane.width(), pane.height());
    EXPECT_TRUE(window->lastDamage.empty()
                || std::any_of(window->lastDamage.begin(), window->lastDamage.end(),
                               [&spectrum](const QRect& rect) { return rect.contains(spectrum); }))
        << "the new spectrum was not redrawn";
}

TEST_F(WiredViewsTest, AMovedPlayLineIsRedrawnInItsStripsAndMatchesAWholeFrame)
{
    // Partial presentation needs the X display's GLX; the test binary runs offscreen, so the
    // case runs again in a child on the display.
    RUN_CASE_ON_X_DISPLAY(120000);
    openTone();
    if (HasFatalFailure())
        return;
    auto frameAfter = [this](const std::function<void()>& change) {
        const long long frames = window->framesDrawn;
        change();
        QElapsedTimer clock;
        clock.start();
        while (window->framesDrawn == frames && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return window->framesDrawn > frames;
    };
    auto shownPicture = [this] {
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto playTo = [this](int sample) {
        engine->setCursorInState(sample, true);
        engine->updateViews();
    };
    ASSERT_TRUE(frameAfter([&] { playTo(kRate / 2); }));
    settle(2);
    // A whole frame the window presents itself, so the next one may be partial.
    ASSERT_TRUE(frameAfter([&] { window->requestUpdate(); }));
    ASSERT_TRUE(window->presentsPartialFrames()) << "GLX_MESA_copy_sub_buffer is missing";

    const FrameRange before = shown();
    const long long partial = window->partialFramesDrawn;
    ASSERT_TRUE(frameAfter([&] { playTo(kRate); }));
    ASSERT_EQ(shown(), before) << "the view scrolled";
    EXPECT_EQ(window->partialFramesDrawn, partial + 1);
    const GridRect pane = paneRect(PaneIds::PrimaryFrequencyView);
    const int x = spectrogramColumn(kRate);
    bool lineStrip = false;
    for (const QRect& rect : window->lastDamage) {
        EXPECT_FALSE(rect.contains(QRect(pane.left, pane.top, pane.width(), pane.height())))
            << "the whole spectrogram was redrawn";
        lineStrip = lineStrip
            || (rect.width() <= 16 && rect.left() <= x && x <= rect.right() && rect.top() <= pane.top + 1
                && rect.bottom() >= pane.bottom - 2);
    }
    EXPECT_TRUE(lineStrip) << "no strip at the new play line, column " << x;

    const QImage partialPicture = shownPicture();
    ASSERT_TRUE(frameAfter([&] { window->requestUpdate(); }));
    const QImage wholePicture = shownPicture();
    ASSERT_EQ(partialPicture.size(), wholePicture.size());
    int differing = 0;
    for (int row = 0; row < wholePicture.height(); ++row)
        for (int column = 0; column < wholePicture.width(); ++column)
            differing += partialPicture.pixel(column, row) != wholePicture.pixel(column, row);
    EXPECT_EQ(differing, 0) << "pixels of the partial frame differ from a whole one";
}

// The vibrato and EGG-history strips follow the waveform's range as the waveform does: a moved
// play position and "zoom out fully" redraw them, so that the window shows what a whole frame
// draws, the play line standing at the play position in each strip.
TEST_F(WiredViewsTest, VibratoAndEggHistoryStripsFollowThePlayLineAndTheWholeFile)
{
    RUN_CASE_ON_X_DISPLAY(120000);
    const QString path = dir.filePath(QStringLiteral("voice-egg.wav"));
    ASSERT_TRUE(WiredViews::writeVoiceAndEgg(path, kRate, 20 * kRate));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80 | 0x4 | 0x10000 | 0x8000000;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().initialTimeRangeSeconds = initialSeconds;
    openOnWindow(path, QSize(900, 700));
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    ASSERT_TRUE(session->setChannelMode(static_cast<int>(ChannelFormat::AudioLeftEggRight)));
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    manager->rebuildFromSessions();
    settle(3);
    auto* vibrato = view->paneAs<VibratoRateView>(PaneIds::VibratoRate);
    ASSERT_NE(vibrato, nullptr);
    ASSERT_NE(view->pane(PaneIds::EggHistory), nullptr);

    auto frameAfter = [this](const std::function<void()>& change) {
        const long long frames = window->framesDrawn;
        change();
        QElapsedTimer clock;
        clock.start();
        while (window->framesDrawn == frames && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return window->framesDrawn > frames;
    };
    // Frames until the window asks for none (the EGG history's columns arrive from its thread).
    auto drain = [&] {
        for (int i = 0; i < 40 && frameAfter([] {}); ++i) {
        }
    };
    auto shownPicture = [this] {
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto expectShownAsAWholeFrame = [&] {
        drain();
        const QImage shownNow = shownPicture();
        ASSERT_TRUE(frameAfter([&] { window->requestUpdate(); }));
        const QImage whole = shownPicture();
        ASSERT_EQ(shownNow.size(), whole.size());
        for (int id : {PaneIds::VibratoRate, PaneIds::EggHistory}) {
            const GridRect& r = paneRect(id);
            int differing = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    differing += shownNow.pixel(x, y) != whole.pixel(x, y);
            EXPECT_EQ(differing, 0) << "pane " << id << " shows a stale picture";
        }
    };
    auto playTo = [this](int sample) {
        engine->setCursorInState(sample, true);
        engine->updateViews();
    };
    ASSERT_TRUE(frameAfter([&] { playTo(kRate / 2); }));
    drain();
    ASSERT_TRUE(frameAfter([&] { window->requestUpdate(); }));
    ASSERT_TRUE(window->presentsPartialFrames()) << "GLX_MESA_copy_sub_buffer is missing";

    const FrameRange before = shown();
    ASSERT_TRUE(frameAfter([&] { playTo(kRate * 3 / 2); }));
    ASSERT_EQ(shown(), before) << "the view scrolled";
    const GridRect& strip = paneRect(PaneIds::VibratoRate);
    const double column = double(kRate * 3 / 2 - before.start) / before.length() * strip.width();
    EXPECT_NEAR(vibrato->playCursorPixel, column, 2.0);
    {
        SCOPED_TRACE("after the play position moved");
        expectShownAsAWholeFrame();
    }

    // Zoom out fully: the strips show the whole file.
    ASSERT_TRUE(frameAfter([&] {
        engine->showWholeFile();
        engine->updateViews();
    }));
    ASSERT_GT(shown().length(), 15 * kRate) << "the view did not zoom out";
    {
        SCOPED_TRACE("after zooming out fully");
        expectShownAsAWholeFrame();
    }
}

namespace WiredViews {

// A mono 16-bit WAV whose pitch glides up and down every second, so that every spectrogram
// column differs from its neighbours and a picture moved by the wrong amount shows.
bool writeGlide(const QString& path, int rate, int frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        phase += 2.0 * M_PI * 300.0 * std::pow(2.0, std::sin(2.0 * M_PI * t)) / rate;
        samples[size_t(i)] = static_cast<short>(9000.0 * (std::sin(phase) + 0.4 * std::sin(3.0 * phase)) / 1.4);
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

} // namespace WiredViews

class WiredScrollTest : public WiredViewsTest
{
protected:
    // A gliding tone in the spectrogram layout, the play position 3 s in and followed by the view,
    // the last frame a whole one the window presented itself.
    void openGlideFollowed()
    {
        const QString path = dir.filePath(QStringLiteral("glide.wav"));
        ASSERT_TRUE(WiredViews::writeGlide(path, kRate, 20 * kRate));
        options().analyzerDisplayMode = 3;
        options().windowLayout.windowVisibility = 0x8 | 0x80 | 0x4 | 0x100000;
        options().windowLayout.spectrogramFrequencyVertical = true;
        options().windowLayout.spectrumFrequencyVertical = true;
        options().windowLayout.timeRulerOnTop = false;
        options().initialTimeRangeSeconds = initialSeconds;
        openOnWindow(path, QSize(900, 600));
        if (HasFatalFailure())
            return;
        settle(3);
        playTo(kRate / 2);
        drainFrames();
        window->requestUpdate();
        drainFrames();
        ASSERT_TRUE(window->presentsPartialFrames()) << "GLX_MESA_copy_sub_buffer is missing";
        // Past the middle of the view it follows the play position.
        position = 3 * kRate;
        playTo(position);
        drainFrames();
        window->requestUpdate();
        drainFrames();
        const GridRect pane = paneRect(PaneIds::PrimaryFrequencyView);
        paneArea = QRect(pane.left, pane.top, pane.width(), pane.height());
        hop = input().hopSize;
        ASSERT_GT(hop, 0);
    }

    // As the playing state's tick moves on: the range follows the play position.
    void playTo(int sample)
    {
        input().synchronizeReticule();
        input().syncReticule(sample);
        engine->setCursorInState(sample, true);
        engine->updateViews();
    }

    // Frames as the window draws them itself, until nothing more arrives for a second: on a busy
    // machine the analysis of a column can come in after a shorter pause, and a whole frame drawn
    // then would show it while the window does not yet.
    void drainFrames()
    {
        QElapsedTimer clock;
        clock.start();
        long long frames = window->framesDrawn;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 1000 && clock.elapsed() < 10000) {
            engine->updateViews();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (window->framesDrawn != frames) {
                frames = window->framesDrawn;
                quiet.restart();
            }
        }
    }

    // Moves the play position on and waits for the first frame after it.
    void stepAndWaitForFrame(int step)
    {
        const long long frames = window->framesDrawn;
        position += step;
        playTo(position);
        QElapsedTimer clock;
        clock.start();
        while (window->framesDrawn == frames && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_GT(window->framesDrawn, frames);
    }

    QImage shownPicture() const
    {
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // What the window shows now against what a whole frame drawn now shows, outside `ignored`:
    // no pixel may differ. Antialiased line edges may round one level apart where their geometry
    // moved by whole pixels; anything stale or missing differs by far more.
    void expectShownAsAWholeFrame(const QRect& ignored = QRect())
    {
        const QImage partialPicture = shownPicture();
        const long long settled = window->framesDrawn;
        window->requestUpdate();
        QElapsedTimer clock;
        clock.start();
        while (window->framesDrawn == settled && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QImage wholePicture = shownPicture();
        ASSERT_EQ(partialPicture.size(), wholePicture.size());
        int differing = 0;
        QPoint first(-1, -1);
        for (int row = 0; row < wholePicture.height(); ++row)
            for (int column = 0; column < wholePicture.width(); ++column) {
                if (ignored.contains(column, row))
                    continue;
                const QRgb a = partialPicture.pixel(column, row);
                const QRgb b = wholePicture.pixel(column, row);
                const int apart = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                if (apart > 2 && differing++ == 0)
                    first = QPoint(column, row);
            }
        EXPECT_EQ(differing, 0) << "pixels of the scrolled frames differ from a whole one, first at " << first.x()
                                << "," << first.y();
    }

    int position = 0;
    QRect paneArea;
    // Samples per spectrogram column.
    int hop = 0;
};

// While playback scrolls the spectrogram by whole pixels, a frame moves the pixels the pane already
// shows and draws only the uncovered columns and the play line (no frame redraws the whole pane);
// once the analysis of the new columns has arrived, the window shows exactly what a whole frame
// draws.
TEST_F(WiredScrollTest, AScrolledSpectrogramDrawsOnlyNewColumnsAndMatchesAWholeFrame)
{
    RUN_CASE_ON_X_DISPLAY(180000);
    openGlideFollowed();
    if (HasFatalFailure())
        return;
    const int steps[] = {3 * hop, hop, 7 * hop, 2 * hop};
    for (int step : steps) {
        SCOPED_TRACE(testing::Message() << "step of " << step / hop << " columns");
        // Content that arrives late on a busy machine (an analysed column asking for a whole
        // frame) can make the first frame after a move a whole one; the move is tried again then,
        // a few times at most.
        FrameRange before;
        for (int attempt = 0; attempt < 4; ++attempt) {
            before = shown();
            const long long partial = window->partialFramesDrawn;
            stepAndWaitForFrame(step);
            if (HasFatalFailure())
                return;
            if (window->partialFramesDrawn != partial)
                break;
            drainFrames();
        }
        ASSERT_NE(shown(), before) << "the view did not scroll";
        // The first frame after the move shifted the pane's pixels.
        const bool scrolled = std::any_of(window->lastScrolls.begin(), window->lastScrolls.end(), [&](const auto& s) {
            return s.rect == paneArea && s.dx == -(shown().start - before.start) / hop * paneArea.width()
                                                      / std::max(1, input().shownColumns.length());
        });
        EXPECT_TRUE(scrolled) << "the spectrogram was not moved in place";
        // Moving on in time uncovers columns at the right only; the left edge keeps its moved pixels.
        for (const QRect& rect : window->lastDamage) {
            EXPECT_FALSE(rect.contains(paneArea)) << "the whole spectrogram was redrawn";
            EXPECT_FALSE(rect.intersects(paneArea) && rect.left() <= paneArea.left())
                << "the spectrogram's left edge was drawn again";
        }
        drainFrames();
        expectShownAsAWholeFrame();
    }
}

// Playback moves the spectrogram a column a frame, frame after frame, without a whole frame
// between: what each frame redraws reaches the pane's ring of kept pixels only as far as the next
// move needs it (or the pixels move in place in the back buffer), and after many moves the window
// still shows what a whole frame draws.
TEST_F(WiredScrollTest, ManyScrolledFramesInARowMatchAWholeFrame)
{
    RUN_CASE_ON_X_DISPLAY(180000);
    openGlideFollowed();
    if (HasFatalFailure())
        return;
    using Moves = MultiOpenGLMdiParentWindow::ScrollMoves;
    for (const Moves moves : {Moves::ThroughRing, Moves::InPlace, Moves::InNarrowCopies}) {
        SCOPED_TRACE(moves == Moves::ThroughRing ? "through the ring"
                     : moves == Moves::InPlace   ? "in place"
                                                 : "in place, in narrow copies");
        window->scrollMoves = moves;
        const long long partial = window->partialFramesDrawn;
        const long long scrolledBefore = window->pixelsScrolled;
        int movedFrames = 0;
        for (int step = 0; step < 40; ++step) {
            stepAndWaitForFrame(step % 3 == 2 ? 2 * hop : hop);
            if (HasFatalFailure())
                return;
            movedFrames += window->lastScrolls.empty() ? 0 : 1;
        }
        EXPECT_GT(window->partialFramesDrawn - partial, 30);
        EXPECT_GT(movedFrames, 20) << "the frames did not move the pane's pixels";
        EXPECT_GT(window->pixelsScrolled, scrolledBefore);
        drainFrames();
        expectShownAsAWholeFrame();
    }
    window->scrollMoves = Moves::Automatic;
}

// Slider slots that hold no slider in use (a new document's layout keeps a row of them) draw
// nothing, so the picture still moves in place; sliders in use stand in columns of the pane, which
// is then redrawn whole. Either way the window ends up showing what a whole frame draws.
TEST_F(WiredScrollTest, OnlySlidersInUseKeepTheSpectrogramFromMovingInPlace)
{
    RUN_CASE_ON_X_DISPLAY(180000);
    openGlideFollowed();
    if (HasFatalFailure())
        return;
    SliderData& sliders = view->session()->sliderData();
    sliders.setTemporal(false);
    sliders.showSliders = true;
    for (const int inUse : {0, 2}) {
        SCOPED_TRACE(testing::Message() << inUse << " sliders in use");
        sliders.setNumSliders(3, true);
        sliders.setNumSliders(inUse, true);
        ASSERT_EQ(sliders.activeSliders.size(), 3u);
        window->requestUpdate();
        drainFrames();
        const FrameRange before = shown();
        stepAndWaitForFrame(2 * hop);
        if (HasFatalFailure())
            return;
        ASSERT_NE(shown(), before) << "the view did not scroll";
        const bool movedInPlace = std::any_of(window->lastScrolls.begin(), window->lastScrolls.end(),
                                              [&](const auto& scroll) { return scroll.rect == paneArea; });
        const bool redrawnWhole = window->lastDamage.empty()
            || std::any_of(window->lastDamage.begin(), window->lastDamage.end(),
                           [&](const QRect& rect) { return rect.contains(paneArea); });
        EXPECT_EQ(movedInPlace, inUse == 0);
        EXPECT_EQ(redrawnWhole, inUse > 0);
        drainFrames();
        expectShownAsAWholeFrame();
    }
}

// A selection made, moved and reset (Escape) is drawn again where it was and where it is, in the
// same frame and in no other: the spectrogram is never drawn again whole for it, a scroll with a
// selection in view still moves the picture in place, and after each step the window shows what
// a whole frame draws.
TEST_F(WiredScrollTest, ASelectionChangeRedrawsOnlyItsStripsAndAResetOneLeavesEveryPane)
{
    RUN_CASE_ON_X_DISPLAY(180000);
    openGlideFollowed();
    if (HasFatalFailure())
        return;
    AppEngineImplementation& navigation = *EngineInternals::implementationOf(*engine);
    const FrameRange view0 = shown();
    const int sixth = view0.length() / 6;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        FrameRange selection;
    };
    const Step steps[] = {
        {"made", [&] { navigation.setSelection(FrameRange(view0.start + sixth, view0.start + 3 * sixth), 0, 0, true); },
         FrameRange(view0.start + sixth, view0.start + 3 * sixth)},
        {"end moved", [&] { navigation.setSelection(FrameRange(view0.start + sixth, view0.start + 2 * sixth), 0, 0, true); },
         FrameRange(view0.start + sixth, view0.start + 2 * sixth)},
        {"scrolled", [&] { stepAndWaitForFrame(2 * hop); }, FrameRange(view0.start + sixth, view0.start + 2 * sixth)},
        {"reset", [&] { view->commandInterface()->OnToolsClearselection(); }, FrameRange()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const long long frames = window->framesDrawn;
        step.change();
        if (HasFatalFailure())
            return;
        QElapsedTimer clock;
        clock.start();
        while (window->framesDrawn == frames && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_GT(window->framesDrawn, frames) << "nothing was drawn again";
        EXPECT_EQ(view->session()->selection(), step.selection);
        for (const QRect& rect : window->lastDamage)
            EXPECT_FALSE(rect.contains(paneArea)) << "the whole spectrogram was redrawn";
        drainFrames();
        expectShownAsAWholeFrame();
    }
}

// A window of another program over part of the scrolling pane: the pixels under it cannot be
// moved on screen, so the columns that would have come from there are drawn again, and the rest
// of the window still shows what a whole frame draws.
TEST_F(WiredScrollTest, ScrollingFromUnderAnotherWindowDrawsWhatCouldNotBeMoved)
{
    RUN_CASE_ON_X_DISPLAY(180000);
    openGlideFollowed();
    if (HasFatalFailure())
        return;
    // Over the right third of the pane, where a move to the left takes its pixels from.
    const QRect covered(paneArea.left() + 2 * paneArea.width() / 3, paneArea.top() + 20, paneArea.width() / 3,
                        paneArea.height() / 2);
    QRasterWindow cover;
    cover.setFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    cover.setGeometry(QRect(window->mapToGlobal(covered.topLeft()), covered.size()));
    cover.show();
    cover.raise();
    QElapsedTimer clock;
    clock.start();
    while (!cover.isExposed() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(cover.isExposed());
    drainFrames();
    for (int step : {5 * hop, 9 * hop}) {
        SCOPED_TRACE(testing::Message() << "step of " << step / hop << " columns");
        stepAndWaitForFrame(step);
        if (HasFatalFailure())
            return;
        drainFrames();
        expectShownAsAWholeFrame(covered);
    }
}

class WiredPlaybackTest : public WiredViewsTest
{
public:
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

protected:
    // The engine plays through the dummy server's output, as the user would have chosen it.
    void playOnJack()
    {
        QString message;
        ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
        DeviceOptionsManager& devices = engine->deviceOptions();
        devices.enumerateDevices(true);
        const QString jack = QStringLiteral("JACK Audio Connection Kit: system");
        for (size_t i = 0; i < devices.outputDevices().size(); ++i)
            if (devices.outputDevices()[i]->name == jack)
                devices.selectOutputDevice(static_cast<int>(i));
        ASSERT_TRUE(devices.outputDevice() && devices.outputDevice()->name == jack) << "no JACK output";
        options().enableLevelMeter = false;
        engine->applyOptions();
        engine->initialize();
        ASSERT_NE(EngineInternals::implementationOf(*engine)->filePlayer(), nullptr);
    }

    // The engine ticks from the drawing window's render loop, as in the program (onTick runs
    // first at each tick); the hooks are undone before the fixture takes the window and the
    // engine down.
    struct RenderLoopTicks
    {
        explicit RenderLoopTicks(WiredPlaybackTest& test, std::function<void()> onTick = {})
            : app(test.app)
            , window(*test.window)
        {
            app.playbackEvents = test.engine.get();
            app.drawingWindow = test.window.get();
            window.continuousTick = [&test, onTick = std::move(onTick)] {
                if (onTick)
                    onTick();
                test.engine->tick();
            };
        }
        ~RenderLoopTicks()
        {
            app.playbackEvents = nullptr;
            app.drawingWindow = nullptr;
            window.continuousTick = nullptr;
        }
        QuietMainApp& app;
        MultiOpenGLMdiParentWindow& window;
    };
};

// While a recording plays, the spectrogram holds still until the play position reaches its
// middle and then scrolls with it; the playback line stands at the play position; the ruler box,
// the waveform strip and the vibrato strip show the spectrogram's range at every step.
TEST_F(WiredPlaybackTest, PlayingScrollsTheSpectrogramWithItsLineAndTheStripsFollowAtEveryStep)
{
    constexpr int rate = 48000;
    playOnJack();
    if (HasFatalFailure())
        return;
    initialSeconds = 2;
    // Tall enough that the tempered stripes, a fixed number of rows, leave most of the
    // spectrogram's rows to the playback line beside the two timeline strips.
    openTone(10, 0x8 | 0x80 | 0x10 | 0x4 | 0x100000 | 0x8000000, rate, QSize(900, 800));
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    auto* wave = view->paneAs<WaveView>(PaneIds::WaveView);
    auto* vibratoScale = view->paneAs<WaveViewTimeScale>(PaneIds::VibratoTimeScale);
    auto* vibrato = view->paneAs<VibratoRateView>(PaneIds::VibratoRate);
    FrequencyView* spectrogram = view->primaryFrequencyView();
    ASSERT_NE(vibrato, nullptr);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(vibratoScale, nullptr);
    ASSERT_NE(spectrogram, nullptr);
    const TimeRangeModel& overview = session->timeRangeModel();
    const FrameRange start = shown();
    ASSERT_LT(start.length(), 3 * rate);

    engine->startPlayback(0);
    ASSERT_EQ(engine->currentStateId(), EngineStateId::PlaybackFile) << "playback did not start";
    auto due = std::chrono::steady_clock::now();
    QElapsedTimer clock;
    clock.start();
    int checks = 0;
    int scrolled = 0;
    int lines = 0;
    for (int tick = 0; clock.elapsed() < 4000; ++tick) {
        engine->tick();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        due += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due);
        if (tick % 10 != 0)
            continue;
        const QImage frame = renderFrame(*window);
        const FrameRange s = shown();
        const int cursor = session->cursor();
        SCOPED_TRACE(testing::Message() << "tick " << tick << ", play position " << cursor << ", shown " << s.start
                                        << " .. " << s.end);
        const double tolerance = 2.0 * input().hopSize / rate;
        EXPECT_NEAR(wave->timeRange[0], s.start / double(rate), tolerance);
        EXPECT_NEAR(wave->timeRange[1], s.end / double(rate), tolerance);
        EXPECT_NEAR(vibratoScale->valueMin, s.start / double(rate), tolerance);
        EXPECT_NEAR(vibratoScale->valueMax, s.end / double(rate), tolerance);
        // While following, the box keeps its offset from the playback pixel (within a pixel or two).
        EXPECT_NEAR(overview.rangeMarker->screenRect.left, overview.mapping.toPixel(s.start), 2.5);
        EXPECT_NEAR(overview.rangeMarker->screenRect.right, overview.mapping.toPixel(s.end), 2.5);
        // The strips draw their playback line at the play position's column.
        const double stripColumn = double(cursor - s.start) / s.length() * paneRect(PaneIds::WaveView).width();
        EXPECT_NEAR(wave->cursorColumn, stripColumn, 2.0);
        EXPECT_NEAR(vibrato->playCursorPixel, stripColumn, 2.0);
        // The play position stays in view, from its middle on once it got there.
        EXPECT_GE(cursor, s.start);
        EXPECT_LT(cursor, s.end + input().hopSize);
        if (s.start > 0) {
            ++scrolled;
            EXPECT_NEAR(cursor, (s.start + s.end) / 2.0, 0.2 * s.length());
        }
        // The playback line at the play position's column.
        const int column = cursor / input().hopSize - input().shownColumns.start;
        if (column < input().shownColumns.length() - 3) {
            EXPECT_EQ(spectrogram->playbackColumn, column);
            // Drawn across the spectrogram in the playback line's colour.
            const GridRect pane = paneRect(PaneIds::PrimaryFrequencyView);
            const int x = pane.left + column * pane.width() / std::max(1, input().shownColumns.length());
            const QRgb colour = colourFromPacked(ColorTable::color(3)).rgb();
            int lit = 0;
            for (int y = pane.top; y < pane.bottom; ++y)
                for (int dx = -1; dx <= 1; ++dx)
                    if (!differs(frame.pixel(x + dx, y), colour)) {
                        ++lit;
                        break;
                    }
            // (The tempered stripes it crosses blend with its thin line.)
            EXPECT_GT(lit, pane.height() / 2) << "column " << x;
            lines += lit > pane.height() / 2 ? 1 : 0;
        }
        ++checks;
    }
    engine->stopAll(true);
    EXPECT_GT(checks, 12);
    EXPECT_GT(scrolled, 3) << "the spectrogram never scrolled";
    EXPECT_GT(lines, 6) << "no playback line";
}

// A file played to its end with loop playback off leaves playback by itself; with it on (the
// default) playback starts over at the file start until Stop. Either way the engine goes back to
// rest, the drawing window's render loop is switched off once (drawing at most one frame a tick
// while it ran), and the still window draws no further frames.
TEST_F(WiredPlaybackTest, PlayingToTheEndOrStoppingEndsTheRenderLoop)
{
    constexpr int rate = 48000;
    playOnJack();
    if (HasFatalFailure())
        return;
    openTone(1, 0x8 | 0x80 | 0x4 | 0x100000, rate);
    if (HasFatalFailure())
        return;
    int ticks = 0;
    const RenderLoopTicks hooks(*this, [&ticks] { ++ticks; });
    FileSession* session = view->session();
    const int length = session->fileManager()->frameCount();
    ASSERT_EQ(length, rate);
    auto runFor = [](int ms, const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && !done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto playing = [this] { return engine->currentStateId() == EngineStateId::PlaybackFile; };
    // Where the audio callback is, which the cursor follows at the next frame.
    auto position = [this] { return EngineInternals::implementationOf(*engine)->playbackState()->playPosition(); };
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looped, then stopped" : "played to the end");
        engine->setLoopSelection(loop);
        session->setCursor(0);
        app.redraw.clear();
        engine->startPlayback(0);
        ASSERT_TRUE(playing()) << "playback did not start";
        EXPECT_TRUE(window->continuousRendering);
        const long long framesAtStart = window->framesDrawn;
        const int ticksAtStart = ticks;
        int furthest = 0;
        if (loop) {
            // Past the end the play position comes back to the file start and playback goes on.
            bool wrapped = false;
            runFor(4000, [&] {
                const int at = position();
                furthest = std::max(furthest, at);
                wrapped = furthest > length / 2 && at < length / 4;
                return wrapped || !playing();
            });
            EXPECT_TRUE(wrapped) << "the play position went no further than " << furthest;
            ASSERT_TRUE(playing()) << "looping playback ended at frame " << session->cursor();
            engine->stopAll(true);
        } else {
            runFor(6000, [&] {
                furthest = std::max(furthest, position());
                return !playing();
            });
            // The end fades out over the last few milliseconds and leaves the cursor at the start.
            // (Looked at between frames, which a loaded machine draws slowly.)
            EXPECT_GE(furthest, length - rate / 4) << "the play position stopped short of the end";
            EXPECT_EQ(session->cursor(), 0);
        }
        EXPECT_FALSE(playing()) << "still playing at frame " << session->cursor() << " of " << length;
        EXPECT_FALSE(window->continuousRendering);
        EXPECT_EQ(std::count(app.redraw.begin(), app.redraw.end(), true), 1);
        EXPECT_TRUE(!app.redraw.empty() && !app.redraw.back());
        EXPECT_GT(window->framesDrawn, framesAtStart) << "the playback line never moved";
        // At most one frame a tick, however often the views asked for one.
        EXPECT_LE(window->framesDrawn - framesAtStart, ticks - ticksAtStart + 2);
        // Whatever the end itself asked for is drawn; after that the window stays still.
        runFor(300, [] { return false; });
        const long long settled = window->framesDrawn;
        runFor(500, [] { return false; });
        EXPECT_EQ(window->framesDrawn, settled) << "frames drawn after playback ended";
    }
}

// The dummy server runs at 48 kHz only: a 44.1 kHz file is converted to the server's rate as it
// plays. Played once (loop off), it plays its second to the end in the file's time, then playback
// ends by itself and the render loop goes off.
TEST_F(WiredPlaybackTest, AFileAtAnotherRateThanTheOutputsPlaysToItsEndAndPlaybackEnds)
{
    playOnJack();
    if (HasFatalFailure())
        return;
    openTone(1, 0x8 | 0x80 | 0x4 | 0x100000, 44100);
    if (HasFatalFailure())
        return;
    const RenderLoopTicks hooks(*this);
    auto playing = [this] { return engine->currentStateId() == EngineStateId::PlaybackFile; };
    engine->setLoopSelection(false);
    view->session()->setCursor(0);
    engine->startPlayback(0);
    ASSERT_TRUE(playing()) << "playback did not start";
    int furthest = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000 && playing()) {
        furthest = std::max(furthest, EngineInternals::implementationOf(*engine)->playbackState()->playPosition());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(playing()) << "still playing after the file's end";
    EXPECT_GT(clock.elapsed(), 700) << "the file did not play for its length";
    // The play position counts the file's frames.
    EXPECT_GT(furthest, 44100 * 8 / 10);
    EXPECT_LE(furthest, 44100);
    EXPECT_FALSE(window->continuousRendering);
}

} // namespace DocumentTest
