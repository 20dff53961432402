// Paths a user takes once the first steps work, worked through the real main window: a recording
// that has just stopped is shown over the range the timeline shows, without a click; the vowel
// chart shows where the two frequency rulers placed on the scale cross; the EGG history keeps its
// columns when a take ends; each vibrato scale keeps two whole numbers with every strip on.
#include "ProgramTest.h"

#include "../core/AppTestSupport.h"

#include "app/core/MainWindow.h"
#include "engine/store/audio/AudioFormat.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/RulerData.h"
#include "options/WindowLayout.h"
#include "render/AxisPainter.h"
#include "views/FrequencyView.h"
#include "views/RangedViewBase.h"
#include "views/ScaleWindow.h"
#include "views/document/BrisantoGraphView.h"

#include <QAction>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <sstream>
#include <string>

namespace ProgramSecondLookDetail {

int framesOf(FileSession* session)
{
    return session && session->fileManager() ? int(session->fileManager()->frameCount()) : -1;
}

// Pixels that differ between two pictures of the same size along a column or a row.
int changedAlong(const QImage& a, const QImage& b, bool column, int at)
{
    int n = 0;
    const int length = column ? a.height() : a.width();
    for (int i = 0; i < length; ++i) {
        const QPoint p = column ? QPoint(at, i) : QPoint(i, at);
        if (a.valid(p) && b.valid(p) && a.pixel(p) != b.pixel(p))
            ++n;
    }
    return n;
}

} // namespace ProgramSecondLookDetail

using ProgramSecondLookDetail::framesOf;

class ProgramSecondLook : public ProgramTest
{
protected:

    // The frames the spectrogram shows as drawn last (its time scale follows them).
    FrameRange spectrogramPainted() const
    {
        BrisantoGraphView* view = activeDocument();
        FrequencyView* spectrogram = view ? view->primaryFrequencyView() : nullptr;
        return spectrogram ? spectrogram->shownFrameRange : FrameRange(-1, -1);
    }

    // The seconds the spectrogram's time scale ends at, as last drawn.
    double spectrogramScaleEnd() const
    {
        BrisantoGraphView* view = activeDocument();
        auto* scale = view ? dynamic_cast<ScaleWindow*>(view->pane(PaneIds::FreqViewTimeScale)) : nullptr;
        return scale ? scale->valueMax : -1.0;
    }

    // The last frame the time ruler shows (it shows the whole recording).
    double timeRulerEnd() const
    {
        BrisantoGraphView* view = activeDocument();
        auto* ruler = view ? qobject_cast<RangedViewBase*>(view->pane(PaneIds::TimeRuler)) : nullptr;
        const WaveViewModelOutput* overview = ruler && ruler->session ? ruler->session->timeRulerWaveModel() : nullptr;
        return overview ? overview->visible.end * overview->framesPerColumn : -1.0;
    }
};

// While a new recording grows, the spectrogram shows a range that runs ahead of it; once the user
// stops, the spectrogram, its time scale and the timeline end where the recording ends, without a
// click into the window.
TEST_F(ProgramSecondLook, AStoppedRecordingIsShownToItsEndWithoutAClick)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    FileSession* session = activeSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(framesOf(session), 0);

    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return recording(); }, 10000)) << "no recording started";
    const int rate = session->fileManager()->sampleRate();
    ASSERT_GT(rate, 0);
    // Two seconds: well inside the range the views show while they wait for more.
    ASSERT_TRUE(waitFor([session, rate]() { return framesOf(session) >= 2 * rate; }, 60000))
        << "the recording does not grow: " << framesOf(session) << " frames";
    EXPECT_TRUE(waitFor([this, session]() { return spectrogramPainted().end > framesOf(session) + 0.5 * session->fileManager()->sampleRate(); }, 5000))
        << "while recording the spectrogram runs ahead: " << spectrogramPainted().end << " of " << framesOf(session);
    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000)) << "the recording did not stop";

    const FreqViewModelInput& input = session->freqViewModelInput();
    // The recorder's last blocks may still be stored after it reports the stop (a slow machine, a
    // thread checker), so the end is the recording's length as it stands at each look.
    int length = framesOf(session);
    double seconds = double(length) / rate;
    // Within a column of the recording's end: nothing drawn past it, nothing of it cut off.
    auto endsWithRecording = [&]() {
        length = framesOf(session);
        seconds = double(length) / rate;
        const int hop = std::max(1, input.hopSize);
        const FrameRange painted = spectrogramPainted();
        return painted.start == 0 && std::abs(painted.end - length) < hop
               && std::abs(spectrogramScaleEnd() - seconds) < double(hop) / rate
               && std::abs(timeRulerEnd() - length) < 2.0 * hop;
    };
    const bool ended = waitFor(endsWithRecording, 5000);
    std::ostringstream what;
    what << "recording " << length << " frames (" << seconds << " s); spectrogram drew " << spectrogramPainted().start
         << "-" << spectrogramPainted().end << ", its scale ends at " << spectrogramScaleEnd()
         << " s, the timeline at frame " << timeRulerEnd() << ", hop " << input.hopSize;
    EXPECT_TRUE(ended) << what.str();
}

// Two rulers placed on the frequency scale at the first two resonances of an /a/ (700 and
// 1150 Hz, as "Insert new ruler here" places them) are the chart's fR1 and fR2: their lines cross
// at the measured point (F1 700 Hz, F2 1150 Hz) and the read-out names both.
TEST_F(ProgramSecondLook, TheVowelChartShowsWhereTheTwoFrequencyRulersCross)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("a.wav")), 3.0, 48000, 120.0));
        runInsideProgram({testFile(QStringLiteral("a.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return framesOf(activeSession()) == 144000; }));
    FileSession* session = activeSession();
    // The dock's tab, as the user chooses it.
    QTabBar* tabs = nullptr;
    int tab = -1;
    for (QTabBar* bar : window().findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == QStringLiteral("Vowel Chart") && bar->isVisible()) {
                tabs = bar;
                tab = i;
            }
    ASSERT_NE(tabs, nullptr) << "the docks share one tabbed area at the first start";
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
    IPAChartView* chart = IPAChartView::instance();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(waitFor([chart]() { return chart->isVisible() && !chart->viewport()->visibleRegion().isEmpty(); }, 3000))
        << "visible " << chart->isVisible() << ", " << chart->width() << " x " << chart->height() << ", tab "
        << tabs->currentIndex() << " of " << tabs->count() << " (" << tab << ")";
    settle(500);
    const QImage before = chart->viewport()->grab().toImage();

    RulerData& rulers = engine().rulerData(session);
    ASSERT_TRUE(rulers.isEmpty());
    rulers.addFreeRuler(700.0f);
    rulers.addFreeRuler(1150.0f);
    engine().notifyToneGeneratorChanged(nullptr, false);
    settle(500);
    const QImage after = chart->viewport()->grab().toImage();
    ASSERT_EQ(before.size(), after.size());

    const QPoint point = chart->mapFromScene(chart->positionForValues(700.0f, 1150.0f));
    ASSERT_TRUE(QRect(QPoint(0, 0), after.size()).contains(point)) << point.x() << "," << point.y();
    // The fR1 line runs down the chart at F1, the fR2 line across it at F2 (a pixel either way
    // for rounding and antialiasing).
    int column = 0;
    int row = 0;
    for (int d = -1; d <= 1; ++d) {
        column = std::max(column, ProgramSecondLookDetail::changedAlong(before, after, true, point.x() + d));
        row = std::max(row, ProgramSecondLookDetail::changedAlong(before, after, false, point.y() + d));
    }
    EXPECT_GT(column, after.height() / 2) << "no fR1 line at x " << point.x();
    EXPECT_GT(row, after.width() / 2) << "no fR2 line at y " << point.y();
    // Away from the lines and the read-out the chart is as it was.
    EXPECT_LT(ProgramSecondLookDetail::changedAlong(before, after, true, point.x() / 2), after.height() / 4);
}

// At the first start's window size, with the waveform, the EGG history and both vibrato curves
// shown, each vibrato scale still carries at least two whole numbers beside its curve, none cut
// by its edge, and names its unit.
TEST_F(ProgramSecondLook, EachVibratoScaleShowsTwoNumbersWithEveryStripOn)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 3.0, 48000, 220.0, 5.5, 50.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return framesOf(activeSession()) == 144000; }));
    Options::BrisantoGraphOptions& options = engine().options();
    options.vibratoDisplay.showRate = true;
    options.vibratoDisplay.showExtent = true;
    const struct
    {
        uint32_t bit;
        const wchar_t* command;
    } strips[] = {{Options::WindowLayout::WaveformBit, L"ID_VIEW_WAVEVIEW"},
                  {Options::WindowLayout::EggHistoryBit, L"ID_VIEW_EGG_HISTORY"},
                  {Options::WindowLayout::VibratoViewBit, L"ID_VIEW_VIBRATO"}};
    for (const auto& strip : strips) {
        if (options.windowLayout.windowVisibility & strip.bit)
            continue;
        QAction* toggle = action(strip.command);
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
        ASSERT_TRUE(waitFor([&]() { return (options.windowLayout.windowVisibility & strip.bit) != 0; }, 3000));
    }
    BrisantoGraphView* view = activeDocument();
    ASSERT_NE(view, nullptr);
    for (const int id : {int(PaneIds::EggHistory), int(PaneIds::WaveView), int(PaneIds::VibratoRate),
                         int(PaneIds::VibratoExtent)})
        ASSERT_TRUE(waitFor([&]() { return view->pane(id) != nullptr && view->layoutTree().item(id).rect.height() > 0; },
                            5000))
            << "pane " << id << " not shown: " << describePanes();
    settle(1000);
    const struct
    {
        int id;
        const char* unit;
    } scales[] = {{int(PaneIds::VibratoRateScale), "Hz"}, {int(PaneIds::VibratoExtentScale), "ct"}};
    for (const auto& shown : scales) {
        SCOPED_TRACE(testing::Message() << "scale " << shown.id);
        auto* scale = dynamic_cast<ScaleWindow*>(view->pane(shown.id));
        ASSERT_NE(scale, nullptr);
        const std::string where = " on a scale " + std::to_string(view->layoutTree().item(shown.id).rect.height())
                                  + " px high; window " + std::to_string(window().width()) + " x "
                                  + std::to_string(window().height()) + "; " + describePanes();
        EXPECT_TRUE(waitFor([scale]() { return scale->painter.wholeLabelsDrawn >= 2; }, 5000))
            << scale->painter.wholeLabelsDrawn << " whole labels" << where;
        EXPECT_EQ(scale->painter.cutLabelsDrawn, 0) << "labels cut by the scale's edge" << where;
        EXPECT_TRUE(scale->painter.drawnTitle.contains(QString::fromLatin1(shown.unit)))
            << "title \"" << scale->painter.drawnTitle.toStdString() << "\"" << where;
    }
}

// A take recorded with the EGG on the right channel fills the EGG history as it grows; when the
// user stops, the history keeps the columns it holds (same span and hop, so nothing is computed
// again) while the frequency views close in on the take.
TEST_F(ProgramSecondLook, TheEggHistoryKeepsItsColumnsWhenARecordingStops)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    Options::BrisantoGraphOptions& options = engine().options();
    if (!(options.windowLayout.windowVisibility & Options::WindowLayout::EggHistoryBit)) {
        QAction* toggle = action(L"ID_VIEW_EGG_HISTORY");
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
    }
    engine().deviceOptions().setInputChannelFormat(ChannelFormat::AudioLeftEggRight);
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    FileSession* session = activeSession();
    ASSERT_NE(session, nullptr);
    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return recording(); }, 10000)) << "no recording started";
    const int rate = session->fileManager()->sampleRate();
    ASSERT_GT(rate, 0);
    ASSERT_TRUE(waitFor([session, rate]() { return framesOf(session) >= 2 * rate; }, 60000))
        << "the recording does not grow: " << framesOf(session) << " frames";
    const FreqViewModelInput* egg = session->eggHistoryModel();
    ASSERT_NE(egg, nullptr) << "the EGG history is shown";
    settle(500);
    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000)) << "the recording did not stop";
    const int hop = egg->hopSize;
    const FrameRange columns = egg->shownColumns;
    const int length = framesOf(session);
    ASSERT_GE(hop * columns.end, length) << "the history reached the take's end while it grew";
    // Meanwhile the frequency views fit the take; the history stays as it was.
    settle(2000);
    EXPECT_EQ(egg->hopSize, hop);
    EXPECT_EQ(egg->shownColumns.start, columns.start);
    EXPECT_EQ(egg->shownColumns.end, columns.end);
}
