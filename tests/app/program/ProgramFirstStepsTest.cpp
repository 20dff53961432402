// The paths a new user takes in the first minutes, worked through the real main window: naming a
// marker by typing right after adding it, every pane's context menu at the pointer, the finest
// spectrogram resolution, files that do not open (and why), help pages that are not installed,
// and files named on the command line that are not there.
#include "ProgramTest.h"

#include "../core/AppTestSupport.h"

#include "app/core/MainWindow.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/store/database/FileMarker.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "dialogs/markers/EditMarkerDialog.h"
#include "dialogs/settings/AnalyzerInputOptionsDialog.h"
#include "dialogs/settings/OptionsSheet.h"
#include "options/AnalyzerData.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/document/BrisantoGraphView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ProgramFirstStepsDetail {

int framesOf(FileSession* session)
{
    return session && session->fileManager() ? int(session->fileManager()->frameCount()) : -1;
}

// Pixels of a picture that are neither black nor the grey of an empty document area.
int drawnPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb c = image.pixel(x, y);
            const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            if (spread > 30)
                ++count;
        }
    return count;
}

// The warnings the prompter showed whose text contains a piece.
int warningsWith(const std::vector<AppTest::Shown>& shown, const QString& piece)
{
    int n = 0;
    for (const AppTest::Shown& s : shown)
        if (s.kind == QStringLiteral("warning") && s.text.contains(piece))
            ++n;
    return n;
}

std::string describe(const std::vector<AppTest::Shown>& shown)
{
    std::string text;
    for (const AppTest::Shown& s : shown)
        text += (s.kind + QStringLiteral(" ") + s.title + QStringLiteral(": ") + s.text + QStringLiteral("\n")).toStdString();
    return text;
}

} // namespace ProgramFirstStepsDetail

using ProgramFirstStepsDetail::framesOf;

class ProgramFirstSteps : public ProgramTest
{
};

// Ctrl+M adds a marker and hands the keyboard to its text field: what the user types next names
// the marker, and none of the window's key commands runs meanwhile.
TEST_F(ProgramFirstSteps, CtrlMThenTypingNamesTheNewMarkerAndRunsNoCommand)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 4.0, 44100, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return framesOf(activeSession()) == 176400; }));
    FileSession* session = activeSession();
    const QPoint at = pointAtSecond(PaneIds::PrimaryFrequencyView, 1.5);
    ASSERT_FALSE(at.isNull()) << describePanes();
    clickAt(at);
    const std::size_t before = session->fileMarkers().markers.size();

    // Every command the window offers, counted when it runs.
    int commands = 0;
    QStringList ran;
    for (QAction* action : window().findChildren<QAction*>())
        QObject::connect(action, &QAction::triggered, &window(), [&commands, &ran, action]() {
            ++commands;
            ran << action->objectName() + QLatin1Char(' ') + action->text();
        });
    pressKey(Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&]() { return session->fileMarkers().markers.size() == before + 1; }, 3000));
    ASSERT_EQ(commands, 1) << ran.join(QLatin1Char(',')).toStdString();
    commands = 0;
    ran.clear();
    auto* editor = window().findChild<EditMarkerDialog*>();
    ASSERT_NE(editor, nullptr);
    auto* field = editor->findChild<QTextEdit*>();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitFor([field]() { return QApplication::focusWidget() == field; }, 2000))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    const FrameRange selection = session->selection();
    const int documents = engine().fileSessionCount();
    // Typed as the window system delivers keys: to the widget with the focus.
    for (const QChar c : QStringLiteral("Vibrato test")) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, QString(c));
    }
    settle(100);
    EXPECT_EQ(commands, 0) << ran.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(session->selection(), selection);
    EXPECT_EQ(engine().fileSessionCount(), documents);
    EXPECT_EQ(framesOf(session), 176400) << "nothing recorded into the document";
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Vibrato test"));

    // Escape leaves the field and keeps the text as the marker's description.
    pressKey(Qt::Key_Escape);
    const FileMarkerData& markers = session->fileMarkers();
    const FileMarker* marker = markers.findMarker(markers.currentId);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->text, std::wstring(L"Vibrato test"));
    EXPECT_EQ(commands, 0) << ran.join(QLatin1Char(',')).toStdString();
}

// A right click in every pane opens its context menu where the pointer is.
TEST_F(ProgramFirstSteps, EveryPanesContextMenuOpensAtThePointer)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 4.0, 44100, 220.0, 5.5, 50.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return framesOf(activeSession()) == 176400; }));
    BrisantoGraphView* view = activeDocument();
    ASSERT_NE(view, nullptr);
    QWindow* drawing = window().glWindow();
    const double ratio = drawing->devicePixelRatio();
    const int panes[] = {PaneIds::PrimaryFrequencyView, PaneIds::SecondaryFrequencyView, PaneIds::Keyboard0,
                         PaneIds::Ambitus0,             PaneIds::Keyboard1,              PaneIds::Ambitus1,
                         PaneIds::WaveView,             PaneIds::TimeRuler,              PaneIds::EggHistory,
                         PaneIds::VibratoRate,          PaneIds::VibratoExtent,          PaneIds::ShortTermEgg};
    int tried = 0;
    bool piano = false;
    for (const int id : panes) {
        const GridRect rect = view->layoutTree().item(id).rect;
        if (!view->pane(id) || rect.width() < 4 || rect.height() < 4)
            continue;
        SCOPED_TRACE(testing::Message() << "pane " << id);
        ++tried;
        piano = piano || id == PaneIds::Keyboard0 || id == PaneIds::Keyboard1;
        // A point off the centre, so that a menu shifted by the pane's place would show it.
        const QPoint point(int(std::lround((rect.left + rect.width() * 0.4) / ratio)),
                           int(std::lround((rect.top + rect.height() * 0.6) / ratio)));
        clickAt(point, Qt::NoModifier, Qt::RightButton);
        ASSERT_TRUE(waitFor([]() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 3000))
            << describePanes();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QPoint pointer = drawing->mapToGlobal(point);
        const QRect shown = menu->geometry();
        // The menu's corner is at the pointer, or it opens upwards or leftwards from it where
        // the screen ends.
        const int dx = std::min(std::abs(shown.left() - pointer.x()), std::abs(shown.right() + 1 - pointer.x()));
        const int dy = std::min(std::abs(shown.top() - pointer.y()), std::abs(shown.bottom() + 1 - pointer.y()));
        EXPECT_LE(dx, 3) << "menu at " << shown.x() << "," << shown.y() << ", pointer at " << pointer.x() << ","
                         << pointer.y();
        EXPECT_LE(dy, 3) << "menu at " << shown.x() << "," << shown.y() << ", pointer at " << pointer.x() << ","
                         << pointer.y();
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([]() { return QApplication::activePopupWidget() == nullptr; }, 2000));
    }
    EXPECT_GE(tried, 4) << describePanes();
    EXPECT_TRUE(piano) << describePanes();
}

// The finest resolution the Analyzer Settings offer, with the window as long as the transform,
// draws the spectrogram and keeps the program running.
TEST_F(ProgramFirstSteps, TheFinestSpectrogramResolutionDrawsTheSpectrogram)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 6.0, 44100, 440.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return framesOf(activeSession()) == 264600; }));
    BrisantoGraphView* view = activeDocument();
    ASSERT_NE(view, nullptr);
    const GridRect r = view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect;
    const QRect area(r.left + 2, r.top + 2, r.width() - 4, r.height() - 4);
    settle(2000);
    const QImage before = grabDocuments().copy(area);
    // "Analyzer Settings" of the toolbar's settings menu.
    QAction* settings = action(L"ID_OPTIONS_ANALYZER");
    ASSERT_TRUE(settings && settings->isEnabled());
    settings->trigger();
    OptionsSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor([&]() { return (sheet = window().optionsSheet()) && sheet->isVisible(); }, 5000));
    auto* page = sheet->page<AnalyzerInputOptionsDialog>();
    ASSERT_NE(page, nullptr);
    auto* sizes = page->findChild<QComboBox*>(QStringLiteral("m_frequencyResolution"));
    auto* type = page->findChild<QComboBox*>(QStringLiteral("m_timeResolutionType"));
    ASSERT_NE(sizes, nullptr);
    ASSERT_NE(type, nullptr);
    type->setCurrentIndex(type->findData(2));
    ASSERT_EQ(type->currentData().toInt(), 2) << "Maximum Frequency Resolution";
    // The finest entry is the last one (0.05 Hz at 48 kHz, 1048576 points).
    sizes->setCurrentIndex(sizes->count() - 1);
    sheet->close();
    FileSession* session = activeSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([session]() {
        const Options::AnalyzerData& a = session->options().analyzerData;
        return a.numPointsPerTransform == Options::AnalyzerData::MaxTransformSize &&
               a.windowSizeType == Options::WindowSizeCalculator::MaximumFrequencyResolution;
    }, 3000));

    // The columns take long at this length: the new picture (the tone smeared over the long
    // window) fills in while the program goes on.
    const bool drawn = waitFor([&]() {
        window().glWindow()->requestUpdate();
        const QImage now = grabDocuments();
        return now.copy(area) != before && ProgramFirstStepsDetail::drawnPixels(now, area) > 200;
    }, 240000);
    EXPECT_TRUE(drawn) << ProgramFirstStepsDetail::drawnPixels(grabDocuments(), area) << " coloured pixels";
    EXPECT_EQ(activeSession(), session);
}

// A file that does not open says why: not a sound file, empty, not readable; a WAV cut short opens
// its part and says how much of it there is.
TEST_F(ProgramFirstSteps, FilesThatDoNotOpenSayWhy)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    {
        QFile text(testFile(QStringLiteral("notes.wav")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("These are my notes, not a recording.\n");
        QFile empty(testFile(QStringLiteral("empty.wav")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // Two seconds announced, 0.5 s there.
    ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("cut.wav")), 2.0, 44100, 220.0));
    ASSERT_TRUE(QFile::resize(testFile(QStringLiteral("cut.wav")), 44 + 2 * 22050));
    struct Case
    {
        QString file;
        QString reason;
    };
    std::vector<Case> cases = {
        {QStringLiteral("notes.wav"), QStringLiteral("not a sound file")},
        {QStringLiteral("empty.wav"), QStringLiteral("empty")},
    };
    // Root reads every file: the case needs an ordinary user.
    if (::geteuid() != 0) {
        QFile locked(testFile(QStringLiteral("locked.wav")));
        ASSERT_TRUE(writeToneFile(locked.fileName(), 1.0, 44100, 220.0));
        ASSERT_TRUE(locked.setPermissions(QFileDevice::WriteOwner));
        cases.push_back({QStringLiteral("locked.wav"), QStringLiteral("Permission denied")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompts->shown.clear();
        prompts->filesToOpen = {testFile(c.file)};
        const int documents = engine().fileSessionCount();
        ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Open Local File")));
        ASSERT_TRUE(waitFor([&]() { return !prompts->shown.empty(); }, 10000));
        EXPECT_EQ(ProgramFirstStepsDetail::warningsWith(prompts->shown, testFile(c.file)), 1)
            << ProgramFirstStepsDetail::describe(prompts->shown);
        EXPECT_EQ(ProgramFirstStepsDetail::warningsWith(prompts->shown, c.reason), 1)
            << ProgramFirstStepsDetail::describe(prompts->shown);
        // No document for the file (the empty start document may give way to it).
        EXPECT_LE(engine().fileSessionCount(), documents);
    }

    prompts->shown.clear();
    prompts->filesToOpen = {testFile(QStringLiteral("cut.wav"))};
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Open Local File")));
    ASSERT_TRUE(waitFor([this]() { return framesOf(activeSession()) == 22050; }, 10000)) << framesOf(activeSession());
    ASSERT_TRUE(waitFor([&]() { return !prompts->shown.empty(); }, 5000));
    EXPECT_EQ(ProgramFirstStepsDetail::warningsWith(prompts->shown, QStringLiteral("ends early")), 1)
        << ProgramFirstStepsDetail::describe(prompts->shown);
    EXPECT_EQ(ProgramFirstStepsDetail::warningsWith(prompts->shown, QStringLiteral("2.0 s (88200 frames)")), 1)
        << ProgramFirstStepsDetail::describe(prompts->shown);
    EXPECT_EQ(ProgramFirstStepsDetail::warningsWith(prompts->shown, QStringLiteral("0.5 s (22050 frames)")), 1)
        << ProgramFirstStepsDetail::describe(prompts->shown);
}

// Help Topics and the Quickstart tutorial tell the user when the help pages are not installed.
TEST_F(ProgramFirstSteps, HelpPagesThatAreNotInstalledAreReported)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    for (const QString& entry : {QStringLiteral("Help Topics"), QStringLiteral("Show Quickstart Tutorial")}) {
        SCOPED_TRACE(entry.toStdString());
        prompts->shown.clear();
        ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Help"), entry));
        EXPECT_TRUE(waitFor([&]() { return !prompts->shown.empty(); }, 3000));
        EXPECT_EQ(ProgramFirstStepsDetail::warningsWith(prompts->shown, QStringLiteral("not installed")), 1)
            << ProgramFirstStepsDetail::describe(prompts->shown);
    }
}

// A file named on the command line that is not there is named to the user, and the other files
// open.
TEST_F(ProgramFirstSteps, AMissingFileOnTheCommandLineIsNamed)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("here.wav")), 1.0, 44100, 220.0));
        const QString gone = testFile(QStringLiteral("gone.wav"));
        QProcess& program = startInsideProgram({gone, testFile(QStringLiteral("here.wav"))}, {});
        ASSERT_TRUE(insideRunPassed(program, 600000));
        EXPECT_TRUE(lastProgramOutput().contains(QStringLiteral("could not be found:\n") + gone))
            << lastProgramOutput().toStdString();
        EXPECT_TRUE(programLog().contains(QStringLiteral("not found: ") + gone));
        return;
    }
    EXPECT_TRUE(waitFor([this]() { return framesOf(activeSession()) == 44100; }));
}
