// Keys, dialogs and the selection as a new user meets them in the real main window: Save As with
// a bare name, Escape in a dialog and on the document, Space after a toolbar box or a dock's list,
// Ctrl-drag on a time scale, the first right-click after start.
#include "ProgramTest.h"

#include "../core/AppTestSupport.h"

#include "app/core/MainWindow.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/RangedViewBase.h"
#include "views/document/BrisantoGraphView.h"
#include "widgets/CheckableItemList.h"
#include "widgets/SmallButtons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace ProgramKeysDetail {

int framesOf(FileSession* session)
{
    return session && session->fileManager() ? int(session->fileManager()->frameCount()) : -1;
}

// Frames and channels of a sound file as libsndfile reads it; frames -1 when it cannot.
std::pair<long long, int> soundFileShape(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {-1, 0};
    sf_close(file);
    return {info.frames, info.channels};
}

// A stereo 16-bit WAV with a sine on both channels.
bool writeStereoTone(const QString& path, double seconds, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = static_cast<sf_count_t>(std::llround(seconds * rate));
    std::vector<short> samples(size_t(frames) * 2);
    for (sf_count_t i = 0; i < frames; ++i)
        samples[size_t(2 * i)] = samples[size_t(2 * i + 1)] =
            short(std::lround(12000.0 * std::sin(2.0 * M_PI * 220.0 * double(i) / rate)));
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// Pixels that differ between two pictures of the same size.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

} // namespace ProgramKeysDetail


class ProgramKeys : public ProgramTest
{
protected:
    bool playing() const { return engine().currentStateId() == EngineStateId::PlaybackFile; }

    // The two halves of a test on a tone: outside the program it writes seconds of 220 Hz and runs
    // the test inside the program with that file (false: nothing more to do out here); inside, true
    // once the tone is open.
    bool toneOpen(double seconds)
    {
        if (!insideProgram()) {
            const QString file = testFile(QStringLiteral("take.wav"));
            EXPECT_TRUE(writeToneFile(file, seconds, 48000, 220.0));
            if (!::testing::Test::HasFailure())
                runInsideProgram({file});
            return false;
        }
        const int frames = int(std::lround(seconds * 48000));
        EXPECT_TRUE(waitFor([this, frames]() { return ProgramKeysDetail::framesOf(activeSession()) == frames; }))
            << "the tone of " << seconds << " s was not opened";
        return !::testing::Test::HasFailure();
    }

    // The shown QDialog whose title starts with title, or null.
    static QDialog* shownDialog(const QString& title)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && dialog->windowTitle().startsWith(title))
                return dialog;
        }
        return nullptr;
    }

    // Waits until a box that a click just opened takes a release as a choice. The box ignores
    // releases until a timer of a double-click interval, started by the opening press, has fired;
    // under a slow event loop that takes longer than the interval in wall time. A timer of ours,
    // started later and longer, fires after the box's.
    static ::testing::AssertionResult waitUntilTheOpeningClickIsPast()
    {
        QObject waiting;
        bool past = false;
        QTimer::singleShot(QApplication::doubleClickInterval() + 100, Qt::PreciseTimer, &waiting, [&past]() { past = true; });
        if (!waitFor([&past]() { return past; }, 30000))
            return ::testing::AssertionFailure() << "the event loop did not reach the end of the double-click interval in 30 s";
        return ::testing::AssertionSuccess();
    }

    // A shown toolbar box by its tool tip.
    QComboBox* toolbarBox(const QString& tip) const
    {
        for (QToolBar* bar : window().findChildren<QToolBar*>())
            for (QComboBox* box : bar->findChildren<QComboBox*>())
                if (box->toolTip() == tip && box->isVisible())
                    return box;
        return nullptr;
    }

    // What the screen shows in a rectangle of global coordinates, as the window system has it:
    // nothing is drawn for the picture.
    static QImage screenAt(const QRect& global)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // What the screen shows of the drawing window in a rectangle of its coordinates.
    QImage screenOf(const QRect& area) const
    {
        return screenAt(QRect(window().glWindow()->mapToGlobal(area.topLeft()), area.size()));
    }

    // The drawing window's rectangle of a pane, device independent; empty when not shown.
    QRect paneArea(int paneId) const
    {
        BrisantoGraphView* view = activeDocument();
        const GridRect r = view->layoutTree().item(paneId).rect;
        if (!view->pane(paneId) || r.width() < 4 || r.height() < 4)
            return QRect();
        const double ratio = static_cast<QWindow*>(window().glWindow())->devicePixelRatio();
        return QRect(QPoint(int(std::ceil(r.left / ratio)), int(std::ceil(r.top / ratio))),
                     QPoint(int(std::floor(r.right / ratio)) - 1, int(std::floor(r.bottom / ratio)) - 1));
    }

    // Space starts playback within a few seconds; it is stopped again afterwards.
    ::testing::AssertionResult spacePlays()
    {
        pressKey(Qt::Key_Space);
        const bool played = waitFor([this]() { return playing(); }, 5000);
        const char* target =
            QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing";
        engine().stopAll(true);
        if (!waitFor([this]() { return !playing(); }, 5000))
            return ::testing::AssertionFailure() << "playback did not stop";
        if (!played)
            return ::testing::AssertionFailure() << "Space did not play; the keys went to " << target;
        return ::testing::AssertionSuccess();
    }
};

// Save As with a name and no ending writes the file of the type chosen in the dialog, with that
// type's ending, and the document goes on under that name.
TEST_F(ProgramKeys, SaveAsWithABareNameWritesTheChosenTypeWithItsEnding)
{
    if (!toneOpen(2.0))
        return;
    struct Case
    {
        const char* type;
        const char* ending;
        bool lossless;
    };
    const Case cases[] = {{"Flac", ".flac", true}, {"Wav", ".wav", true}, {"Ogg", ".ogg", false}, {"MP3", ".mp3", false}};
    const QString folder = testFile(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        prompts->shown.clear();
        prompts->saveAsPath = QDir(folder).filePath(QStringLiteral("defaultsave"));
        prompts->saveAsType = QString::fromLatin1(c.type);
        pressKey(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        const QString written = prompts->saveAsPath + QLatin1String(c.ending);
        ASSERT_TRUE(waitFor([&]() { return QFileInfo::exists(written); }, 20000)) << written.toStdString();
        ASSERT_TRUE(waitFor([&]() { return QString::fromStdWString(activeSession()->fileManager()->path()) == written; }, 10000))
            << "the document is not known by the written name";
        for (const AppTest::Shown& s : prompts->shown)
            EXPECT_NE(s.kind, QStringLiteral("warning")) << s.text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(prompts->saveAsPath)) << "nothing is written without the ending";
        const auto [frames, channels] = ProgramKeysDetail::soundFileShape(written);
        EXPECT_EQ(channels, 1);
        if (c.lossless)
            EXPECT_EQ(frames, 96000);
        else
            EXPECT_NEAR(double(frames), 96000.0, 4800.0);
    }
}

// Escape in a dialog closes that dialog and leaves the recording's selection as it was; Escape
// on the document then clears the selection.
TEST_F(ProgramKeys, EscapeClosesTheDialogWithTheKeyboardAndKeepsTheSelection)
{
    if (!toneOpen(3.0))
        return;
    FileSession* session = activeSession();
    const QPoint from = pointAtSecond(PaneIds::PrimaryFrequencyView, 0.5);
    const QPoint to = pointAtSecond(PaneIds::PrimaryFrequencyView, 2.0);
    ASSERT_FALSE(from.isNull()) << describePanes();
    clickAt(from);
    clickAt(to, Qt::ShiftModifier);
    const FrameRange selected = session->selection();
    ASSERT_GT(selected.length(), 48000);

    struct Case
    {
        const wchar_t* command;
        const char* title;
    };
    const Case cases[] = {{L"ID_EDIT_SETSELECTION", "Set Selection"},
                          {L"ID_FILE_SAVESCREENSHOT", "Export Screenshot"},
                          {L"ID_FILE_EXPORTDATA", "Export Data"},
                          {L"ID_TOOLS_OPTIONS", "Settings"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* open = action(c.command);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->isEnabled());
        open->trigger();
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitFor([&]() { return (dialog = shownDialog(QString::fromLatin1(c.title))) != nullptr; }, 5000));
        // The user clicks into the dialog: it has the keyboard.
        dialog->activateWindow();
        ASSERT_TRUE(waitFor([dialog]() {
            return QApplication::activeWindow() == dialog && QApplication::focusWidget()
                && QApplication::focusWidget()->window() == dialog;
        }, 3000)) << "the dialog did not get the keyboard";
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&]() { return shownDialog(QString::fromLatin1(c.title)) == nullptr; }, 3000))
            << "the dialog is still open";
        EXPECT_EQ(session->selection(), selected) << "Escape reached the document";
        // Whatever the dialog left open goes, and the document has the keyboard again.
        if (QDialog* left = shownDialog(QString::fromLatin1(c.title)))
            left->close();
        window().activateWindow();
        ASSERT_TRUE(waitFor([this]() { return QApplication::activeWindow() == &window(); }, 3000));
        window().setFocus();
    }
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(session->selection().isEmpty());
}

// After Escape (Reset selection) no view draws the selection any more: each pane along the time
// axis shows, on the screen, what it showed before anything was selected, without a click.
TEST_F(ProgramKeys, AResetSelectionLeavesEveryViewInTheSameUpdate)
{
    if (!toneOpen(4.0))
        return;
    FileSession* session = activeSession();
    ASSERT_FALSE(pointAtSecond(PaneIds::PrimaryFrequencyView, 2.0).isNull()) << describePanes();
    // The cursor away from the strips looked at.
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 3.8));
    settle(1500);

    // A strip across each pane at 2 s, inside the coming selection; a scale takes the place of
    // the view above it.
    struct Case
    {
        int pane;
        int timeOf;  // the pane whose times the strip's place follows
        const char* name;
    };
    const Case cases[] = {{PaneIds::PrimaryFrequencyView, PaneIds::PrimaryFrequencyView, "spectrogram"},
                          {PaneIds::FreqViewTimeScale, PaneIds::PrimaryFrequencyView, "spectrogram's time scale"},
                          {PaneIds::TimeRuler, PaneIds::TimeRuler, "time ruler"},
                          {PaneIds::TimeRulerTimeScale, PaneIds::TimeRuler, "time ruler's scale"},
                          {PaneIds::WaveView, PaneIds::WaveView, "waveform"}};
    struct Strip
    {
        const Case* c;
        QRect area;
        QImage plain;
    };
    std::vector<Strip> strips;
    for (const Case& c : cases) {
        const QRect pane = paneArea(c.pane);
        const QPoint at = pointAtSecond(c.timeOf, 2.0);
        if (pane.isEmpty() || at.isNull())
            continue;
        const QRect area(at.x() - 3, pane.top() + 1, 7, pane.height() - 2);
        strips.push_back({&c, area, screenOf(area)});
    }
    ASSERT_GE(strips.size(), 3u) << describePanes();

    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 1.0));
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 3.0), Qt::ShiftModifier);
    ASSERT_FALSE(session->selection().isEmpty());
    for (const Strip& s : strips)
        EXPECT_TRUE(waitFor([&]() { return ProgramKeysDetail::differingPixels(screenOf(s.area), s.plain) > s.area.height(); }, 3000))
            << "the " << s.c->name << " shows no selection";

    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(session->selection().isEmpty());
    for (const Strip& s : strips) {
        const int allowed = s.area.height() / 8;
        EXPECT_TRUE(waitFor([&]() { return ProgramKeysDetail::differingPixels(screenOf(s.area), s.plain) <= allowed; }, 1000))
            << "the " << s.c->name << " still shows the selection: " << ProgramKeysDetail::differingPixels(screenOf(s.area), s.plain)
            << " pixels differ";
    }
}

// A choice in a toolbar box gives the keyboard back to the document: Space then plays instead of
// opening the box again.
TEST_F(ProgramKeys, SpaceAfterAChoiceInAToolbarBoxPlays)
{
    if (!insideProgram()) {
        ASSERT_TRUE(ProgramKeysDetail::writeStereoTone(testFile(QStringLiteral("duet.wav")), 3.0, 48000));
        runInsideProgram({testFile(QStringLiteral("duet.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramKeysDetail::framesOf(activeSession()) == 144000; }));
    struct Case
    {
        const char* tip;
        int row;  // -1: the row after the current one
    };
    const Case cases[] = {{"Displayed Channel Format", -1}, {"Select Profile", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        QComboBox* box = toolbarBox(QString::fromLatin1(c.tip));
        ASSERT_NE(box, nullptr);
        ASSERT_GT(box->count(), 0);
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(waitFor([box]() { return box->view()->isVisible(); }, 3000)) << "the box does not open";
        ASSERT_TRUE(waitUntilTheOpeningClickIsPast());
        const int row = c.row >= 0 ? c.row : (box->currentIndex() + 1) % box->count();
        QAbstractItemView* list = box->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, box->modelColumn())).center());
        ASSERT_TRUE(waitFor([box]() { return !box->view()->isVisible(); }, 10000))
            << "the box's list is still open 10 s after the click on its row " << row;
        settle(300);
        EXPECT_TRUE(spacePlays());
        EXPECT_FALSE(box->view()->isVisible()) << "Space opened the box again";
    }
}

// The Statistics dock's dropped-down "Select Analysis" list closes on a click into the views and
// on Escape, and the keyboard is the document's again: Space plays and ticks nothing.
TEST_F(ProgramKeys, SpaceAfterTheStatisticsListClosesPlays)
{
    if (!toneOpen(3.0))
        return;
    QTabBar* dockTabs = nullptr;
    int statisticsTab = -1;
    for (QTabBar* bar : window().findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == QStringLiteral("Statistics") && bar->isVisible()) {
                dockTabs = bar;
                statisticsTab = i;
            }
    ASSERT_NE(dockTabs, nullptr);
    QTest::mouseClick(dockTabs, Qt::LeftButton, Qt::NoModifier, dockTabs->tabRect(statisticsTab).center());
    auto* dock = window().findChild<AnalysisViewFrame*>();
    ASSERT_NE(dock, nullptr);
    auto* types = dock->dialog().findChild<CheckableItemList*>(QStringLiteral("m_checkableItemList"));
    ASSERT_NE(types, nullptr);
    if (types->isExpanded())
        QTest::mouseClick(types->collapseButton(), Qt::LeftButton);
    QCheckList* box = types->combo();
    ASSERT_TRUE(waitFor([box]() { return box->isVisible() && !box->visibleRegion().isEmpty(); }, 3000));
    const QPoint outside = pointAtSecond(PaneIds::PrimaryFrequencyView, 1.0);
    ASSERT_FALSE(outside.isNull()) << describePanes();

    const auto ticks = [box]() {
        QString text;
        for (int row = 0; row < box->standardModel()->rowCount(); ++row)
            text += box->standardModel()->item(row)->checkState() == Qt::Checked ? QLatin1Char('x') : QLatin1Char('-');
        return text;
    };
    // The open list holds the pointer, so the window system hands it a click outside it; a click
    // into the drawing window may also reach that window first.
    const char* const ways[] = {"a click outside handed to the list", "a click into the views", "Escape"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(waitFor([box]() { return box->view()->isVisible(); }, 3000)) << "the list does not open";
        ASSERT_TRUE(waitUntilTheOpeningClickIsPast());
        const QString before = ticks();
        if (way == ways[0]) {
            QWidget* popup = box->view()->window();
            QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(window().glWindow()->mapToGlobal(outside)));
        } else if (way == ways[1])
            clickAt(outside);
        else
            pressKey(Qt::Key_Escape);
        EXPECT_TRUE(waitFor([box]() { return !box->view()->isVisible(); }, 3000)) << "the list stays open";
        settle(300);
        EXPECT_TRUE(spacePlays());
        EXPECT_FALSE(box->view()->isVisible()) << "Space opened the list again";
        EXPECT_EQ(ticks(), before) << "Space ticked an entry";
        if (box->view()->isVisible())
            box->hidePopup();
    }
}

// Ctrl-drag on the spectrogram's time scale selects the times dragged over, as the same drag in
// the spectrogram does: the scale starts left of the view by its margin.
TEST_F(ProgramKeys, CtrlDragOnTheSpectrogramTimeScaleSelectsTheTimesDragged)
{
    if (!toneOpen(10.0))
        return;
    FileSession* session = activeSession();
    const QRect scale = paneArea(PaneIds::FreqViewTimeScale);
    const QPoint start = pointAtSecond(PaneIds::PrimaryFrequencyView, 3.4);
    const QPoint end = pointAtSecond(PaneIds::PrimaryFrequencyView, 5.4);
    ASSERT_FALSE(scale.isEmpty() || start.isNull() || end.isNull()) << describePanes();
    auto* view = qobject_cast<RangedViewBase*>(activeDocument()->pane(PaneIds::PrimaryFrequencyView));
    ASSERT_NE(view, nullptr);
    const double ratio = static_cast<QWindow*>(window().glWindow())->devicePixelRatio();
    const double column = std::abs(view->frameAtPixel(ratio) - view->frameAtPixel(0.0));

    dragFromTo(QPoint(start.x(), scale.center().y()), QPoint(end.x(), scale.center().y()), Qt::ControlModifier);
    const FrameRange selected = session->selection();
    EXPECT_NEAR(selected.start, 3.4 * 48000, column + 1) << selected.start / 48000.0 << " s";
    EXPECT_NEAR(selected.end, 5.4 * 48000, column + 1) << selected.end / 48000.0 << " s";
}

// An edit that ends the selection ends it in every view, in the same update, as Escape does; Undo
// brings the range back everywhere. A tone looks the same at every time, so the spectrogram and
// its time scale show, where the removed range was drawn, what they showed before anything was
// selected (not after Crop, which shows another stretch).
TEST_F(ProgramKeys, AnEditThatEndsTheSelectionEndsItInEveryView)
{
    if (!toneOpen(10.0))
        return;
    FileSession* session = activeSession();
    const int whole = 480000;
    const QRect scale = paneArea(PaneIds::FreqViewTimeScale);
    const QPoint start = pointAtSecond(PaneIds::PrimaryFrequencyView, 3.4);
    const QPoint end = pointAtSecond(PaneIds::PrimaryFrequencyView, 5.4);
    ASSERT_FALSE(scale.isEmpty() || start.isNull() || end.isNull()) << describePanes();
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 8.0));
    settle(1500);
    struct Strip
    {
        int pane;
        QRect area;
        QImage plain;
    };
    std::vector<Strip> strips;
    for (const int pane : {PaneIds::PrimaryFrequencyView, PaneIds::FreqViewTimeScale}) {
        const QRect area = paneArea(pane);
        const QPoint at = pointAtSecond(PaneIds::PrimaryFrequencyView, 4.4);
        const QRect strip(at.x() - 3, area.top() + 1, 7, area.height() - 2);
        strips.push_back({pane, strip, screenOf(strip)});
    }

    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case
    {
        const char* name;
        std::vector<Key> keys;
        int framesAfter;       // -1: the length less the removed range
        bool selectedAfter;    // Undo selects the range again
        bool sameTimesShown;   // the frequency views show the same times as before
    };
    const Case cases[] = {
        {"Cut", {{Qt::Key_X, Qt::ControlModifier}}, -1, false, true},
        {"Delete", {{Qt::Key_Delete, Qt::NoModifier}}, -1, false, true},
        {"Redo of a cut",
         {{Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}},
         -1, false, true},
        {"Crop", {{Qt::Key_R, Qt::ControlModifier}}, -2, false, false},
        {"Undo of a cut", {{Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}}, whole, true, false},
    };
    const wchar_t* const editCommands[] = {L"ID_EDIT_CUT", L"ID_EDIT_COPY", L"ID_EDIT_CLEAR", L"ID_EDIT_CROPTOSELECTION"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dragFromTo(QPoint(start.x(), scale.center().y()), QPoint(end.x(), scale.center().y()), Qt::ControlModifier);
        const FrameRange selected = session->selection();
        ASSERT_GT(selected.length(), 90000);
        ASSERT_EQ(session->timeRangeModel().markerPair, selected);
        const int expected = c.framesAfter == -1 ? whole - selected.length()
                             : c.framesAfter == -2 ? selected.length()
                                                   : c.framesAfter;
        for (const Key& k : c.keys) {
            const int before = ProgramKeysDetail::framesOf(session);
            pressKey(k.key, k.modifiers);
            ASSERT_TRUE(waitFor([&]() { return ProgramKeysDetail::framesOf(session) != before; }, 5000))
                << "the key " << int(k.key) << " changed nothing";
        }
        ASSERT_EQ(ProgramKeysDetail::framesOf(session), expected);

        // What the document holds, what the panes draw from, and the commands it enables.
        const FrameRange none;
        const FrameRange held = c.selectedAfter ? selected : none;
        EXPECT_EQ(session->selection(), held);
        EXPECT_EQ(session->timeRangeModel().markerPair, held) << "the time scales and the waveform draw this";
        EXPECT_EQ(session->freqViewModelInput().selection, held) << "the spectrogram draws this";
        for (const wchar_t* command : editCommands)
            EXPECT_TRUE(waitFor([&]() { return action(command)->isEnabled() == c.selectedAfter; }, 500))
                << QString::fromWCharArray(command).toStdString();

        // Set Selection shows the selection's length.
        pressKey(Qt::Key_S);
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitFor([&]() { return (dialog = shownDialog(QStringLiteral("Set Selection"))) != nullptr; }, 5000));
        auto* length = dialog->findChild<QDateTimeEdit*>(QStringLiteral("m_selLengthCtrl"));
        ASSERT_NE(length, nullptr);
        const double seconds = QTime(0, 0).msecsTo(length->time()) / 1000.0;
        EXPECT_NEAR(seconds, c.selectedAfter ? selected.length() / 48000.0 : 0.0, 0.002);
        dialog->close();
        ASSERT_TRUE(waitFor([]() { return shownDialog(QStringLiteral("Set Selection")) == nullptr; }, 3000));
        window().activateWindow();
        ASSERT_TRUE(waitFor([this]() { return QApplication::activeWindow() == &window(); }, 3000));
        window().setFocus();

        if (c.sameTimesShown) {
            for (const Strip& s : strips) {
                const int allowed = s.area.height() / 8;
                EXPECT_TRUE(waitFor([&]() { return ProgramKeysDetail::differingPixels(screenOf(s.area), s.plain) <= allowed; }, 1000))
                    << "pane " << s.pane << " still shows the selection: "
                    << ProgramKeysDetail::differingPixels(screenOf(s.area), s.plain) << " pixels differ";
            }
        }

        // Back to the whole tone, nothing selected, for the next case.
        while (session->commandHistory() && session->commandHistory()->canUndo()) {
            const int before = ProgramKeysDetail::framesOf(session);
            pressKey(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(waitFor([&]() { return ProgramKeysDetail::framesOf(session) != before; }, 5000));
        }
        ASSERT_EQ(ProgramKeysDetail::framesOf(session), whole);
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(session->selection().isEmpty());
        clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 8.0));
        settle(300);
    }
}

// At the join a cut leaves in a tone, the spectrum pane's pitch read-out reads the tone, from the
// first spectrum after the cut on: its pitch frame keeps to one side of the join, as the
// spectrum's frame does, instead of reading the two sides as one sound.
TEST_F(ProgramKeys, ThePitchReadOutAtTheJoinOfACutReadsTheTone)
{
    if (!insideProgram()) {
        const QString file = testFile(QStringLiteral("a440.wav"));
        ASSERT_TRUE(writeToneFile(file, 10.0, 48000, 440.0));
        runInsideProgram({file});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramKeysDetail::framesOf(activeSession()) == 480000; }));
    FileSession* session = activeSession();
    FreqViewModelSpectrum& spectrum = session->spectrumModel();
    const QRect scale = paneArea(PaneIds::FreqViewTimeScale);
    const QPoint start = pointAtSecond(PaneIds::PrimaryFrequencyView, 3.4);
    const QPoint end = pointAtSecond(PaneIds::PrimaryFrequencyView, 5.4);
    ASSERT_FALSE(scale.isEmpty() || start.isNull() || end.isNull()) << describePanes();
    dragFromTo(QPoint(start.x(), scale.center().y()), QPoint(end.x(), scale.center().y()), Qt::ControlModifier);
    const FrameRange selected = session->selection();
    ASSERT_GT(selected.length(), 90000);
    ASSERT_TRUE(waitFor([&]() { return std::abs(spectrum.acquireFrontBuffer()->pitch - 440.0) < 5.0; }, 5000))
        << "before the cut the read-out says " << spectrum.acquireFrontBuffer()->pitch << " Hz";

    pressKey(Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&]() { return ProgramKeysDetail::framesOf(session) == 480000 - selected.length(); }, 5000));
    EXPECT_EQ(session->timeRangeModel().cursorFrame, selected.start) << "the cursor stands at the join";
    // What the read-out shows, from the cut on, for two seconds: the tone.
    std::vector<double> readings;
    waitFor([&]() {
        const double pitch = spectrum.acquireFrontBuffer()->pitch;
        if (readings.empty() || readings.back() != pitch)
            readings.push_back(pitch);
        return false;
    }, 2000);
    for (const double pitch : readings)
        EXPECT_NEAR(pitch, 440.0, 5.0);
}

// The first right-click into the views after start opens the context menu on top: the click also
// activates the window, which the window system reports only once the menu is shown, and the
// window raised on its activation must not cover the menu. The cursor stays where it was.
TEST_F(ProgramKeys, TheFirstRightClickOpensTheContextMenuOnTop)
{
    if (!toneOpen(4.0))
        return;
    FileSession* session = activeSession();
    const QPoint point = pointAtSecond(PaneIds::PrimaryFrequencyView, 1.5);
    ASSERT_FALSE(point.isNull()) << describePanes();
    // As after start without a window manager: another window has the keyboard.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.setGeometry(QRect(window().geometry().bottomRight() - QPoint(120, 80), QSize(100, 60)));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 3000));
    const int cursor = session->cursor();

    clickAt(point, Qt::NoModifier, Qt::RightButton);
    ASSERT_TRUE(waitFor([]() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 3000))
        << "no menu opened";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The window system's activation of the clicked window arrives now, as its focus reaches the
    // application.
    QApplication::setActiveWindow(&window());
    ASSERT_EQ(QApplication::activeWindow(), &window());
    settle(300);
    const QImage drawn = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = screenAt(menu->geometry());
    const int differing = ProgramKeysDetail::differingPixels(shown.scaled(drawn.size()), drawn);
    EXPECT_LT(differing, drawn.width() * drawn.height() / 20)
        << "the menu is hidden: " << differing << " of " << drawn.width() * drawn.height() << " pixels differ";
    EXPECT_EQ(session->cursor(), cursor) << "the right-click moved the cursor";
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([]() { return QApplication::activePopupWidget() == nullptr; }, 2000));
}
