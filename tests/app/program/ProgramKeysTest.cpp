// Keys, dialogs and the selection as a new user meets them in the real main window: Save As with
// a bare name, Escape in a dialog and on the document, Space after a toolbar box or the
// Statistics list, a Ctrl-drag on the spectrogram's time scale.
#include "ProgramTest.h"

#include "../core/AppTestSupport.h"

#include "app/core/MainWindow.h"
#include "app/window/ToolbarControls.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/TimeScaleBase.h"
#include "views/document/BrisantoGraphView.h"
#include "widgets/CheckableItemList.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SmallButtons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <sndfile.h>

#include <cmath>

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
    bool playing() const { return engine().implementation()->currentStateIndex() == 2; }

    // The window's QDialog (other than the main window) that is visible with the given object
    // name or title, or null.
    QDialog* shownDialog(const QString& title) const
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && dialog->windowTitle().startsWith(title))
                return dialog;
        }
        return nullptr;
    }

    // A toolbar box by its tool tip.
    QComboBox* toolbarBox(const QString& tip) const
    {
        for (QToolBar* bar : window().findChildren<QToolBar*>())
            for (QComboBox* box : bar->findChildren<QComboBox*>())
                if (box->toolTip() == tip && box->isVisible())
                    return box;
        return nullptr;
    }

    // What the screen shows of the drawing window in a rectangle of its device-independent
    // coordinates, as the window system has it (nothing is drawn for the picture).
    QImage screenOf(const QRect& area) const
    {
        QWindow* drawing = window().glWindow();
        const QPoint origin = drawing->mapToGlobal(area.topLeft());
        return drawing->screen()->grabWindow(0, origin.x(), origin.y(), area.width(), area.height()).toImage();
    }

    // The drawing window's rectangle of a pane, device independent.
    QRect paneArea(int paneId) const
    {
        BrisantoGraphView* view = activeDocument();
        const GridRect r = view->layoutTree().item(paneId).rect;
        const double ratio = static_cast<QWindow*>(window().glWindow())->devicePixelRatio();
        return QRect(QPoint(int(std::ceil(r.left / ratio)), int(std::ceil(r.top / ratio))),
                     QPoint(int(std::floor(r.right / ratio)), int(std::floor(r.bottom / ratio))));
    }
};

// Save As with a name and no ending writes the file of the type chosen in the dialog, with that
// type's ending; a save that fails says why.
TEST_F(ProgramKeys, SaveAsWithABareNameWritesTheChosenTypeWithItsEnding)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 2.0, 48000, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramKeysDetail::framesOf(activeSession()) == 96000; }));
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
        for (const AppTest::Shown& s : prompts->shown)
            EXPECT_NE(s.kind, QStringLiteral("warning")) << s.text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(prompts->saveAsPath)) << "nothing is written without the ending";
        const auto [frames, channels] = ProgramKeysDetail::soundFileShape(written);
        EXPECT_EQ(channels, 1);
        if (c.lossless)
            EXPECT_EQ(frames, 96000);
        else
            EXPECT_NEAR(double(frames), 96000.0, 4800.0);
        EXPECT_EQ(QString::fromStdWString(activeSession()->fileManager()->path()), written);
    }

    // A folder nobody may write into: the message says why, as the log does.
    prompts->shown.clear();
    prompts->saveAsPath = QStringLiteral("/proc/defaultsave");
    prompts->saveAsType = QStringLiteral("Flac");
    pressKey(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    const auto warning = [this]() {
        for (const AppTest::Shown& s : prompts->shown)
            if (s.kind == QStringLiteral("warning"))
                return s.text;
        return QString();
    };
    ASSERT_TRUE(waitFor([&]() { return !warning().isEmpty(); }, 20000));
    const QStringList lines = warning().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("There was an error saving the file: /proc/defaultsave.flac"));
    ASSERT_GE(lines.size(), 2) << warning().toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("/proc"))) << warning().toStdString();
}

// Escape in a dialog closes that dialog and leaves the recording's selection as it was; Escape
// on the document then clears the selection.
TEST_F(ProgramKeys, EscapeClosesTheDialogWithTheKeyboardAndKeepsTheSelection)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 3.0, 48000, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramKeysDetail::framesOf(activeSession()) == 144000; }));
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
        dialog->activateWindow();
        ASSERT_TRUE(waitFor([dialog]() { return QApplication::activeWindow() == dialog; }, 3000));
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&]() { return shownDialog(QString::fromLatin1(c.title)) == nullptr; }, 3000))
            << "the dialog is still open";
        EXPECT_EQ(session->selection(), selected) << "Escape reached the document";
        // The document has the keyboard again.
        window().activateWindow();
        window().setFocus();
        settle(100);
    }
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(session->selection().isEmpty());
}

// After Escape (Reset selection) no view draws the selection any more: the spectrogram and its
// time scale show what they showed before anything was selected, without a click.
TEST_F(ProgramKeys, AResetSelectionLeavesEveryViewInTheSameUpdate)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 4.0, 48000, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramKeysDetail::framesOf(activeSession()) == 192000; }));
    FileSession* session = activeSession();
    const QPoint inside = pointAtSecond(PaneIds::PrimaryFrequencyView, 2.0);
    ASSERT_FALSE(inside.isNull()) << describePanes();
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 3.8));
    settle(1500);
    // Strips across the spectrogram and its time scale at a time inside the coming selection.
    const QRect spectrogram = paneArea(PaneIds::PrimaryFrequencyView);
    const QRect scale = paneArea(PaneIds::FreqViewTimeScale);
    ASSERT_FALSE(scale.isEmpty()) << describePanes();
    const QRect spectrogramStrip(inside.x() - 3, spectrogram.top() + 2, 7, spectrogram.height() - 4);
    const QRect scaleStrip(inside.x() - 3, scale.top() + 1, 7, scale.height() - 2);
    const QImage plainView = screenOf(spectrogramStrip);
    const QImage plainScale = screenOf(scaleStrip);

    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 1.0));
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 3.0), Qt::ShiftModifier);
    ASSERT_FALSE(session->selection().isEmpty());
    EXPECT_TRUE(waitFor([&]() { return ProgramKeysDetail::differingPixels(screenOf(spectrogramStrip), plainView) > 20; }, 3000))
        << "the selection is not shaded";
    EXPECT_TRUE(waitFor([&]() { return ProgramKeysDetail::differingPixels(screenOf(scaleStrip), plainScale) > 20; }, 3000))
        << "the time scale shows no selection";

    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(session->selection().isEmpty());
    EXPECT_TRUE(waitFor([&]() { return ProgramKeysDetail::differingPixels(screenOf(spectrogramStrip), plainView) < 8; }, 1000))
        << ProgramKeysDetail::differingPixels(screenOf(spectrogramStrip), plainView) << " pixels still differ";
    EXPECT_TRUE(waitFor([&]() { return ProgramKeysDetail::differingPixels(screenOf(scaleStrip), plainScale) < 4; }, 1000))
        << ProgramKeysDetail::differingPixels(screenOf(scaleStrip), plainScale) << " pixels still differ";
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
        const int row = c.row >= 0 ? c.row : (box->currentIndex() + 1) % box->count();
        QAbstractItemView* list = box->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, box->modelColumn())).center());
        ASSERT_TRUE(waitFor([box]() { return !box->view()->isVisible(); }, 3000));
        settle(300);
        pressKey(Qt::Key_Space);
        EXPECT_TRUE(waitFor([this]() { return playing(); }, 5000)) << "Space did not play";
        EXPECT_FALSE(box->view()->isVisible()) << "Space opened the box again";
        pressKey(Qt::Key_Space);
        EXPECT_TRUE(waitFor([this]() { return !playing(); }, 5000));
    }
}

// The Statistics dock's "Select Analysis" list, dropped down, closes on Escape and on a click
// outside it, and Space afterwards plays rather than ticking an analysis.
TEST_F(ProgramKeys, TheDroppedDownAnalysisListClosesOnEscapeAndOnAClickOutside)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 3.0, 48000, 220.0, 5.5, 50.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramKeysDetail::framesOf(activeSession()) == 144000; }));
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
    QCheckList* combo = types->combo();
    ASSERT_TRUE(waitFor([combo]() { return combo->isVisible(); }, 3000));
    auto checkedCount = [combo]() {
        int n = 0;
        for (int row = 0; row < combo->standardModel()->rowCount(); ++row)
            n += combo->standardModel()->item(row)->checkState() == Qt::Checked ? 1 : 0;
        return n;
    };

    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "click outside");
        QTest::mouseClick(combo, Qt::LeftButton);
        ASSERT_TRUE(waitFor([combo]() { return combo->view()->isVisible(); }, 3000)) << "the list does not drop down";
        const int ticked = checkedCount();
        if (byEscape) {
            pressKey(Qt::Key_Escape);
        } else {
            QWindow* drawing = window().glWindow();
            const QPoint outside = pointAtSecond(PaneIds::PrimaryFrequencyView, 1.5);
            QTest::mouseClick(drawing, Qt::LeftButton, Qt::NoModifier, outside);
        }
        EXPECT_TRUE(waitFor([combo]() { return !combo->view()->isVisible(); }, 3000)) << "the list stays open";
        EXPECT_EQ(checkedCount(), ticked);
        settle(200);
        pressKey(Qt::Key_Space);
        EXPECT_TRUE(waitFor([this]() { return playing(); }, 5000)) << "Space did not play";
        EXPECT_EQ(checkedCount(), ticked) << "Space ticked an analysis";
        pressKey(Qt::Key_Space);
        EXPECT_TRUE(waitFor([this]() { return !playing(); }, 5000));
    }
}

// Ctrl-drag and Shift-drag on the spectrogram's time scale select the times dragged over, as the
// same drag in the spectrogram does.
TEST_F(ProgramKeys, ADragWithCtrlOnTheSpectrogramsTimeScaleSelectsTheDraggedTimes)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 8.0, 48000, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramKeysDetail::framesOf(activeSession()) == 384000; }));
    FileSession* session = activeSession();
    const QRect scale = paneArea(PaneIds::FreqViewTimeScale);
    ASSERT_FALSE(scale.isEmpty()) << describePanes();
    // The scale's labels stand under the spectrogram's times.
    const int y = scale.center().y();
    const QPoint from(pointAtSecond(PaneIds::PrimaryFrequencyView, 3.4).x(), y);
    const QPoint to(pointAtSecond(PaneIds::PrimaryFrequencyView, 5.4).x(), y);
    ASSERT_GT(to.x(), from.x()) << describePanes();
    const int column = std::max(1, int(std::lround(2.0 * 48000 / (to.x() - from.x()))));

    dragFromTo(from, to, Qt::ControlModifier);
    FrameRange selected = session->selection();
    EXPECT_NEAR(selected.start, 3.4 * 48000, 2 * column) << selected.start / 48000.0 << " s";
    EXPECT_NEAR(selected.end, 5.4 * 48000, 2 * column) << selected.end / 48000.0 << " s";

    // Shift: from the cursor to the pointer.
    pressKey(Qt::Key_Escape);
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 1.0));
    dragFromTo(from, to, Qt::ShiftModifier);
    selected = session->selection();
    EXPECT_NEAR(selected.start, 1.0 * 48000, 2 * column) << selected.start / 48000.0 << " s";
    EXPECT_NEAR(selected.end, 5.4 * 48000, 2 * column) << selected.end / 48000.0 << " s";
}
