// A generated recording opened into a window session and shown by a document view controller on
// the main OpenGL window, read back: the waveform and the time ruler's overview show their
// content, and dragging the border above the ruler gives it the pixels it gained.
#include "GLDocumentFixture.h"
#include "common/SungVoice.h"

#include "engine/signal/formant/FormantEstimator.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/readouts/fakes/VibratoToneSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/ResonanceNode.h"
#include "options/RulerData.h"
#include "options/SliderData.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/MultiOpenGLWindow.h"
#include "views/EggHistoryView.h"
#include "views/FreqViewScales.h"
#include "views/FrequencyView.h"
#include "views/TimeRulerEventManager.h"
#include "views/ShortTermWaveView.h"
#include "views/ValueScales.h"
#include "views/VibratoView.h"
#include "views/document/DocumentMainWindow.h"
#include "views/document/FileSessionViewAdapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace DocumentTest {

constexpr int kRate = 16000;
constexpr int kFrames = 3 * kRate;
constexpr double kTone = 1000.0;

bool writeTone(const QString& path, int rate = kRate, int frames = kFrames, double tone = kTone)
{
    return DocumentTest::writeSineWav(path, rate, frames, tone, 12000.0);
}

class DocumentViewPaintTest : public GLDocumentFixture
{
protected:
    // Opens a tone of that many seconds in a window showing the spectrogram with its time scale
    // below it.
    void openWithTimeScaleBelow(const QString& name, int seconds)
    {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(writeTone(path, kRate, seconds * kRate));
        options().analyzerDisplayMode = 3;
        options().windowLayout.windowVisibility = 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x8000 | 0x8000000;
        options().windowLayout.timeRulerOnTop = false;
        openOnWindow(path);
    }

    // Opens the 1 kHz tone in a window of the spectrogram and the spectrum, both with the frequency
    // along y (further options as the test set them), and answers spectrumPaneShowingItsSpectrum.
    FrequencyViewSpectrum* openToneOnTheSpectrumPane()
    {
        const QString path = dir.filePath(QStringLiteral("tone1k.wav"));
        if (!writeTone(path)) {
            ADD_FAILURE() << "the tone was not written";
            return nullptr;
        }
        options().analyzerDisplayMode = 3;
        options().windowLayout.windowVisibility = 0x8 | 0x80;
        options().windowLayout.spectrumFrequencyVertical = true;
        options().analyzerData.colorMapTop = 10.0;
        openOnWindow(path);
        if (HasFatalFailure())
            return nullptr;
        if (view->layoutTree().item(PaneIds::SecondaryFrequencyView).rect.width() <= 50) {
            ADD_FAILURE() << "the spectrum pane is too narrow";
            return nullptr;
        }
        return spectrumPaneShowingItsSpectrum();
    }

    // The window's spectrum pane once it shows the tone's spectrum, with the updates stopped: from
    // then on only the test publishes spectra. Null (with a failure) when that does not come.
    FrequencyViewSpectrum* spectrumPaneShowingItsSpectrum()
    {
        FrequencyViewSpectrum* pane = nullptr;
        for (OpenGLChildWindow* p : view->paneHost()->panes)
            if (auto* spectrumPane = dynamic_cast<FrequencyViewSpectrum*>(p))
                pane = spectrumPane;
        EXPECT_NE(pane, nullptr);
        if (!pane || !pane->viewSession->eventManager()) {
            ADD_FAILURE() << "no spectrum pane with updates";
            return nullptr;
        }
        const SpectrumResult* r = view->session()->spectrumModel().frontBuffer();
        QElapsedTimer clock;
        clock.start();
        while (!(r->maximum > r->minimum) && clock.elapsed() < 30000) {
            settle(1);
            r = view->session()->spectrumModel().frontBuffer();
        }
        if (!(r->maximum > r->minimum)) {
            ADD_FAILURE() << "no spectrum within 30 s";
            return nullptr;
        }
        settle(10);
        TimeRulerEventManager& updates = *pane->viewSession->eventManager();
        updates.stopUpdateThreads();
        updates.updatesEnabled = false;
        return pane;
    }
    // Frames come as the window asks for them, for ms milliseconds.
    static void letFramesCome(int ms)
    {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // How many pixels of the rectangle differ between a and b.
    static int differingIn(const GridRect& rect, const QImage& a, const QImage& b)
    {
        int count = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return count;
    }
};

TEST_F(DocumentViewPaintTest, OpenedRecordingShowsWaveformAndRulerAndABorderDragMovesThem)
{
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    EXPECT_GT(mainWindow->updatePasses, 0);

    const HitTestGrid& tree = view->layoutTree();
    const GridRect spectrogram = tree.item(PaneIds::PrimaryFrequencyView).rect;
    const GridRect spectrum = tree.item(PaneIds::SecondaryFrequencyView).rect;
    const GridRect wave = tree.item(PaneIds::WaveView).rect;
    const GridRect ruler = tree.item(PaneIds::TimeRuler).rect;
    ASSERT_GT(spectrogram.width(), 100);
    ASSERT_GT(spectrum.width(), 50);
    ASSERT_GT(wave.height(), 20);
    ASSERT_GT(ruler.height(), 20);

    QImage frame;
    for (int round = 0; round < 5; ++round) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        frame = renderFrame(*window);
    }
    ASSERT_EQ(frame.size(), QSize(900, 600));
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));

    EXPECT_GT(contentShare(frame, wave), 0.05);
    EXPECT_GT(contentShare(frame, ruler), 0.05);

    // Dragging the frame bar above the time ruler 80 pixels up gives the ruler those pixels, and
    // it draws its overview over them.
    const GridRect bar = tree.item(PaneIds::TimelineFrame).rect;
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(at), button, buttons, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        view->handleEvent(&event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(400, bar.top + 2), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(400, bar.top - 78), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(400, bar.top - 78), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    const GridRect taller = tree.item(PaneIds::TimeRuler).rect;
    EXPECT_GE(taller.height(), ruler.height() + 70);
    frame = renderFrame(*window);
    EXPECT_GT(contentShare(frame, taller), 0.05);
    const GridRect gained{taller.left, taller.top, taller.right, ruler.top - 20};
    EXPECT_NE(backgroundOf(frame, gained), backgroundOf(frame, tree.item(PaneIds::PrimaryFrequencyView).rect));
}


TEST_F(DocumentViewPaintTest, OpenedToneDrawsItsLineInTheSpectrogramAndItsPeakInTheSpectrum)
{
    constexpr int rate = 44100;
    constexpr double tone = 440.0;
    const QString path = dir.filePath(QStringLiteral("tone440.wav"));
    ASSERT_TRUE(writeTone(path, rate, 2 * rate, tone));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    // Nothing but the analysis itself marks the tone's row: no pitch curve, no mean pitch line.
    Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
    display.displayPitch = 0;
    display.showMeanPitchLine = false;
    // The colour map's top lies above the tone's level (-8.7 dB), so neither pane clips its peak.
    options().analyzerData.colorMapTop = 10.0;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();

    // The update threads compute in the background; the panes repaint when their results arrive.
    SpectrogramColumnStore& store = session->spectrogramModel().columnStore();
    FreqViewModelSpectrum& spectrumModel = session->spectrumModel();
    QImage frame;
    QElapsedTimer clock;
    clock.start();
    bool arrived = false;
    while (!arrived && clock.elapsed() < 30000) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        frame = renderFrame(*window);
        const SpectrumResult* r = spectrumModel.frontBuffer();
        arrived = !store.acceptedRing.range.isEmpty() && r->maximum > r->minimum;
    }
    ASSERT_TRUE(arrived) << "no spectrogram columns or spectrum within 30 s";
    // The first results may still come from a pass made before the last layout; a few more
    // rounds let the threads finish the passes already asked for.
    for (int round = 0; round < 25; ++round) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    frame = renderFrame(*window);
    ASSERT_EQ(frame.size(), QSize(900, 600));
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));

    const HitTestGrid& tree = view->layoutTree();
    const GridRect spectrogram = tree.item(PaneIds::PrimaryFrequencyView).rect;
    const GridRect spectrum = tree.item(PaneIds::SecondaryFrequencyView).rect;
    ASSERT_GT(spectrogram.width(), 100);
    ASSERT_GT(spectrum.width(), 50);

    // Frequency runs up both panes: 440 Hz lies this many pixels above a pane's bottom edge.
    const int spectrogramRow = spectrogram.bottom - 1 - session->linLogConverter(0).toPixel(tone);
    const int spectrumRow = spectrum.bottom - 1 - session->linLogConverter(1).toPixel(tone);
    ASSERT_GT(spectrogramRow, spectrogram.top);
    ASSERT_GT(spectrumRow, spectrum.top);

    // In each column the lit pixels (above the colour map's floor and brighter than the tempered
    // stripes) form one short band centred on the tone.
    for (int i = 1; i <= 5; ++i) {
        const int x = spectrogram.left + spectrogram.width() * i / 6;
        int first = -1, last = -1, lit = 0;
        for (int y = spectrogram.top; y < spectrogram.bottom; ++y) {
            const QRgb c = frame.pixel(x, y);
            if (std::max({qRed(c), qGreen(c), qBlue(c)}) > 100) {
                if (first < 0)
                    first = y;
                last = y;
                ++lit;
            }
        }
        ASSERT_GE(first, 0) << "nothing drawn in column " << x;
        EXPECT_EQ(lit, last - first + 1) << "column " << x;
        EXPECT_LT(lit, 30) << "column " << x;
        EXPECT_NEAR((first + last) / 2.0, spectrogramRow, 2.0) << "column " << x;
    }

    // The spectrum's curve (and its fill) reaches furthest towards high levels, to the right, at
    // the tone.
    int reach = -1;
    int peakFirst = -1, peakLast = -1;
    for (int y = spectrum.top + 2; y < spectrum.bottom - 2; ++y) {
        int x = spectrum.right - 1;
        // The fill and curve are blue; the grey and white harmonic labels beside the peak are not.
        auto curve = [&](QRgb p) { return qBlue(p) >= 150 && qBlue(p) - qRed(p) >= 30; };
        while (x > spectrum.left && !curve(frame.pixel(x, y)))
            --x;
        if (x > reach) {
            reach = x;
            peakFirst = peakLast = y;
        } else if (x == reach) {
            peakLast = y;
        }
    }
    ASSERT_GT(reach, spectrum.left + spectrum.width() / 2);
    ASSERT_LT(reach, spectrum.right - 1) << "the peak is cut off at the pane's edge";
    const double peakRow = (peakFirst + peakLast) / 2.0;
    EXPECT_NEAR(peakRow, spectrumRow, 2.0);
}

// A sung 220 Hz tone with a 5.5 Hz vibrato of +/-50 cents, opened into a window whose vibrato
// panes show the whole recording: the real pitch cache's analysis reaches the panes, so the rate
// curve lies at 5.5 Hz, the extent curve at 50 cents, and the cycle boundaries stripe the panes
// twice per vibrato cycle (one stripe at each crossing of the mean pitch).
TEST_F(DocumentViewPaintTest, VibratoPanesDrawTheRealPitchCachesVibratoTrack)
{
    using Tone = ReadoutFakes::VibratoToneSession;
    const QString path = dir.filePath(QStringLiteral("vibrato.wav"));
    ASSERT_TRUE(Tone().writeWav(path));
    options().analyzerDisplayMode = 3;
    options().analyzerData.pitchUpdatesPerSecond = 100.0;
    options().windowLayout.windowVisibility = 0x8 | 0x80 | 0x8000000;
    options().drawTempered = true;
    options().analyzerDisplayType().setShowVibratoCycles(true);

    OneDocument sessions;
    MdiPaneManager manager(&sessions);
    MultiOpenGLMdiParentWindow window(&manager);
    GLMainWindow mainWindow(&window);
    InstalledMainWindow installed(&mainWindow);
    struct DropView
    {
        BrisantoGraphView*& view;
        ~DropView()
        {
            delete view;
            view = nullptr;
        }
    } dropView{view};
    window.resize(900, 600);
    window.setPaintingEnabled(true);
    window.show();
    ASSERT_TRUE(Tone::waitUntil([&] { return window.isExposed(); }, 5000));

    openDocument(900, 600);
    FileSession* session = view->session();
    ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
    PitchCache* cache = session->pitchCache();
    ASSERT_NE(cache, nullptr);
    ASSERT_TRUE(Tone::waitUntil([&] { return cache->pendingJobCount() == 0 && !cache->isUpdateRunning() && cache->sliceCount() > 0; }));
    sessions.session = view->viewSession();
    session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    manager.rebuildFromSessions();

    auto* rateView = view->paneAs<VibratoRateView>(PaneIds::VibratoRate);
    auto* extentView = view->paneAs<VibratoExtentView>(PaneIds::VibratoExtent);
    ASSERT_NE(rateView, nullptr);
    ASSERT_NE(extentView, nullptr);
    const GridRect rate = view->layoutTree().item(PaneIds::VibratoRate).rect;
    const GridRect extent = view->layoutTree().item(PaneIds::VibratoExtent).rect;
    ASSERT_GT(rate.width(), 400);
    ASSERT_GT(rate.height(), 30);
    ASSERT_GT(extent.height(), 30);

    // The frequency view's time range: the whole recording across the panes' width.
    const int frames = static_cast<int>(Tone::kSeconds * Tone::kRate);
    FreqViewModelInput& input = session->freqViewModelInput();
    input.setDisplayMode(3, 0);
    input.setWidth(rate.width());
    input.setFileLength(frames);
    input.setVisibleRange(FrameRange(0, frames));
    input.commitRequestedRange();
    const auto [shownStart, shownEnd] = rateView->sampleRange();
    ASSERT_LE(shownStart, 0);
    ASSERT_GE(shownEnd, frames * 9 / 10);

    QImage frame;
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        frame = renderFrame(window);
    }
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));

    auto near = [](QRgb pixel, uint32_t packed, int tolerance) {
        const QColor want = fromColorRef(packed);
        return std::abs(qRed(pixel) - want.red()) + std::abs(qGreen(pixel) - want.green()) +
                   std::abs(qBlue(pixel) - want.blue()) < tolerance;
    };
    // Row of a value in a pane whose bottom edge is min and top edge max.
    auto rowOf = [](const GridRect& r, double value, double min, double max) {
        return r.top + static_cast<int>(std::lround((max - value) / (max - min) * r.height()));
    };
    // Share of the columns of the pane's middle 80 % that show the curve within 3 rows of y.
    auto curveShare = [&](const GridRect& r, int y, uint32_t colour) {
        int hits = 0, columns = 0;
        for (int x = r.left + r.width() / 10; x < r.right - r.width() / 10; ++x, ++columns) {
            for (int dy = -3; dy <= 3; ++dy)
                if (near(frame.pixel(x, y + dy), colour, 60)) {
                    ++hits;
                    break;
                }
        }
        return columns ? double(hits) / columns : 0.0;
    };
    const auto& v = options().vibratoDisplay;
    EXPECT_GT(curveShare(rate, rowOf(rate, 5.5, v.vibratoFreqMin, v.vibratoFreqMax), rateView->curveColour), 0.9);
    EXPECT_LT(curveShare(rate, rowOf(rate, 0.0, v.vibratoFreqMin, v.vibratoFreqMax), rateView->curveColour), 0.05);
    EXPECT_GT(curveShare(extent, rowOf(extent, 50.0, v.vibratoExtentMin, v.vibratoExtentMax), extentView->curveColour), 0.9);
    EXPECT_LT(curveShare(extent, rowOf(extent, 150.0, v.vibratoExtentMin, v.vibratoExtentMax), extentView->curveColour), 0.05);

    // The cycle stripes along a row away from the curve and the grid: their count per second of
    // the pane's middle 80 % is twice the vibrato rate. (The stripe colour lies close to the
    // background, so only the stripe colour itself counts.)
    ASSERT_FALSE(near(fromColorRef(rateView->background).rgb(), rateView->stripeColour, 8));
    const int y = rowOf(rate, -4.0, v.vibratoFreqMin, v.vibratoFreqMax);
    int stripes = 0;
    bool inStripe = false;
    for (int x = rate.left + rate.width() / 10; x < rate.right - rate.width() / 10; ++x) {
        const bool on = near(frame.pixel(x, y), rateView->stripeColour, 8);
        stripes += on && !inStripe ? 1 : 0;
        inStripe = on;
    }
    const double seconds = 0.8 * (shownEnd - shownStart) / double(Tone::kRate);
    EXPECT_NEAR(stripes / seconds, 2 * 5.5, 1.0) << stripes << " stripes over " << seconds << " s";

    // The cycle the vibrato read-out asks for at 2 s is the session's current cycle: about one
    // vibrato period long, around that frame.
    EXPECT_TRUE(view->viewSession()->currentVibratoCycle().isEmpty());
    double cycleRate = 0.0, cycleExtent = 0.0;
    ASSERT_TRUE(cache->vibratoAtFrame(2 * Tone::kRate, &cycleRate, &cycleExtent, true));
    const FrameRange cycle = view->viewSession()->currentVibratoCycle();
    EXPECT_LE(cycle.start, 2 * Tone::kRate + Tone::kRate / 11);
    EXPECT_GE(cycle.end, 2 * Tone::kRate - Tone::kRate / 11);
    EXPECT_NEAR(cycle.length(), Tone::kRate / 5.5, Tone::kRate / 5.5 / 5);
}

// The pitch line of a spectrogram pane read back from a frame: in every pixel column the centre
// of the pixels that blend the background with the line's colour, as (seconds at the column's
// middle, frequency on the pane's scale). Rows count from the pane's bottom edge, a row's centre
// half a pixel above it.
struct DrawnColumn
{
    double seconds = 0.0;
    double hz = 0.0;           // at the centre of the line's pixels
    double lowHz = 0.0;        // at the lowest and highest pixel mostly of the line's colour
    double highHz = 0.0;
};

std::vector<DrawnColumn> drawnPitchLine(const QImage& frame, const GridRect& pane, const LinLogConverter& scale,
                                        double firstFrame, double endFrame, int rate)
{
    const QColor line = fromColorRef(ColorTable::color(14));
    const QRgb background = backgroundOf(frame, pane);
    const double dr = line.red() - qRed(background), dg = line.green() - qGreen(background),
                 db = line.blue() - qBlue(background);
    std::vector<DrawnColumn> curve;
    for (int x = pane.left; x < pane.right; ++x) {
        double weight = 0.0, sum = 0.0;
        int top = pane.bottom, bottom = pane.top - 1;
        for (int y = pane.top; y < pane.bottom; ++y) {
            const QRgb c = frame.pixel(x, y);
            const double er = qRed(c) - qRed(background), eg = qGreen(c) - qGreen(background),
                         eb = qBlue(c) - qBlue(background);
            const double w = (er * dr + eg * dg + eb * db) / (dr * dr + dg * dg + db * db);
            // The grey stripes of the tempered scale are no blend of the two.
            if (w > 0.05 && std::hypot(er - w * dr, eg - w * dg, eb - w * db) < 12.0) {
                weight += std::min(w, 1.0);
                sum += std::min(w, 1.0) * (y + 0.5);
                if (w > 0.5) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (weight < 0.5 || top > bottom)
            continue;
        const double t = (firstFrame + (x - pane.left + 0.5) / pane.width() * (endFrame - firstFrame)) / rate;
        curve.push_back({t, scale.toValue(pane.bottom - sum / weight), scale.toValue(pane.bottom - (bottom + 0.5)),
                         scale.toValue(pane.bottom - (top + 0.5))});
    }
    return curve;
}

// The sung voice's pitch line over the spectrogram, read back from the pane (the spectrogram and
// the mean pitch line off, so that only the pitch line is drawn), against the voice's known pitch:
// - as the recording opens (about 10 ms a pixel column), at 44.1 and 48 kHz with the program's
//   standard pitch resolution (44 per second), the line lies on the pitch at each column's time
//   and swings as wide as the voice;
// - with the whole recording in view (about 50 ms a column, several slices to a column) the line
//   is still drawn through the notes, and the column strokes keep the swing: per note, the line's
//   highest and lowest pixels lie a vibrato extent either side of the note (the centre of a column,
//   a quarter of a cycle wide, cannot show it);
// - the frequency scale beside the pane puts each tick on the pixel row that holds its value's
//   exact position, the mapping the line is drawn with: a script that reads the line by the ticks
//   reads it without a bias.
TEST_F(DocumentViewPaintTest, DrawnPitchLineFollowsTheSungVoice)
{
    struct Case
    {
        int rate;
        double seconds;
        bool wholeRecording;
        double updatesPerSecond;
    };
    // The whole recording with a finer pitch hop, as the program's: several slices to a column.
    for (const Case& c : {Case{44100, 12.0, false, 44.0}, Case{48000, 12.0, false, 44.0},
                          Case{48000, 50.0, true, 200.0}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz" << (c.wholeRecording ? ", whole recording" : ""));
        const QString path = dir.filePath(QStringLiteral("voice%1-%2.wav").arg(c.rate).arg(c.seconds));
        ASSERT_TRUE(sungVoice::write(path, c.seconds, c.rate));
        options().analyzerDisplayMode = 3;
        options().windowLayout.windowVisibility = 0x8 | 0x80 | 0x40; // and the frequency scale
        options().windowLayout.spectrogramFrequencyVertical = true;
        options().windowLayout.timeRulerOnTop = false;
        options().analyzerData.pitchUpdatesPerSecond = c.updatesPerSecond;
        Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
        display.displaySpectrogram = false;
        display.displayPitch = 2;
        display.showMeanPitchLine = false;
        display.colorPitchByFrequency = false;
        openOnWindow(path, QSize(1600, 1000));
        if (HasFatalFailure())
            return;
        FileSession* session = view->session();
        PitchCache* cache = session->pitchCache();
        ASSERT_TRUE(ReadoutFakes::VibratoToneSession::waitUntil(
            [&] { return cache->pendingJobCount() == 0 && !cache->isUpdateRunning() && cache->sliceCount() > 0; }));
        const GridRect pane = paneRect(PaneIds::PrimaryFrequencyView);
        FreqViewModelInput& input = session->freqViewModelInput();
        if (c.wholeRecording) {
            // The notes' octave and a half over the pane, so that a pixel is a few cents.
            session->linLogConverter(0).setRange(150.0, 450.0, false);
            ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
            const int frames = int(c.seconds * c.rate);
            input.setWidth(pane.width());
            input.setFileLength(frames);
            input.setVisibleRange(FrameRange(0, frames));
            input.commitRequestedRange();
        }
        const QImage frame = settle(40);
        const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
        const auto curve = drawnPitchLine(frame, pane, session->linLogConverter(0), double(input.shownColumns.start) * hop,
                                          double(input.shownColumns.end) * hop, c.rate);

        // The ticks: rows of the scale's column beside the pane that differ from its background.
        // Each is the row of the nearest round value (d * 10^k Hz), whose exact position lies
        // within it; on average at its middle.
        const GridRect scaleRect = paneRect(PaneIds::FrequencyScale0);
        ASSERT_EQ(scaleRect.top, pane.top);
        ASSERT_EQ(scaleRect.height(), pane.height());
        const LinLogConverter& scale = session->linLogConverter(0);
        auto exactRow = [&](double hz) { // from the pane's top, continuous
            return pane.height() - (scale.pixelStart() + scale.pixelEnd() - scale.toPixelFlipped(hz));
        };
        const QRgb scaleBackground = backgroundOf(frame, scaleRect);
        std::vector<double> tickOffsets;
        for (int y = scaleRect.top; y < scaleRect.bottom && !c.wholeRecording; ++y) {
            if (!differs(frame.pixel(scaleRect.right - 2, y), scaleBackground))
                continue;
            double best = 1e9;
            for (double decade = 10.0; decade < 20000.0; decade *= 10.0)
                for (int d = 1; d <= 9; ++d) {
                    const double offset = (y - scaleRect.top + 0.5) - exactRow(d * decade);
                    if (std::fabs(offset) < std::fabs(best))
                        best = offset;
                }
            tickOffsets.push_back(best);
        }
        ASSERT_TRUE(c.wholeRecording || tickOffsets.size() >= 10u);
        double meanOffset = 0.0;
        for (double offset : tickOffsets) {
            EXPECT_LE(std::fabs(offset), 0.5 + 1e-6) << "a tick off its value's row";
            meanOffset += offset / double(tickOffsets.size());
        }
        EXPECT_LT(std::fabs(meanOffset), 0.2) << "the ticks sit " << meanOffset << " px off the line's mapping";

        std::vector<double> errors, noteErrors;
        std::map<int, std::pair<double, double>> swing; // per note: lowest and highest cents
        std::map<int, std::pair<double, double>> reach; // per note: lowest and highest pixel, in cents
        // Per column, the line's highest and lowest pixel against the voice's highest and lowest
        // pitch over the column's time, in pixels.
        const double columnSeconds = double(input.shownColumns.length()) * hop / c.rate / pane.width();
        const double centsPerPixel = 1200.0 * scale.unitsPerPixel();
        std::vector<double> topErrors, bottomErrors, wideTopErrors, wideBottomErrors, trackTop, trackBottom;
        int steadyColumns = 0;
        for (int x = 0; x < pane.width(); ++x) {
            const double t = (input.shownColumns.start + (x + 0.5) / pane.width() * input.shownColumns.length()) * hop / c.rate;
            steadyColumns += sungVoice::steadyAt(t) ? 1 : 0;
        }
        for (const DrawnColumn& column : curve) {
            const double t = column.seconds, hz = column.hz;
            if (!sungVoice::steadyAt(t))
                continue;
            errors.push_back(std::fabs(sungVoice::centsOff(hz, sungVoice::pitchAt(t))));
            const double d = sungVoice::centsOff(hz, sungVoice::baseAt(t));
            noteErrors.push_back(std::fabs(d));
            const int note = int(std::lround((t - sungVoice::placeAt(t).inNote) * 1000.0));
            auto [it, added] = swing.try_emplace(note, d, d);
            it->second.first = std::min(it->second.first, d);
            it->second.second = std::max(it->second.second, d);
            const double low = sungVoice::centsOff(column.lowHz, sungVoice::baseAt(t));
            const double high = sungVoice::centsOff(column.highHz, sungVoice::baseAt(t));
            auto [r, first] = reach.try_emplace(note, low, high);
            r->second.first = std::min(r->second.first, low);
            r->second.second = std::max(r->second.second, high);
            // The voice's and the pitch track's range over the column, and the track's over it
            // and its neighbours (the line joins the columns' strokes).
            double lowest = 1e9, highest = 0.0, trackLowest = 1e9, trackHighest = 0.0;
            double wideLowest = 1e9, wideHighest = 0.0;
            for (int k = 0; k <= 120; ++k) {
                const double at = t + (k / 40.0 - 1.5) * columnSeconds;
                const bool own = k >= 40 && k <= 80;
                const double f = sungVoice::pitchAt(at);
                double tracked = 0.0, second = 0.0;
                if (!cache->pitchAtFrame(int(std::lround(at * c.rate)), &tracked, &second))
                    continue;
                wideLowest = std::min(wideLowest, tracked);
                wideHighest = std::max(wideHighest, tracked);
                if (own) {
                    lowest = std::min(lowest, f);
                    highest = std::max(highest, f);
                    trackLowest = std::min(trackLowest, tracked);
                    trackHighest = std::max(trackHighest, tracked);
                }
            }
            if (trackHighest > 0.0) {
                topErrors.push_back(sungVoice::centsOff(column.highHz, trackHighest) / centsPerPixel);
                bottomErrors.push_back(sungVoice::centsOff(column.lowHz, trackLowest) / centsPerPixel);
                wideTopErrors.push_back(sungVoice::centsOff(column.highHz, wideHighest) / centsPerPixel);
                wideBottomErrors.push_back(sungVoice::centsOff(column.lowHz, wideLowest) / centsPerPixel);
                trackTop.push_back(sungVoice::centsOff(trackHighest, highest));
                trackBottom.push_back(sungVoice::centsOff(trackLowest, lowest));
            }
        }
        ASSERT_GT(steadyColumns, 200);
        EXPECT_GT(double(errors.size()), 0.9 * steadyColumns) << "the line is missing from columns";
        if (errors.empty())
            continue;
        std::sort(errors.begin(), errors.end());
        std::sort(noteErrors.begin(), noteErrors.end());
        std::vector<double> extents;
        for (const auto& [note, range] : swing)
            extents.push_back((range.second - range.first) / 2.0);
        std::sort(extents.begin(), extents.end());
        std::vector<double> reaches;
        for (const auto& [note, range] : reach)
            reaches.push_back((range.second - range.first) / 2.0);
        std::sort(reaches.begin(), reaches.end());
        const double median = errors[errors.size() / 2];
        const double extent = extents[extents.size() / 2];
        const double drawnReach = reaches[reaches.size() / 2];
        ASSERT_FALSE(topErrors.empty());
        for (auto* list : {&topErrors, &bottomErrors, &wideTopErrors, &wideBottomErrors, &trackTop, &trackBottom})
            std::sort(list->begin(), list->end());
        const double topError = topErrors[topErrors.size() / 2], bottomError = bottomErrors[bottomErrors.size() / 2];
        const double wideTopError = wideTopErrors[wideTopErrors.size() / 2];
        const double wideBottomError = wideBottomErrors[wideBottomErrors.size() / 2];
        std::printf("%d Hz%s: %zu columns, median %.2f ct, from the note %.2f ct, extent %.1f ct, pixels reach "
                    "%.1f ct (%.2f ct a pixel), column top %+.2f px, bottom %+.2f px off the track's range (with the "
                    "neighbours' %+.2f, %+.2f), the track's %+.1f ct, %+.1f ct off the voice's, ticks %+.2f px\n",
                    c.rate, c.wholeRecording ? " whole" : "", errors.size(), median, noteErrors[noteErrors.size() / 2],
                    extent, drawnReach, centsPerPixel, topError, bottomError, wideTopError, wideBottomError,
                    trackTop[trackTop.size() / 2],
                    trackBottom[trackBottom.size() / 2], meanOffset);
        if (c.wholeRecording) {
            ASSERT_GE(double(input.shownColumns.length()) * hop / pane.width(), 3.0 * cache->hopFrames())
                << "fewer than three slices to a column";
            EXPECT_LE(noteErrors[noteErrors.size() / 2], sungVoice::kVibratoCents);
            // Each column's stroke spans at least the track's range over the column and at most
            // its range with the neighbouring columns, which the joins reach half-way into (the
            // line's width aside: the outermost pixels' centres lie within a pixel or so beyond);
            // per note the line swings at least as wide as the voice.
            EXPECT_GE(topError, -0.5);
            EXPECT_LE(bottomError, 0.5);
            EXPECT_LE(wideTopError, 1.5);
            EXPECT_GE(wideBottomError, -1.5);
            EXPECT_GE(drawnReach, sungVoice::kVibratoCents);
        } else {
            EXPECT_LE(median, 4.0);
            EXPECT_NEAR(extent, sungVoice::kVibratoCents, 2.5);
        }
        // The next case opens its own window, taken down as the fixture takes it down.
        delete view;
        view = nullptr;
        installed.reset();
        mainWindow.reset();
        window.reset();
        manager.reset();
        render::AppEngine::setInstance(nullptr);
        panesEngine.reset();
    }
}

// With every scale switched on, each scale pane exists at its layout rectangle and draws its
// labels there; a new frequency range relabels the spectrogram's frequency scale.
TEST_F(DocumentViewPaintTest, ScalePanesSitAtTheirRectanglesAndDrawTheirLabels)
{
    const QString path = dir.filePath(QStringLiteral("scales.wav"));
    ASSERT_TRUE(writeTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x8000 | 0x8000000;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    const HitTestGrid& tree = view->layoutTree();

    struct Expected
    {
        int id;
        const char* name;
        bool (*isClass)(QObject*);
    };
    const Expected scales[] = {
        {PaneIds::FreqViewTimeScale, "spectrogram time", [](QObject* o) { return qobject_cast<FreqViewTimeScale*>(o) != nullptr; }},
        {PaneIds::IntensityScale, "level", [](QObject* o) { return qobject_cast<FreqViewIntensityScale*>(o) != nullptr; }},
        {PaneIds::FrequencyScale0, "spectrogram frequency", [](QObject* o) { return qobject_cast<FreqViewFrequencyScale*>(o) != nullptr; }},
        {PaneIds::FrequencyScale1, "spectrum frequency", [](QObject* o) { return qobject_cast<FreqViewFrequencyScale*>(o) != nullptr; }},
        {PaneIds::TimelineAmplitudeScale, "ruler amplitude", [](QObject* o) { return qobject_cast<AmplitudeScale*>(o) != nullptr; }},
        {PaneIds::WaveAmplitudeScale, "waveform amplitude", [](QObject* o) { return qobject_cast<AmplitudeScale*>(o) != nullptr; }},
        {PaneIds::VibratoRateScale, "vibrato rate", [](QObject* o) { return qobject_cast<VibratoRateScale*>(o) != nullptr; }},
        {PaneIds::VibratoExtentScale, "vibrato extent", [](QObject* o) { return qobject_cast<VibratoExtentScale*>(o) != nullptr; }},
    };
    // Each scale with a rectangle is there, of its class, at that rectangle, and draws its labels
    // (the spectrum's own frequency scale has one only while the spectrum lies under its column).
    auto checkScales = [&](int absent) {
        for (const Expected& e : scales) {
            const GridRect r = tree.item(e.id).rect;
            OpenGLChildWindow* pane = view->pane(e.id);
            if (e.id == absent) {
                EXPECT_TRUE(r.width() <= 0 || r.height() <= 0) << e.name;
                EXPECT_EQ(pane, nullptr) << e.name;
                continue;
            }
            if (r.width() <= 10 || r.height() <= 10 || !pane) {
                ADD_FAILURE() << e.name << ": no pane at a usable rectangle (" << r.width() << "x" << r.height() << ")";
                return QImage();
            }
            EXPECT_TRUE(e.isClass(pane)) << e.name;
            EXPECT_EQ(pane->geometry, QRect(r.left, r.top, r.width(), r.height())) << e.name;
        }
        QImage frame;
        for (int round = 0; round < 3; ++round) {
            view->viewSession()->updateViews();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            frame = renderFrame(*window);
        }
        EXPECT_EQ(frame.size(), QSize(900, 600));
        for (const Expected& e : scales) {
            if (e.id != absent) {
                EXPECT_GT(contentShare(frame, tree.item(e.id).rect), 0.02) << e.name;
            }
        }
        return frame;
    };
    QImage frame = checkScales(PaneIds::FrequencyScale1);
    ASSERT_FALSE(frame.isNull());
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));
    EXPECT_EQ(qobject_cast<FreqViewTimeScale*>(view->pane(PaneIds::FreqViewTimeScale))->view,
              view->primaryFrequencyView());
    EXPECT_EQ(qobject_cast<FreqViewFrequencyScale*>(view->pane(PaneIds::FrequencyScale0))->converterIndex, 0);

    options().windowLayout.spectrumFrequencyVertical = false;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    ASSERT_FALSE(checkScales(-1).isNull());
    EXPECT_EQ(qobject_cast<FreqViewFrequencyScale*>(view->pane(PaneIds::FrequencyScale1))->converterIndex, 1);

    options().windowLayout.spectrumFrequencyVertical = true;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    frame = checkScales(PaneIds::FrequencyScale1);
    ASSERT_FALSE(frame.isNull());

    // A narrower frequency range: the same scale, other labels.
    const GridRect freq = tree.item(PaneIds::FrequencyScale0).rect;
    const QImage before = frame.copy(freq.left, freq.top, freq.width(), freq.height());
    auto* scale0 = qobject_cast<FreqViewFrequencyScale*>(view->pane(PaneIds::FrequencyScale0));
    const double oldTop = scale0->valueMax;
    view->session()->linLogConverter(0).setRange(100.0, 1500.0, false);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    ASSERT_EQ(view->pane(PaneIds::FrequencyScale0), scale0);
    EXPECT_NE(scale0->valueMax, oldTop);
    EXPECT_NEAR(scale0->valueMax, 1500.0, 1.0);
    frame = renderFrame(*window);
    const QImage after = frame.copy(freq.left, freq.top, freq.width(), freq.height());
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            changed += differs(before.pixel(x, y), after.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(changed, after.width() * after.height() / 100);
    EXPECT_GT(contentShare(frame, freq), 0.02);
}

// Columns (from the rectangle's left edge) where a traced curve crosses the rectangle's middle row,
// with 3 pixels of hysteresis; a column without the curve (-1) is skipped.
std::vector<int> middleCrossings(const std::vector<double>& trace, const GridRect& r)
{
    const double middle = r.top + r.height() / 2.0;
    std::vector<int> crossings;
    int side = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i] < 0 || std::abs(trace[i] - middle) < 3)
            continue;
        const int now = trace[i] < middle ? 1 : -1;
        if (side != 0 && now != side)
            crossings.push_back(int(i));
        side = now;
    }
    return crossings;
}

// Per column of a pane's rectangle, the mean row of the pixels of its curve (-1 where none). The
// curve is anti-aliased: a pixel belongs to it when it lies on the way from the background to
// the curve colour, at least a third of the way.
std::vector<double> curveTrace(const QImage& frame, const GridRect& r, uint32_t packedBackground, uint32_t packedCurve)
{
    const QColor b = fromColorRef(packedBackground), c = fromColorRef(packedCurve);
    const double d[3] = {double(c.red() - b.red()), double(c.green() - b.green()), double(c.blue() - b.blue())};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    auto onCurve = [&](QRgb pixel) {
        const double p[3] = {double(qRed(pixel) - b.red()), double(qGreen(pixel) - b.green()),
                             double(qBlue(pixel) - b.blue())};
        if (length2 <= 0)
            return false;
        const double t = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length2;
        double residual = 0;
        for (int i = 0; i < 3; ++i)
            residual += std::abs(p[i] - t * d[i]);
        return t > 0.33 && residual < 40;
    };
    std::vector<double> rows;
    for (int x = r.left; x < r.right; ++x) {
        double sum = 0;
        int hits = 0;
        for (int y = r.top; y < r.bottom; ++y)
            if (onCurve(frame.pixel(x, y))) {
                sum += y;
                ++hits;
            }
        rows.push_back(hits ? sum / hits : -1.0);
    }
    return rows;
}

// A 200 Hz tone opened into a window that shows the short-term panes: once the cursor sits in the
// recording and the update hub has moved the session's short-term model there, the audio pane
// draws one period of the tone across its width (the trace crosses the middle twice, half a
// pane apart) and the EGG pane draws the cycle curve.
// The spectrogram's time scale as its view scrolls (as it follows playback): a scroll by whole
// columns shifts the scale's picture and paints only its ends and the strip scrolled in, and the
// frame shows the picture painted from scratch at the new place, pixel for pixel.
TEST_F(DocumentViewPaintTest, TheSpectrogramsTimeScaleShiftsItsPictureAsItsViewScrolls)
{
    openWithTimeScaleBelow(QStringLiteral("scroll.wav"), 20);
    if (HasFatalFailure())
        return;
    auto* scale = qobject_cast<FreqViewTimeScale*>(view->pane(PaneIds::FreqViewTimeScale));
    ASSERT_NE(scale, nullptr);
    FreqViewModelInput* input = &view->session()->freqViewModelInput();
    settle(3);
    // A few seconds of the recording, one column a pixel, so that there is room to scroll.
    const int columns = scale->geometry.width() - scale->startMargin - scale->endMargin;
    ASSERT_GT(columns, 100);
    int start = 40;
    const auto showFrom = [&](int first) {
        const int h = input->hopSize;
        input->setVisibleRange(FrameRange(h * first, h * (first + columns)));
        const double before = scale->valueMin;
        for (int round = 0; round < 20 && (round < 2 || scale->valueMin == before); ++round)
            settle(1);
        settle(1);
    };
    showFrom(start);
    ASSERT_EQ(input->shownColumns.length(), columns);

    const GridRect r = paneRect(PaneIds::FreqViewTimeScale);
    for (const int step : {1, 1, 4, 37, -6, -90}) {
        SCOPED_TRACE(step);
        const long long shiftedBefore = scale->shiftedPictures;
        const double valueBefore = scale->valueMin;
        start += step;
        showFrom(start);
        ASSERT_NE(scale->valueMin, valueBefore) << "the scale did not follow its view";
        EXPECT_EQ(scale->shiftedPictures - shiftedBefore, 1) << "the scrolled picture was painted whole";
        EXPECT_LT(scale->lastPaintedColumns, scale->image.width() / 2);
        const QImage shown = renderFrame(*window).copy(r.left, r.top, r.width(), r.height());

        // The same place painted from scratch.
        scale->customUIChanged();
        const long long wholeBefore = scale->wholePictures;
        scale->invalidateOwnImage();
        const QImage fresh = renderFrame(*window).copy(r.left, r.top, r.width(), r.height());
        ASSERT_EQ(scale->wholePictures - wholeBefore, 1);
        int differing = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                differing += shown.pixel(x, y) != fresh.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// The window keeps the time scale's picture as a ring in its texture: a scroll uploads only the
// columns painted anew and moves where the ring starts. Steps that carry the ring's start across
// the whole picture, under every label and the title, show the scale's picture pixel for pixel,
// and the picture painted from scratch at the end matches too.
TEST_F(DocumentViewPaintTest, TheTimeScalesRingShowsItsPictureWhereverItWraps)
{
    openWithTimeScaleBelow(QStringLiteral("ring.wav"), 30);
    if (HasFatalFailure())
        return;
    auto* scale = qobject_cast<FreqViewTimeScale*>(view->pane(PaneIds::FreqViewTimeScale));
    ASSERT_NE(scale, nullptr);
    MultiOpenGLWindow* host = view->paneHost();
    FreqViewModelInput* input = &view->session()->freqViewModelInput();
    settle(3);
    const int columns = scale->geometry.width() - scale->startMargin - scale->endMargin;
    ASSERT_GT(columns, 100);
    int start = 40;
    long long uploaded = 0;
    long long painted = 0;
    const auto showFrom = [&](int first) {
        const int h = input->hopSize;
        input->setVisibleRange(FrameRange(h * first, h * (first + columns)));
        const double before = scale->valueMin;
        const long long paintedBefore = scale->paintedColumns;
        uploaded = 0;
        for (int round = 0; round < 20 && (round < 2 || scale->valueMin == before); ++round) {
            settle(1);
            uploaded += host->lastBitmapColumns;
        }
        settle(1);
        uploaded += host->lastBitmapColumns;
        painted = scale->paintedColumns - paintedBefore;
    };
    showFrom(start);
    const GridRect r = paneRect(PaneIds::FreqViewTimeScale);
    // The frame shows the scale's picture, but for the play line over it.
    const auto differingFromPicture = [&](const QImage& frame) {
        int differing = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (!scale->lineOverPicture.contains(x, y))
                    differing += (frame.pixel(r.left + x, r.top + y) & 0xffffffu) != (scale->image.pixel(x, y) & 0xffffffu);
        return differing;
    };
    ASSERT_EQ(differingFromPicture(settle(1)), 0);

    std::vector<int> steps(2 * r.width() / 23 + 2, 23);
    for (const int back : {-5, -61, -1, -230})
        steps.push_back(back);
    bool wrapped = false;
    int scrolledFrames = 0;
    for (const int step : steps) {
        SCOPED_TRACE(start);
        const long long shiftedBefore = scale->shiftedPictures;
        start += step;
        showFrom(start);
        if (scale->shiftedPictures - shiftedBefore != 1)
            continue;
        ++scrolledFrames;
        wrapped = wrapped || scale->textureRingOffset != 0;
        // Only the ends and the strip scrolled in went up, not the picture (a frame that asks
        // again for the same picture, as a busy machine may draw, paints and uploads nothing).
        EXPECT_LT(painted, scale->image.width());
        EXPECT_LE(uploaded, painted);
        EXPECT_EQ(differingFromPicture(renderFrame(*window)), 0) << "ring start at " << scale->textureRingOffset;
    }
    EXPECT_GE(scrolledFrames, int(steps.size()) - 2);
    EXPECT_TRUE(wrapped);

    const QImage shown = renderFrame(*window).copy(r.left, r.top, r.width(), r.height());
    scale->customUIChanged();
    scale->invalidateOwnImage();
    const QImage fresh = renderFrame(*window).copy(r.left, r.top, r.width(), r.height());
    EXPECT_EQ(scale->textureRingOffset, 0);
    EXPECT_EQ(shown, fresh);
}

TEST_F(DocumentViewPaintTest, ShortTermPanesDrawTheToneAroundTheCursor)
{
    constexpr int rate = 44100;
    constexpr double tone = 200.0;
    const QString path = dir.filePath(QStringLiteral("tone200.wav"));
    ASSERT_TRUE(writeTone(path, rate, 2 * rate, tone));
    options().windowLayout.windowVisibility = 0x80 | 0x2000 | 0x4000;
    options().eggDisplay.displayShortTermAudio = true;
    options().eggDisplay.displayShortTermDAudio = false;
    options().eggDisplay.displayShortTermEgg = true;
    options().eggDisplay.displayShortTermDEgg = false;
    options().eggDisplay.numPeriodsToDisplay = 1.0;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    ShortTermWaveViewModel2* model = session->shortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    auto* audioView = view->paneAs<ShortTermAudioView>(PaneIds::ShortTermAudio);
    auto* eggView = view->paneAs<ShortTermEggView>(PaneIds::ShortTermEgg);
    ASSERT_NE(audioView, nullptr);
    ASSERT_NE(eggView, nullptr);

    const int cursor = rate;
    session->setCursor(cursor);
    QImage frame;
    for (int round = 0; round < 5; ++round) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        frame = renderFrame(*window);
    }
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));
    ASSERT_EQ(model->position(), cursor);
    ASSERT_GT(model->displayLength(), 0);
    EXPECT_NEAR(model->periodSamples(), rate / tone, 1.0);

    const HitTestGrid& tree = view->layoutTree();
    // The curve is anti-aliased: a pixel belongs to it when it lies on the way from the
    // background to the curve colour, at least a third of the way.
    auto onCurve = [](QRgb pixel, uint32_t packedBackground, uint32_t packedCurve) {
        const QColor b = fromColorRef(packedBackground), c = fromColorRef(packedCurve);
        const double d[3] = {double(c.red() - b.red()), double(c.green() - b.green()), double(c.blue() - b.blue())};
        const double p[3] = {double(qRed(pixel) - b.red()), double(qGreen(pixel) - b.green()),
                             double(qBlue(pixel) - b.blue())};
        const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (length2 <= 0)
            return false;
        const double t = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length2;
        double residual = 0;
        for (int i = 0; i < 3; ++i)
            residual += std::abs(p[i] - t * d[i]);
        return t > 0.33 && residual < 40;
    };
    // Per column of the pane, the mean row of the pixels of the curve (-1 where none).
    auto traceOf = [&](const GridRect& r, const ShortTermWaveView& pane) {
        std::vector<double> rows;
        for (int x = r.left; x < r.right; ++x) {
            double sum = 0;
            int hits = 0;
            for (int y = r.top; y < r.bottom; ++y)
                if (onCurve(frame.pixel(x, y), pane.background, pane.curveColour)) {
                    sum += y;
                    ++hits;
                }
            rows.push_back(hits ? sum / hits : -1.0);
        }
        return rows;
    };

    const GridRect audio = tree.item(PaneIds::ShortTermAudio).rect;
    ASSERT_GT(audio.width(), 100);
    ASSERT_GT(audio.height(), 40);
    ASSERT_NE(fromColorRef(audioView->background).rgb(), fromColorRef(audioView->curveColour).rgb());
    const std::vector<double> trace = traceOf(audio, *audioView);
    const int drawn = int(std::count_if(trace.begin(), trace.end(), [](double y) { return y >= 0; }));
    EXPECT_GT(drawn, audio.width() * 8 / 10);
    // The normalised tone reaches close to both edges of the pane.
    double top = audio.bottom, bottom = audio.top;
    for (double y : trace)
        if (y >= 0) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(bottom - top, audio.height() * 0.7);
    // Crossings of the middle row (3 pixels of hysteresis), as columns.
    const double middle = audio.top + audio.height() / 2.0;
    std::vector<int> crossings;
    int side = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i] < 0 || std::abs(trace[i] - middle) < 3)
            continue;
        const int now = trace[i] < middle ? 1 : -1;
        if (side != 0 && now != side)
            crossings.push_back(int(i));
        side = now;
    }
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_NEAR(crossings[1] - crossings[0], audio.width() / 2.0, audio.width() / 12.0);

    const GridRect egg = tree.item(PaneIds::ShortTermEgg).rect;
    ASSERT_GT(egg.width(), 100);
    const std::vector<double> eggTrace = traceOf(egg, *eggView);
    const int eggDrawn = int(std::count_if(eggTrace.begin(), eggTrace.end(), [](double y) { return y >= 0; }));
    EXPECT_GT(eggDrawn, egg.width() * 8 / 10);
}

// A stereo recording of a 200 Hz voice on the left and its EGG on the right: the folds close
// (a steep rise) at 0.2 and open (a slower fall) at 0.6 of every period.
bool writeVoiceAndEgg(const QString& path, int rate, int frames, double f0)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    auto step = [](double phase, double centre, double width) {
        const double d = phase - centre;
        return d <= -width / 2 ? 0.0 : d >= width / 2 ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * (d + width / 2) / width);
    };
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double phase = std::fmod(i * f0 / rate, 1.0);
        samples[2 * size_t(i)] = 0.3f * static_cast<float>(std::sin(2 * M_PI * f0 * i / rate));
        samples[2 * size_t(i) + 1] = static_cast<float>(0.8 * step(phase, 0.2, 0.06) * (1.0 - step(phase, 0.6, 0.15)) - 0.2);
    }
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// The recording opened, its channels shown as sound left and EGG right, and the EGG history laid
// out with both wavegram strips: the window's EGG-history thread computes the columns, and the
// panes draw them. In the EGG strip every column lights the contact phase of the cycle (from the
// closing at a fifth of the height to the opening at three fifths) and stays dark in the open
// phase; the dEGG strip is brightest at the closing and darkest at the opening; the contact
// quotient and the dEGG maximum and minimum curves run along the rows of 0.4, the closing and
// the opening.
TEST_F(DocumentViewPaintTest, EggHistoryDrawsTheRecordingsWavegramAndCurves)
{
    constexpr int rate = 48000;
    const QString path = dir.filePath(QStringLiteral("egg.wav"));
    ASSERT_TRUE(writeVoiceAndEgg(path, rate, 2 * rate, 200.0));
    options().windowLayout.windowVisibility = 0x80 | 0x10000;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    Options::EggDisplaySettings& display = options().eggDisplay;
    display.eggHistoryShowWavegram = true;
    display.eggHistoryShowDEggWavegram = true;
    display.eggHistoryShowCQ = true;
    display.eggHistoryShowMax = true;
    display.eggHistoryShowMin = true;
    // Plain colours, without the relief shading.
    options().analyzerDisplayType().useSpectrogramShadeEffect = false;

    manager = std::make_unique<MdiPaneManager>(&sessions);
    window = std::make_unique<MultiOpenGLMdiParentWindow>(manager.get());
    mainWindow = std::make_unique<GLMainWindow>(window.get());
    installed = std::make_unique<InstalledMainWindow>(mainWindow.get());
    window->resize(900, 600);
    window->setPaintingEnabled(true);
    window->show();
    QElapsedTimer clock;
    clock.start();
    while (!window->isExposed() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->isExposed());
    openDocument(900, 600);
    FileSession* session = view->session();
    ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
    ASSERT_TRUE(session->setChannelMode(static_cast<int>(ChannelFormat::AudioLeftEggRight)));
    sessions.session = view->viewSession();
    session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    manager->rebuildFromSessions();
    ASSERT_NE(view->paneHost(), nullptr);

    const HitTestGrid& tree = view->layoutTree();
    const GridRect eggRect = tree.item(PaneIds::EggHistory).rect;
    const GridRect deggRect = tree.item(PaneIds::SecondEggHistory).rect;
    ASSERT_GT(eggRect.width(), 200);
    ASSERT_GT(eggRect.height(), 40);
    ASSERT_GT(deggRect.height(), 40);
    auto* eggView = view->paneAs<EggHistoryView>(PaneIds::EggHistory);
    ASSERT_NE(eggView, nullptr);
    ASSERT_NE(session->eggSpectrogramModel(), nullptr);
    // The analysis takes one column per pixel and one value per pixel row of each strip.
    EXPECT_EQ(session->eggHistoryModel()->width, eggRect.width());
    EXPECT_EQ(session->eggSpectrogramModel()->columnStore().geometry().fixedCount,
              4 + eggRect.height() + deggRect.height());

    // Colour maps of our own: the EGG from black to red, the dEGG from black to green.
    std::map<std::wstring, ColorGradientModel> maps;
    auto ramp = [](float GradientStop::*channel) {
        ColorGradientModel model;
        for (float pos : {0.0f, 1.0f}) {
            GradientStop stop;
            stop.pos = pos;
            stop.*channel = pos;
            model.stops.push_back(stop);
        }
        return model;
    };
    maps.emplace(display.EggColorMap2, ramp(&GradientStop::r));
    maps.emplace(display.DEggColorMap, ramp(&GradientStop::g));
    eggView->wavegram.findColorMap = [&maps](const std::wstring& name) -> const ColorGradientModel* {
        const auto it = maps.find(name);
        return it == maps.end() ? nullptr : &it->second;
    };

    SpectrogramColumnStore& store = session->eggSpectrogramModel()->columnStore();
    QImage frame;
    clock.restart();
    bool arrived = false;
    while (!arrived && clock.elapsed() < 60000) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        frame = renderFrame(*window);
        arrived = store.acceptedRing.range.length() >= eggRect.width() * 9 / 10;
    }
    ASSERT_TRUE(arrived) << "no EGG-history columns within 60 s";
    for (int round = 0; round < 5; ++round) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    frame = renderFrame(*window);
    ASSERT_EQ(frame.size(), QSize(900, 600));
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));

    // The row of a cycle position (0 bottom, 1 top) in a strip.
    auto rowAt = [](const GridRect& r, double position) {
        return r.bottom - 1 - static_cast<int>(std::lround(position * (r.height() - 1)));
    };
    // Columns of the strip's middle 80 %: the share whose pixel at a cycle position passes test.
    auto share = [&](const GridRect& r, double position, auto test) {
        int hits = 0, columns = 0;
        const int y = rowAt(r, position);
        for (int x = r.left + r.width() / 10; x < r.right - r.width() / 10; x += 3, ++columns)
            hits += test(frame.pixel(x, y)) ? 1 : 0;
        return columns ? double(hits) / columns : 0.0;
    };
    // The wavegram pixels carry no blue; the curves do.
    auto red = [](QRgb p) { return qRed(p) > 160 && qGreen(p) < 60 && qBlue(p) < 60; };
    auto dark = [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; };
    // The EGG strip: contact (lit) between the closing (0.2) and the opening (0.6), open (dark)
    // before and after; rows clear of the three curves.
    EXPECT_GT(share(eggRect, 0.3, red), 0.9);
    EXPECT_GT(share(eggRect, 0.5, red), 0.9);
    EXPECT_GT(share(eggRect, 0.07, dark), 0.9);
    EXPECT_GT(share(eggRect, 0.85, dark), 0.9);

    // The dEGG strip: a flat derivative lies at a third of the map; the closing's rise is
    // brighter, the opening's fall darker.
    const int x = deggRect.left + deggRect.width() / 2;
    const int flat = qGreen(frame.pixel(x, rowAt(deggRect, 0.9)));
    EXPECT_NEAR(flat, 255 / 3, 30);
    int brightest = 0, darkest = 255;
    for (double position = 0.15; position <= 0.25; position += 0.01)
        brightest = std::max(brightest, qGreen(frame.pixel(x, rowAt(deggRect, position))));
    for (double position = 0.55; position <= 0.7; position += 0.01)
        darkest = std::min(darkest, qGreen(frame.pixel(x, rowAt(deggRect, position))));
    EXPECT_GT(brightest, flat + 60);
    EXPECT_LT(darkest, flat - 30);

    // The curves over the EGG strip, each within 3 rows of its value in most columns. The thin
    // curves are anti-aliased over the blue-free wavegram: a pixel belongs to one when it carries
    // at least a third of the curve's blue, with green and blue in the curve's proportion.
    auto curveShare = [&](const GridRect& r, double position, uint32_t packed) {
        const QColor want = fromColorRef(packed);
        int hits = 0, columns = 0;
        const int y = rowAt(r, position);
        for (int cx = r.left + r.width() / 10; cx < r.right - r.width() / 10; cx += 3, ++columns)
            for (int dy = -3; dy <= 3; ++dy) {
                const QRgb p = frame.pixel(cx, y + dy);
                if (3 * qBlue(p) >= want.blue() &&
                    std::abs(qGreen(p) * want.blue() - qBlue(p) * want.green()) <= 20 * want.blue()) {
                    ++hits;
                    break;
                }
            }
        return columns ? double(hits) / columns : 0.0;
    };
    ASSERT_GT(fromColorRef(eggView->minimumColour).blue(), 60);
    ASSERT_GT(fromColorRef(eggView->maximumColour).blue(), 60);
    ASSERT_GT(fromColorRef(eggView->cqColour).blue(), 60);
    // The contact quotient from 0 at the bottom to 1 at 0.98 of the height.
    EXPECT_GT(curveShare(eggRect, 0.4 * 0.98, eggView->cqColour), 0.8);
    EXPECT_GT(curveShare(eggRect, 0.2, eggView->maximumColour), 0.8);
    EXPECT_GT(curveShare(eggRect, 0.6, eggView->minimumColour), 0.8);
    EXPECT_LT(curveShare(eggRect, 0.85, eggView->cqColour), 0.1);
    EXPECT_LT(curveShare(eggRect, 0.07, eggView->maximumColour), 0.1);

    // New columns and the cycle marker change the EGG history alone: the next frame may redraw
    // just its pane (as while recording), not the whole window.
    frame = renderFrame(*window);
    ASSERT_FALSE(window->fullFramePending);
    window->pendingDamage.clear();
    emit eggView->updatedEggHistoryTexture(FrameRange(0, rate));
    eggView->eggCycleCursorChanged(0.5);
    EXPECT_FALSE(window->fullFramePending) << "the whole window was asked for";
    EXPECT_EQ(window->pendingDamage, std::vector<QRect>{eggView->geometry});

    // The layout without the EGG history drops the panes, the models and the thread.
    options().windowLayout.windowVisibility = 0x80;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    EXPECT_EQ(view->pane(PaneIds::EggHistory), nullptr);
    EXPECT_EQ(session->eggSpectrogramModel(), nullptr);
    EXPECT_EQ(session->eggHistoryModel(), nullptr);
    TimeRulerEventManager* events = sessionEventManager(session->timeRulerEventManager());
    ASSERT_NE(events, nullptr);
    EXPECT_FALSE(events->hasEggThread());
}

// The short-term audio pane over a real session: a wheel notch widens the shown stretch to 1.1
// periods of the 200 Hz tone, and a delay drag of 1.25 ms (a quarter period) shifts the traced
// tone by a quarter of a period across the pane. Both reach the session's short-term model, which
// recomputes at the same cursor.
TEST_F(DocumentViewPaintTest, ShortTermZoomAndDelayRecomputeThePicture)
{
    constexpr int rate = 44100;
    constexpr double tone = 200.0;
    const QString path = dir.filePath(QStringLiteral("tone200.wav"));
    ASSERT_TRUE(writeTone(path, rate, 2 * rate, tone));
    options().windowLayout.windowVisibility = 0x80 | 0x2000;
    options().eggDisplay.displayShortTermAudio = true;
    options().eggDisplay.displayShortTermDAudio = false;
    options().eggDisplay.numPeriodsToDisplay = 1.0;
    options().eggDisplay.eggAudioDelay = 0.0;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    ShortTermWaveViewModel2* model = session->shortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    auto* pane = view->paneAs<ShortTermAudioView>(PaneIds::ShortTermAudio);
    ASSERT_NE(pane, nullptr);
    session->setCursor(rate);

    const GridRect audio = view->layoutTree().item(PaneIds::ShortTermAudio).rect;
    ASSERT_GT(audio.width(), 200);
    QImage frame;
    auto crossings = [&] {
        for (int round = 0; round < 3; ++round) {
            view->viewSession()->updateViews();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            frame = renderFrame(*window);
        }
        return middleCrossings(curveTrace(frame, audio, pane->background, pane->curveColour), audio);
    };
    const double width = audio.width();
    const std::vector<int> before = crossings();
    ASSERT_EQ(model->position(), rate);
    ASSERT_GT(model->displayLength(), 0);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[1] - before[0], width / 2.0, width / 24.0);
    const int lengthBefore = model->displayLength();

    // One notch away from the user: 1.1 periods across the pane, half periods 1.1 times closer.
    {
        QWheelEvent event(QPointF(50, 20), QPointF(50, 20), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane, &event);
    }
    EXPECT_NEAR(model->displayPeriods(), 1.1, 1e-12);
    const std::vector<int> zoomed = crossings();
    EXPECT_NEAR(model->displayLength(), lengthBefore * 1.1, 2.0);
    ASSERT_GE(zoomed.size(), 2u);
    EXPECT_NEAR(zoomed[1] - zoomed[0], width / 2.2, width / 24.0);

    // Back to one period, then drag the pane a quarter of its width to the left: the audio is
    // read a quarter period (1.25 ms) later, so its crossings move by a quarter period.
    {
        QWheelEvent event(QPointF(50, 20), QPointF(50, 20), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane, &event);
    }
    EXPECT_DOUBLE_EQ(model->displayPeriods(), 1.0);
    const std::vector<int> unzoomed = crossings();
    ASSERT_EQ(unzoomed.size(), 2u);
    const int from = pane->width() / 2;
    const int by = int(std::lround(1.25 / (pane->picture.shownSamples * 1000.0 / rate) * pane->width()));
    auto send = [&](QEvent::Type type, int x) {
        const QPoint at(x, pane->height() / 2);
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane, &event);
    };
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, from - by);
    send(QEvent::MouseButtonRelease, from - by);
    EXPECT_NEAR(options().eggDisplay.eggAudioDelay, 1.25, 0.05);
    EXPECT_NEAR(model->delaySamples(), 55, 2);
    const std::vector<int> delayed = crossings();
    ASSERT_GE(delayed.size(), 1u);
    // The shift, folded into one half period (the crossings repeat every half period).
    const double half = width / 2.0;
    const double shift = std::fmod(std::fmod(delayed[0] - unzoomed[0], half) + half, half);
    EXPECT_NEAR(shift, width / 4.0, width / 16.0);
}

// Runs the engine's long-term-average worker to its end and delivers its end notice, so that the
// engine collects the finished averages and the windows take them.
void finishAverages(AppEngine& engine)
{
    LTASManager& ltas = engine.ltasManager();
    ASSERT_TRUE(ltas.wait(30000)) << "the average did not finish within 30 s";
    QCoreApplication::processEvents();
}

// The window's own averages as the spectrum pane is handed them: the peak bin of each, or -1 for
// one still pending.
std::vector<double> ownAveragePeaks(FileSessionViewAdapter& adapter)
{
    struct Peaks final : AverageSpectrumVisitor
    {
        int window = 0;
        std::vector<double> found;
        void averageSpectrum(AverageSpectrum& a) override
        {
            if (a.global || a.viewNumber != window)
                return;
            if (a.pending || !a.result || a.result->spectrum.empty() || !a.map) {
                found.push_back(-1.0);
                return;
            }
            found.push_back(double(a.result->maximumIndex));
        }
    } peaks;
    peaks.window = adapter.viewNumber();
    adapter.visitAverageSpectra(peaks);
    return peaks.found;
}

// A 1 kHz tone in a window whose views follow the selection with its long-term average: selecting
// a stretch queues the average through the window's update, the engine's worker computes it, and
// the spectrum pane draws it: its white curve (the tone's average lies far below the pane's
// range except at the tone) reaches furthest at the 1 kHz row. A cleared selection withdraws it.
TEST_F(DocumentViewPaintTest, SelectedStretchShowsItsAverageSpectrumOnTheSpectrumPane)
{
    const QString path = dir.filePath(QStringLiteral("tone1k.wav"));
    ASSERT_TRUE(writeTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    options().syncLTASwithSelection = true;
    options().drawTempered = false;
    // The colour map's top lies above the tone's level, so the pane does not clip its peak.
    options().analyzerData.colorMapTop = 10.0;
    // Only the average draws on the spectrum pane: no short-term curve, pitch or labels.
    Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
    display.displaySpectrum = false;
    display.displayAverageSpectrum = true;
    display.displaySmoothedAverageSpectra = false;
    display.displayPitch = 0;
    display.showMeanPitchLine = false;
    display.resonanceCurve = false;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    FileSessionViewAdapter& adapter = *view->viewSession();
    EXPECT_TRUE(session->ltasRange().isEmpty());

    const GridRect spectrum = view->layoutTree().item(PaneIds::SecondaryFrequencyView).rect;
    ASSERT_GT(spectrum.width(), 50);
    const int toneRow = spectrum.bottom - 1 - session->linLogConverter(1).toPixel(kTone);
    ASSERT_GT(toneRow, spectrum.top);
    // Per row of the spectrum pane, the rightmost white pixel (-1: none).
    auto whiteReach = [&](const QImage& frame) {
        std::vector<int> reach;
        for (int y = spectrum.top + 2; y < spectrum.bottom - 2; ++y) {
            int x = spectrum.right - 1;
            auto white = [](QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}) >= 180; };
            while (x >= spectrum.left && !white(frame.pixel(x, y)))
                --x;
            reach.push_back(x >= spectrum.left ? x : -1);
        }
        return reach;
    };
    // How far white reaches across the pane within three rows of the tone.
    auto reachAtTone = [&](const std::vector<int>& reach) {
        int furthest = -1;
        for (int y = toneRow - 3; y <= toneRow + 3; ++y) {
            const int i = y - (spectrum.top + 2);
            if (i >= 0 && i < int(reach.size()))
                furthest = std::max(furthest, reach[size_t(i)]);
        }
        return furthest;
    };
    auto render = [&] {
        for (int round = 0; round < 3; ++round) {
            view->viewSession()->updateViews();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return renderFrame(*window);
    };
    EXPECT_LT(reachAtTone(whiteReach(render())), spectrum.left + spectrum.width() / 4)
        << "no average is drawn before one is asked for";

    const FrameRange selected(kRate / 2, 2 * kRate);
    session->setSelection(selected);
    view->viewSession()->updateViews();
    EXPECT_EQ(session->ltasRange(), selected) << "the window's update queued the average";
    finishAverages(*engine);
    if (HasFatalFailure())
        return;

    // The finished average is the window's own, with its peak in the 1 kHz bin.
    const std::vector<double> peaks = ownAveragePeaks(adapter);
    ASSERT_EQ(peaks.size(), 1u);
    ASSERT_GE(peaks[0], 0.0) << "still pending";
    double bins = 0;
    {
        LTASManager& ltas = engine->ltasManager();
        QMutexLocker lock(&ltas.jobMutex());
        const LTASJob* job = ltas.findJob(session->fileId(), 0, session->windowSerialNumber());
        ASSERT_NE(job, nullptr);
        ASSERT_NE(job->model, nullptr);
        bins = double(job->model->frontBuffer()->spectrum.size());
    }
    ASSERT_GT(bins, 0);
    EXPECT_NEAR(peaks[0] * kRate / (2.0 * bins), kTone, kRate / (2.0 * bins));

    const QImage frame = render();
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));
    const std::vector<int> after = whiteReach(frame);
    const int reach = *std::max_element(after.begin(), after.end());
    ASSERT_GT(reach, spectrum.left + spectrum.width() / 2);
    ASSERT_LT(reach, spectrum.right - 1) << "the peak is cut off at the pane's edge";
    int first = -1, last = -1;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] == reach) {
            if (first < 0)
                first = int(i);
            last = int(i);
        }
    EXPECT_NEAR(spectrum.top + 2 + (first + last) / 2.0, toneRow, 2.0);

    // An emptied selection withdraws the average; the pane no longer draws it.
    session->setSelection(FrameRange(0, 0));
    view->viewSession()->updateViews();
    EXPECT_TRUE(session->ltasRange().isEmpty());
    finishAverages(*engine);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(ownAveragePeaks(adapter).empty());
    EXPECT_LT(reachAtTone(whiteReach(render())), spectrum.left + spectrum.width() / 4);
}

// A spectrum pane redraws for a spectrum only when that draws differently from the one it shows:
// the analysis publishing the same spectrum again brings no frame of the pane, a changed one
// brings one, and several changed ones before the pane is drawn again bring one between them,
// which shows the newest.
TEST_F(DocumentViewPaintTest, SpectrumPaneRedrawsOnlyForAChangedSpectrumAndOnceForSeveral)
{
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
    display.displayPitch = 0;
    display.showMeanPitchLine = false;
    FrequencyViewSpectrum* pane = openToneOnTheSpectrumPane();
    if (!pane)
        return;
    FreqViewModelSpectrum& model = view->session()->spectrumModel();
    const GridRect rect = view->layoutTree().item(PaneIds::SecondaryFrequencyView).rect;
    TimeRulerEventManager& updates = *pane->viewSession->eventManager();
    const QImage before = renderFrame(*window);
    const FloatVector shown = model.frontBuffer()->spectrum;
    // Frames come as the window asks for them; the pane's count says which drew it.
    // Publishes the spectrum first shown with the levels from `from` to `to` Hz set to -20 dB.
    auto publish = [&](double from, double to) {
        const SpectrumResult& front = *model.frontBuffer();
        SpectrumResult& back = model.buffers[model.backIndex];
        back.sampleRange = front.sampleRange;
        back.spectrum = shown;
        back.secondSpectrum = front.secondSpectrum;
        back.pitch = front.pitch;
        back.peak = front.peak;
        back.mapped = false;
        const double binsPerHz = 2.0 * double(back.spectrum.size()) / kRate;
        for (size_t i = size_t(from * binsPerHz); i < size_t(to * binsPerHz) && i < back.spectrum.size(); ++i)
            back.spectrum[i] = -20.0f;
        model.finishBuffer(back);
        model.publish();
        updates.spectrumReady();
    };
    auto spectrumDiffers = [&rect](const QImage& a, const QImage& b) { return differingIn(rect, a, b); };

    // The same spectrum again: no frame draws the pane.
    letFramesCome(300);
    long long drawn = pane->framesWithPane;
    for (int i = 0; i < 3; ++i) {
        publish(0.0, 0.0);
        letFramesCome(150);
    }
    EXPECT_EQ(pane->framesWithPane, drawn);
    EXPECT_EQ(spectrumDiffers(before, renderFrame(*window)), 0);

    // The levels from 3 to 3.5 kHz at -20 dB: one frame draws the pane, and it shows the change.
    letFramesCome(300);
    drawn = pane->framesWithPane;
    publish(3000.0, 3500.0);
    for (int round = 0; round < 100 && pane->framesWithPane == drawn; ++round)
        letFramesCome(20);
    EXPECT_EQ(pane->framesWithPane, drawn + 1);
    letFramesCome(300);
    EXPECT_EQ(pane->framesWithPane, drawn + 1) << "drawn again without a new spectrum";
    const QImage raised = renderFrame(*window);
    EXPECT_GT(spectrumDiffers(before, raised), 100);

    // Three changed spectra before the next frame: one frame draws the pane, with the last.
    letFramesCome(300);
    drawn = pane->framesWithPane;
    publish(2000.0, 2500.0);
    publish(4000.0, 4500.0);
    publish(0.0, 0.0);
    for (int round = 0; round < 100 && pane->framesWithPane == drawn; ++round)
        letFramesCome(20);
    letFramesCome(300);
    EXPECT_EQ(pane->framesWithPane, drawn + 1);
    EXPECT_EQ(spectrumDiffers(before, renderFrame(*window)), 0) << "the last spectrum is the first one";
}

// A spectrum published before the pane has shown any, whose notice has not come yet (it waits in
// the event queue behind the window's first frames), is shown by the next frame that draws the
// whole pane; its notice then brings no second picture. Once the pane shows a spectrum, a newer
// one waits for its notice.
TEST_F(DocumentViewPaintTest, TheFirstSpectrumShowsInTheFrameThatDrawsThePaneBeforeItsNoticeComes)
{
    FrequencyViewSpectrum* pane = openToneOnTheSpectrumPane();
    if (!pane)
        return;
    FreqViewModelSpectrum& model = view->session()->spectrumModel();
    const GridRect rect = view->layoutTree().item(PaneIds::SecondaryFrequencyView).rect;
    TimeRulerEventManager& updates = *pane->viewSession->eventManager();
    const SpectrumResult tone = *model.frontBuffer();
    const QImage withTone = renderFrame(*window);
    auto differing = [&rect](const QImage& a, const QImage& b) { return differingIn(rect, a, b); };
    auto publish = [&](const SpectrumResult& result, bool announce) {
        SpectrumResult& back = model.buffers[model.backIndex];
        back = result;
        back.mapped = false;
        model.publish();
        if (announce)
            updates.spectrumReady();
    };

    // The pane shows no spectrum.
    SpectrumResult none = tone;
    none.spectrum.clear();
    none.secondSpectrum.clear();
    none.display.clear();
    none.minimum = none.maximum = 0.0f;
    publish(none, true);
    letFramesCome(300);
    const QImage empty = renderFrame(*window);
    ASSERT_GT(differing(empty, withTone), 100) << "the pane without a spectrum looks like the one with it";

    // The tone again, its notice not yet come: the whole frame shows it.
    publish(tone, false);
    EXPECT_EQ(differing(renderFrame(*window), withTone), 0) << "the frame did not show the waiting spectrum";
    letFramesCome(300);
    const long long drawn = pane->framesWithPane;
    updates.spectrumReady();
    letFramesCome(300);
    EXPECT_EQ(pane->framesWithPane, drawn) << "its notice brought a second picture of it";

    // Shown once, a newer spectrum waits for its notice.
    publish(none, false);
    EXPECT_EQ(differing(renderFrame(*window), withTone), 0) << "a frame took a spectrum before its notice";
}

// Without "syncLTASwithSelection" a new selection queues nothing; the window's command asks for
// the average of the selection anyway and switches the average display on, and asked again with
// an unchanged selection and clearIfUnchanged it withdraws the average.
TEST_F(DocumentViewPaintTest, AverageOfTheSelectionOnRequestWhenItDoesNotFollowTheSelection)
{
    const QString path = dir.filePath(QStringLiteral("tone1k.wav"));
    ASSERT_TRUE(writeTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().syncLTASwithSelection = false;
    options().analyzerDisplayType().displayAverageSpectrum = false;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();

    const FrameRange selected(kRate, 2 * kRate);
    session->setSelection(selected);
    view->viewSession()->updateViews();
    EXPECT_TRUE(session->ltasRange().isEmpty()) << "the views do not follow the selection";

    EXPECT_TRUE(session->requestLtas(false));
    EXPECT_EQ(session->ltasRange(), selected);
    EXPECT_TRUE(options().analyzerDisplayType().displayAverageSpectrum);
    EXPECT_FALSE(session->requestLtas(false)) << "nothing new for the same selection";
    EXPECT_EQ(session->ltasRange(), selected);
    finishAverages(*engine);
    if (HasFatalFailure())
        return;
    const std::vector<double> peaks = ownAveragePeaks(*view->viewSession());
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_GE(peaks[0], 0.0);

    EXPECT_FALSE(session->requestLtas(true));
    EXPECT_TRUE(session->ltasRange().isEmpty()) << "asked again with clearIfUnchanged: withdrawn";
    session->setSelection(FrameRange(0, kRate / 2));
    EXPECT_TRUE(session->requestLtas(true));
    EXPECT_EQ(session->ltasRange(), FrameRange(0, kRate / 2));
    session->cancelLtasRequest();
    EXPECT_TRUE(session->ltasRange().isEmpty());
    finishAverages(*engine);
}

// The panes draw the document's own rulers and resonance model: a free ruler added to the
// session's slider record lies across the spectrogram pane at its frequency (and the overlay
// caches its pixel there), and the window's formant estimator, once it has a formant, draws the
// resonance curve on the spectrum pane, furthest at the formant.
TEST_F(DocumentViewPaintTest, TheSessionsRulersAndFormantEstimatorReachThePanes)
{
    const QString path = dir.filePath(QStringLiteral("tone1k.wav"));
    ASSERT_TRUE(writeTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    options().drawTempered = false;
    options().analyzerData.resonanceIntensityTop = 0.0;
    options().analyzerData.resonanceIntensityRange = 60.0;
    Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
    display.displaySpectrum = false;
    display.displayPitch = 0;
    display.showMeanPitchLine = false;
    display.resonanceCurve = true;
    const ColorTable::ColorTableInstance savedColours = ColorTable::instance();
    struct RestoreColours
    {
        const ColorTable::ColorTableInstance& saved;
        ~RestoreColours() { ColorTable::instance() = saved; }
    } restoreColours{savedColours};
    ColorTable::instance().setColor(21, 0xff00ff00u);  // the resonance curve in green
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    FileSessionViewAdapter& adapter = *view->viewSession();
    // The engine hands the panes the rulers in use for this window.
    RulerData& rulers = engine->rulerData(session);
    ASSERT_EQ(adapter.rulerData(), &rulers);
    ASSERT_EQ(adapter.frequencyRulers(), &rulers);
    ASSERT_EQ(adapter.formantEstimator(), session->formantEstimator());
    ASSERT_NE(session->formantEstimator(), nullptr);

    constexpr double rulerFrequency = 3000.0;
    constexpr double formantFrequency = 2000.0;
    rulers.addFreeRuler(float(rulerFrequency));
    FormantEstimator& estimator = *session->formantEstimator();
    estimator.prepare(kRate, 2048);
    Options::FilterParam formant;
    formant.frequency = formantFrequency;
    formant.bandwidth = 100.0;
    formant.gain = 1.0;
    formant.enabled = true;
    estimator.setInitialFormants({formant});
    estimator.updateResponse();

    if (MultiOpenGLWindow* host = view->paneHost())
        host->invalidateRulers();
    for (int round = 0; round < 3; ++round) {
        view->viewSession()->updateViews();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QImage frame = renderFrame(*window);
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));

    // The ruler: a bar across the spectrogram pane at its frequency's row, nothing a few rows off.
    const GridRect spectrogram = view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect;
    const int rulerPixel = session->linLogConverter(0).toPixel(rulerFrequency);
    const int rulerRow = spectrogram.bottom - 1 - rulerPixel;
    ASSERT_GT(rulerRow, spectrogram.top + 8);
    ASSERT_EQ(rulers.freeRulers.size(), 1u);
    EXPECT_NEAR(rulers.freeRulers.front().pixelPosition[0], spectrogram.height() - 1 - rulerPixel, 2)
        << "the overlay caches the ruler's pixel on the session's record";
    int onBar = 0;
    for (int i = 1; i <= 5; ++i) {
        const int x = spectrogram.left + spectrogram.width() * i / 6;
        bool lit = false;
        for (int y = rulerRow - 2; y <= rulerRow + 2; ++y)
            lit = lit || differs(frame.pixel(x, y), frame.pixel(x, rulerRow + 8));
        onBar += lit ? 1 : 0;
    }
    EXPECT_EQ(onBar, 5);

    // The resonance curve: green, reaching furthest right at the formant's row.
    const GridRect spectrum = view->layoutTree().item(PaneIds::SecondaryFrequencyView).rect;
    auto green = [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 90 && qBlue(p) < 90; };
    int bestRow = -1, bestX = -1;
    for (int y = spectrum.top + 2; y < spectrum.bottom - 2; ++y)
        for (int x = spectrum.right - 1; x > std::max(bestX, spectrum.left); --x)
            if (green(frame.pixel(x, y))) {
                bestX = x;
                bestRow = y;
                break;
            }
    ASSERT_GE(bestRow, 0) << "no resonance curve drawn";
    EXPECT_NEAR(bestRow, spectrum.bottom - 1 - session->linLogConverter(1).toPixel(formantFrequency), 3.0);
}

// Showing the resonance curve through the engine, as the display command does, prepares the
// window's formant estimator from the tone generator's formant filters: the spectrum pane draws
// the curve with its peak at the filter's frequency.
TEST_F(DocumentViewPaintTest, ShowingTheResonanceCurveThroughTheEngineDrawsTheFormantFiltersCurve)
{
    const QString path = dir.filePath(QStringLiteral("tone1k.wav"));
    ASSERT_TRUE(writeTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.spectrumFrequencyVertical = true;
    options().windowLayout.timeRulerOnTop = false;
    options().drawTempered = false;
    options().analyzerData.resonanceIntensityTop = 0.0;
    options().analyzerData.resonanceIntensityRange = 60.0;
    Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
    display.displaySpectrum = false;
    display.displayPitch = 0;
    display.showMeanPitchLine = false;
    display.setResonanceCurve(false);
    constexpr double formantFrequency = 2500.0;
    ResonanceNode node;
    Options::FilterParam formant;
    formant.frequency = formantFrequency;
    formant.bandwidth = 120.0;
    formant.enabled = true;
    node.filters() = {formant};
    options().setDefaultFormantNode(node);
    const ColorTable::ColorTableInstance savedColours = ColorTable::instance();
    struct RestoreColours
    {
        const ColorTable::ColorTableInstance& saved;
        ~RestoreColours() { ColorTable::instance() = saved; }
    } restoreColours{savedColours};
    ColorTable::instance().setColor(21, 0xff00ff00u);  // the resonance curve in green
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    ASSERT_EQ(engine->currentFileSession(), session);
    auto green = [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 90 && qBlue(p) < 90; };
    const GridRect spectrum = view->layoutTree().item(PaneIds::SecondaryFrequencyView).rect;
    auto greenPixels = [&](const QImage& frame) {
        int count = 0;
        for (int y = spectrum.top; y < spectrum.bottom; ++y)
            for (int x = spectrum.left; x < spectrum.right; ++x)
                count += green(frame.pixel(x, y)) ? 1 : 0;
        return count;
    };
    auto settle = [&]() {
        for (int round = 0; round < 3; ++round) {
            view->viewSession()->updateViews();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    settle();
    EXPECT_EQ(greenPixels(renderFrame(*window)), 0) << "no curve while it is hidden";
    EXPECT_EQ(session->formantEstimator()->binCount, 0) << "nothing prepared while it is hidden";

    engine->setAnalyzerDisplayType(true);
    settle();
    const QImage frame = renderFrame(*window);
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));
    EXPECT_EQ(session->formantEstimator()->binCount, 1024) << "prepared for 16 kHz: 2048 points";
    int bestRow = -1, bestX = -1;
    for (int y = spectrum.top + 2; y < spectrum.bottom - 2; ++y)
        for (int x = spectrum.right - 1; x > std::max(bestX, spectrum.left); --x)
            if (green(frame.pixel(x, y))) {
                bestX = x;
                bestRow = y;
                break;
            }
    ASSERT_GE(bestRow, 0) << "no resonance curve drawn";
    EXPECT_NEAR(bestRow, spectrum.bottom - 1 - session->linLogConverter(1).toPixel(formantFrequency), 3.0);
}

} // namespace DocumentTest
