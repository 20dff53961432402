// The program's user paths, each worked through the real main window as a user works it: recording
// with the button, the key and the menu; a recording that comes back after the program was
// killed; selecting and editing; the document in front following the active one; the statistics
// dock; inserting silence and converting; the commands whose windows do not exist yet; and the
// smaller paths of opening files, the recent files, the tab's menu and the dialogs' texts.
#include "ProgramTest.h"
#include "common/XDisplayChild.h"

#include "../core/AppTestSupport.h"
#include "../core/ProgramHome.h"

#include "app/core/MainWindow.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/store/database/TimeRulerMarker.h"
#include "dialogs/files/CombineMonoToStereoDialog.h"
#include "dialogs/files/FileFormatDialog.h"
#include "dialogs/files/InsertSilenceDialog.h"
#include "dialogs/markers/MarkerView.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "net/ui/NewVersionDialog.h"
#include "options/CommandIds.h"
#include "render/MdiParentWidget.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "views/RangedViewBase.h"
#include "views/document/BrisantoGraphView.h"
#include "app/window/ToolbarControls.h"
#include "engine/store/audio/AudioFormat.h"
#include "widgets/CheckableItemList.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SearchBoxEdit.h"
#include "widgets/SmallButtons.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QListWidget>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <sndfile.h>

#include <csignal>

namespace ProgramPathsDetail {

sf_count_t framesOf(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

// Whether a capture port of the dummy server is connected to a client (the program's recorder).
bool captureConnected()
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-c")});
    if (!lsp.waitForFinished(10000))
        return false;
    const QStringList lines = QString::fromUtf8(lsp.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("system:capture_")) && lines[i + 1].startsWith(QLatin1Char(' ')))
            return true;
    return false;
}

int frames(FileSession* session)
{
    return session && session->fileManager() ? int(session->fileManager()->frameCount()) : -1;
}

} // namespace ProgramPathsDetail

using ProgramPathsDetail::frames;

class ProgramPaths : public ProgramTest
{
protected:
    // Chooses the Statistics dock's tab and turns the read-outs on as a user does, each on its
    // page with its box (read-out name, box); the dock's output.
    QTextEdit* openStatistics(const std::vector<std::pair<QString, QString>>& readouts)
    {
        QTextEdit* result = nullptr;
        QTabBar* dockTabs = nullptr;
        int statisticsTab = -1;
        for (QTabBar* bar : window().findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i) == QStringLiteral("Statistics") && bar->isVisible()) {
                    dockTabs = bar;
                    statisticsTab = i;
                }
        EXPECT_NE(dockTabs, nullptr) << "the docks share one tabbed area at the first start";
        if (!dockTabs)
            return result;
        QTest::mouseClick(dockTabs, Qt::LeftButton, Qt::NoModifier, dockTabs->tabRect(statisticsTab).center());
        auto* dock = window().findChild<AnalysisViewFrame*>();
        EXPECT_NE(dock, nullptr);
        if (!dock)
            return result;
        AnalysisViewDialog& panel = dock->dialog();
        EXPECT_TRUE(waitFor([&panel]() { return panel.isVisible() && !panel.visibleRegion().isEmpty(); }, 3000));
        auto* types = panel.findChild<CheckableItemList*>(QStringLiteral("m_checkableItemList"));
        EXPECT_NE(types, nullptr);
        if (!types)
            return result;
        if (!types->isExpanded())
            QTest::mouseClick(types->expandButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([types]() { return types->list()->isVisible(); }, 2000));
        for (const auto& [name, box] : readouts) {
            QListWidget* list = types->list();
            const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << name.toStdString();
            if (found.size() != 1)
                continue;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found[0]).center());
            auto* enable = panel.findChild<QCheckBox*>(box);
            EXPECT_NE(enable, nullptr) << box.toStdString();
            if (!enable)
                continue;
            EXPECT_TRUE(waitFor([enable]() { return enable->isVisible(); }, 2000)) << box.toStdString();
            if (!enable->isChecked())
                QTest::mouseClick(enable, Qt::LeftButton, Qt::NoModifier, QPoint(8, enable->height() / 2));
            EXPECT_TRUE(enable->isChecked()) << box.toStdString();
        }
        result = panel.findChild<QTextEdit*>(QStringLiteral("m_analysisOutput"));
        EXPECT_NE(result, nullptr);
        return result;
    }

    // The last frame the time ruler shows (it shows the whole recording).
    double timeRulerEnd() const
    {
        BrisantoGraphView* view = activeDocument();
        auto* ruler = view ? qobject_cast<RangedViewBase*>(view->pane(PaneIds::TimeRuler)) : nullptr;
        const WaveViewModelOutput* overview = ruler && ruler->session ? ruler->session->timeRulerWaveModel() : nullptr;
        return overview ? overview->visible.end * overview->framesPerColumn : -1.0;
    }


    // Records for about a second and a half with start and stop, which act as the user does;
    // checks what the user sees and gets.
    void recordWith(const std::function<void()>& start, const std::function<void()>& stop, const char* how)
    {
        SCOPED_TRACE(how);
        QAction* record = action(L"ID_TOOLS_STARTANALYZER");
        start();
        ASSERT_TRUE(waitFor([this]() { return recording(); }, 10000)) << "no recording started";
        FileSession* session = activeSession();
        ASSERT_NE(session, nullptr);
        EXPECT_TRUE(waitFor([record]() { return record->isChecked(); }, 2000)) << "the record button shows no recording";
        EXPECT_TRUE(waitFor(&ProgramPathsDetail::captureConnected, 10000)) << "no capture connection";
        // The frames grow as the dummy server's clock runs.
        ASSERT_TRUE(waitFor([session]() { return frames(session) >= 72000; }, 60000))
            << "the recording does not grow: " << frames(session) << " frames";
        const int seen = frames(session);
        stop();
        ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000)) << "the recording did not stop";
        EXPECT_FALSE(record->isChecked());
        // The document holds what was recorded until the stop, and not much more.
        EXPECT_GE(frames(session), seen);
        EXPECT_LT(frames(session), seen + 48000);
        EXPECT_EQ(activeSession(), session);
    }
};

TEST_F(ProgramPaths, TheRecordButtonCtrlSpaceAndToolsRecordRecordIntoTheActiveDocumentAndStopAgain)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    FileSession* fresh = activeSession();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(frames(fresh), 0);

    recordWith([this]() { ASSERT_TRUE(clickToolButton(L"ID_TOOLS_STARTANALYZER")); },
               [this]() { ASSERT_TRUE(clickToolButton(L"ID_TOOLS_STARTANALYZER")); }, "record button");
    EXPECT_EQ(activeSession(), fresh) << "the button records into the new document";

    // A document that holds sound is not recorded over: the key records into a new one.
    recordWith([this]() { pressKey(Qt::Key_Space, Qt::ControlModifier); },
               [this]() { pressKey(Qt::Key_Space, Qt::ControlModifier); }, "Ctrl+Space");
    EXPECT_NE(activeSession(), fresh);
    recordWith([this]() { ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Tools"), QStringLiteral("Record"))); },
               [this]() { ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Tools"), QStringLiteral("Record"))); },
               "Tools > Record");
    EXPECT_GT(frames(fresh), 0);
}

namespace ProgramPathsDetail {

// The longest sound file among the temporary recording files under folder (path and frames).
std::pair<QString, sf_count_t> longestRecording(const QString& folder)
{
    std::pair<QString, sf_count_t> longest{QString(), -1};
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QStringLiteral("/kelmar-qmwp-Temp/")))
            continue;
        const sf_count_t n = framesOf(path);
        if (n > longest.second)
            longest = {path, n};
    }
    return longest;
}

// Pixels of the upper colours of the colour map (much red, little blue) in one column: a tone
// shows a few of them, silence none.
int warmPixelsInColumn(const QImage& image, int x, int top = 0, int bottom = -1)
{
    int count = 0;
    const int end = bottom < 0 ? image.height() : std::min(bottom, image.height());
    for (int y = std::max(top, 0); y < end; ++y) {
        const QRgb c = image.pixel(std::clamp(x, 0, image.width() - 1), y);
        if (qRed(c) >= 150 && qBlue(c) <= 120 && qGreen(c) <= 120)
            ++count;
    }
    return count;
}

// Pixels that are neither the grey of an empty document area nor black: something is drawn.
int drawnPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = row[x];
            const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            if (spread > 40)
                ++count;
        }
    }
    return count;
}

} // namespace ProgramPathsDetail

// Killed while it records, the program shows that recording again at the next start: one tab, in
// front, with a Window menu entry and drawn panes, holding every frame that was on disk.
TEST_F(ProgramPaths, ARecordingKilledWithSigkillComesBackAsTheOneDocumentInFront)
{
    if (!insideProgram()) {
        ASSERT_TRUE(ProgramHome::moveInstanceIds(homeDir()));
        QProcess& recorder = startInsideProgram({}, {{QStringLiteral("phase"), QStringLiteral("record")}});
        ASSERT_TRUE(recorder.waitForStarted(30000));
        std::pair<QString, sf_count_t> seen{QString(), -1};
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 240000 && recorder.state() == QProcess::Running) {
            seen = ProgramPathsDetail::longestRecording(homeDir().path());
            if (seen.second >= 2 * ProgramHome::JackRate)
                break;
            recorder.waitForFinished(200);
        }
        ASSERT_EQ(recorder.state(), QProcess::Running) << recorder.readAll().toStdString() << programLog().toStdString();
        ASSERT_GE(seen.second, 2 * ProgramHome::JackRate) << "two seconds were not recorded:\n" << programLog().toStdString();
        ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
        ASSERT_TRUE(recorder.waitForFinished(30000));
        const sf_count_t onDisk = ProgramHome::wholeFramesOnDisk(seen.first);
        ASSERT_GE(onDisk, seen.second);
        runInsideProgram({}, {{QStringLiteral("phase"), QStringLiteral("restore")},
                              {QStringLiteral("frames"), QString::number(onDisk)}});
        return;
    }
    if (value(QStringLiteral("phase")) == QStringLiteral("record")) {
        ASSERT_TRUE(clickToolButton(L"ID_TOOLS_STARTANALYZER"));
        ASSERT_TRUE(waitFor([this]() { return recording(); }, 20000));
        // Recording goes on until the test outside kills the program.
        settle(600000);
        FAIL() << "the program was not killed";
    }

    // The recording is back as the one document, in front and active.
    ASSERT_TRUE(waitFor([this]() { return engine().fileSessionCount() == 1 && activeSession(); }));
    FileSession* restored = activeSession();
    EXPECT_EQ(frames(restored), value(QStringLiteral("frames")).toInt()) << "every frame on disk is back";
    MyTabBar& tabs = window().documentContainer()->firstBar;
    ASSERT_TRUE(waitFor([&tabs]() { return tabs.count() == 1; }, 5000)) << tabs.count() << " tabs";
    EXPECT_TRUE(tabs.isVisible());
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(tabs.tabData(0).toInt(), restored->windowSerialNumber());
    const QString name = tabs.tabText(0).remove(QStringLiteral(" * ")).trimmed();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(window().windowTitle().contains(name)) << window().windowTitle().toStdString();
    // Its Window menu entry.
    ASSERT_TRUE(lookIntoMenu(QStringLiteral("Window")));
    int entries = 0;
    for (QAction* entry : window().windowListActions())
        if (entry->isVisible()) {
            ++entries;
            EXPECT_EQ(entry->data().toInt(), restored->windowSerialNumber());
        }
    EXPECT_EQ(entries, 1);
    pressKey(Qt::Key_Escape);
    // Its panes are laid out and drawn, with no further step of the user.
    BrisantoGraphView* view = activeDocument();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect.width(), 100);
    EXPECT_GT(ProgramPathsDetail::drawnPixels(grabDocuments()), 1000);
    // A recording never saved is no recent file.
    for (QAction* recent : window().recentFileActions())
        EXPECT_FALSE(recent->isVisible()) << recent->data().toString().toStdString();
}

// A Shift+click selects, and the Edit menu's commands follow at once, before any other command;
// cut, undo and Select All work on what the user selected.
TEST_F(ProgramPaths, ShiftClickAndSelectAllEnableTheEditCommandsAtOnce)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 3.0, 44100, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 132300; }));
    FileSession* session = activeSession();
    QAction* cut = action(L"ID_EDIT_CUT");
    QAction* copy = action(L"ID_EDIT_COPY");
    QAction* clear = action(L"ID_EDIT_CLEAR");
    ASSERT_TRUE(waitFor([cut]() { return !cut->isEnabled(); }, 2000)) << "nothing is selected yet";

    const QPoint from = pointAtSecond(PaneIds::PrimaryFrequencyView, 0.8);
    const QPoint to = pointAtSecond(PaneIds::PrimaryFrequencyView, 2.1);
    ASSERT_FALSE(from.isNull()) << describePanes();
    ASSERT_FALSE(to.isNull()) << describePanes();
    clickAt(from);
    clickAt(to, Qt::ShiftModifier);
    const FrameRange selected = session->selection();
    EXPECT_NEAR(selected.start, 0.8 * 44100, 0.02 * 44100);
    EXPECT_NEAR(selected.end, 2.1 * 44100, 0.02 * 44100);
    // Within the update pass's 25 ms, not at the next command.
    EXPECT_TRUE(waitFor([cut]() { return cut->isEnabled(); }, 200)) << "Cut follows the selection at once";
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(clear->isEnabled());
    ASSERT_TRUE(lookIntoMenu(QStringLiteral("Edit")));
    EXPECT_TRUE(menuEntry(menuBarMenu(QStringLiteral("Edit")), QStringLiteral("Cut"))->isEnabled());
    pressKey(Qt::Key_Escape);

    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Cut")));
    EXPECT_TRUE(waitFor([session, selected]() { return frames(session) == 132300 - selected.length(); }, 5000))
        << frames(session);
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([session]() { return frames(session) == 132300; }, 5000)) << frames(session);

    // Without a selection the commands go; Select All brings them back.
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Reset selection")));
    EXPECT_TRUE(session->selection().isEmpty());
    EXPECT_TRUE(waitFor([cut]() { return !cut->isEnabled(); }, 200));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(session->selection(), FrameRange(0, 132300));
    EXPECT_TRUE(waitFor([cut]() { return cut->isEnabled(); }, 200));
}

// The document chosen in the Window menu comes to the front with its tab, title and commands; a
// click on a tab does the same; Delete all empties the document the user sees.
TEST_F(ProgramPaths, TheWindowMenuAndTheTabsBringTheActiveDocumentToTheFront)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("first.wav")), 1.0, 44100, 220.0));
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("second.wav")), 2.0, 44100, 440.0));
        runInsideProgram({testFile(QStringLiteral("first.wav")), testFile(QStringLiteral("second.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return engine().fileSessionCount() == 2 && frames(activeSession()) == 88200; }));
    FileSession* second = activeSession();
    FileSession* first = nullptr;
    for (int i = 0; i < engine().fileSessionCount(); ++i)
        if (EngineInternals::implementationOf(engine())->fileSessionAt(i) != second)
            first = EngineInternals::implementationOf(engine())->fileSessionAt(i);
    ASSERT_NE(first, nullptr);
    MyTabBar& tabs = window().documentContainer()->firstBar;
    auto inFront = [&tabs](FileSession* session) {
        return tabs.currentIndex() >= 0 && tabs.tabData(tabs.currentIndex()).toInt() == session->windowSerialNumber();
    };
    ASSERT_TRUE(waitFor([&]() { return inFront(second); }, 5000));

    // Window > "1 first.wav".
    ASSERT_TRUE(lookIntoMenu(QStringLiteral("Window")));
    QAction* entry = nullptr;
    for (QAction* a : window().windowListActions())
        if (a->isVisible() && a->data().toInt() == first->windowSerialNumber())
            entry = a;
    ASSERT_NE(entry, nullptr);
    QMenu* windowMenu = menuBarMenu(QStringLiteral("Window"));
    QTest::mouseClick(windowMenu, Qt::LeftButton, Qt::NoModifier, windowMenu->actionGeometry(entry).center());
    ASSERT_TRUE(waitFor([&]() { return activeSession() == first && inFront(first); }, 2000))
        << "the tab in front is " << tabs.tabText(tabs.currentIndex()).toStdString();
    EXPECT_TRUE(waitFor([&]() { return window().windowTitle().contains(QStringLiteral("first.wav")); }, 2000))
        << window().windowTitle().toStdString();

    // Delete all acts on the document in front.
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Delete all")));
    EXPECT_TRUE(waitFor([first]() { return frames(first) == 0; }, 5000));
    EXPECT_EQ(frames(second), 88200);

    // A click on the other tab: that document is active, with its title.
    int secondTab = -1;
    for (int i = 0; i < tabs.count(); ++i)
        if (tabs.tabData(i).toInt() == second->windowSerialNumber())
            secondTab = i;
    ASSERT_GE(secondTab, 0);
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(secondTab).center());
    EXPECT_TRUE(waitFor([&]() { return activeSession() == second && inFront(second); }, 2000));
    EXPECT_TRUE(waitFor([&]() { return window().windowTitle().contains(QStringLiteral("second.wav")); }, 2000))
        << window().windowTitle().toStdString();
}

namespace ProgramPathsDetail {

double eggStep(double phase, double at, double width)
{
    double d = phase - at;
    d -= std::floor(d + 0.5);
    if (d <= -width / 2)
        return 0.0;
    if (d >= width / 2)
        return 1.0;
    return 0.5 - 0.5 * std::cos(M_PI * (d + width / 2) / width);
}

// A stereo 16-bit WAV: a sine at f0 on the left, on the right an EGG whose contact rises steeply
// at the closing phase and falls more slowly at the opening phase of each cycle.
bool writeEggFile(const QString& path, double seconds, int rate, double f0, double closing, double opening)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = static_cast<sf_count_t>(std::llround(seconds * rate));
    std::vector<short> samples(2 * static_cast<size_t>(frames));
    const double middle = std::fmod((opening + closing + 1.0) / 2.0, 1.0);
    const double rise = std::fmod(closing - middle + 1.0, 1.0);
    const double fall = rise + (opening - closing);
    for (sf_count_t i = 0; i < frames; ++i) {
        const double phase = std::fmod(i * f0 / rate - middle + 2.0, 1.0);
        const double contact = eggStep(phase, rise, 0.06) * (1.0 - eggStep(phase, fall, 0.15));
        samples[2 * size_t(i)] = short(std::lround(9000.0 * std::sin(2 * M_PI * f0 * i / rate)));
        samples[2 * size_t(i) + 1] = short(std::lround(26000.0 * (0.8 * contact - 0.2)));
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// The first number after label in text (e.g. "Vibrato Rate: 5.0 Hz" → 5.0); NaN without one.
double numberAfter(const QString& text, const QString& label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("\\s*[\\x{00b1}]?\\s*([0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

} // namespace ProgramPathsDetail

// The Statistics dock, chosen by its tab, reads the cursor's time position, pitch and vibrato;
// it follows clicks in the timeline and playback.
TEST_F(ProgramPaths, TheStatisticsDockShowsPitchAndVibratoAtTheCursorAndFollowsIt)
{
    if (!insideProgram()) {
        // 220 Hz with a vibrato of 5 Hz and 50 cents either way.
        // At the dummy server's rate, so that it plays.
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("vibrato.wav")), 3.0, ProgramHome::JackRate, 220.0, 5.0, 50.0));
        runInsideProgram({testFile(QStringLiteral("vibrato.wav"))});
        return;
    }
    using ProgramPathsDetail::numberAfter;
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 3 * ProgramHome::JackRate; }));
    QTextEdit* output = nullptr;
    ASSERT_NO_FATAL_FAILURE(output = openStatistics({{QStringLiteral("Pitch"), QStringLiteral("m_enablePitchAnalysis")},
                                                     {QStringLiteral("Vibrato"), QStringLiteral("m_enableVibratoAnalysis")}}));
    ASSERT_NE(output, nullptr);
    auto text = [output]() { return output->toPlainText(); };
    auto timeShown = [&]() { return numberAfter(text(), QStringLiteral("Time Position:")); };

    for (const double seconds : {0.8, 2.1}) {
        SCOPED_TRACE(seconds);
        const QPoint at = pointAtSecond(PaneIds::PrimaryFrequencyView, seconds);
        ASSERT_FALSE(at.isNull());
        clickAt(at);
        EXPECT_TRUE(waitFor([&]() { return std::abs(timeShown() - seconds) < 0.02; }, 5000)) << text().toStdString();
        EXPECT_TRUE(waitFor([&]() { return std::abs(numberAfter(text(), QStringLiteral("Vibrato Rate:")) - 5.0) <= 0.3; },
                            10000))
            << text().toStdString();
        EXPECT_NEAR(numberAfter(text(), QStringLiteral("Vibrato Extent:")), 50.0, 8.0) << text().toStdString();
    }

    // Playback moves the time position on.
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 0.2));
    ASSERT_TRUE(waitFor([&]() { return std::abs(timeShown() - 0.2) < 0.02; }, 5000));
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(waitFor([&]() { return timeShown() > 0.6; }, 10000)) << text().toStdString();
    pressKey(Qt::Key_Space);
}

// The EGG read-out of the Statistics dock reads the contact quotient of the cycle at the cursor
// of a recording whose right channel carries the EGG.
TEST_F(ProgramPaths, TheStatisticsDockReadsTheContactQuotientOfAnEggRecording)
{
    if (!insideProgram()) {
        ASSERT_TRUE(ProgramPathsDetail::writeEggFile(testFile(QStringLiteral("egg.wav")), 2.0, ProgramHome::JackRate,
                                                     220.0, 0.3, 0.85));
        runInsideProgram({testFile(QStringLiteral("egg.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 2 * ProgramHome::JackRate; }));
    // The short-term audio and EGG panes, and the right channel shown as EGG.
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("View"), QStringLiteral("Short-term Audio / EGG")));
    FontStyleComboBox* channels = window().toolbarControls()->channelDisplayCombo;
    ASSERT_NE(channels, nullptr);
    ASSERT_TRUE(waitFor([channels]() { return channels->findData(int(ChannelFormat::AudioLeftEggRight), ToolbarControls::ChannelFormatRole) >= 0; }, 5000));
    channels->setFocus();
    for (int step = 0; step < channels->count() &&
                       channels->currentData(ToolbarControls::ChannelFormatRole).toInt() != int(ChannelFormat::AudioLeftEggRight);
         ++step)
        QTest::keyClick(channels, Qt::Key_Down);
    ASSERT_TRUE(waitFor([this]() { return activeSession()->fileManager()->channelFormat() == ChannelFormat::AudioLeftEggRight; }, 5000));

    QTextEdit* output = nullptr;
    ASSERT_NO_FATAL_FAILURE(output = openStatistics({{QStringLiteral("EGG"), QStringLiteral("m_enableEggAnalysis")}}));
    ASSERT_NE(output, nullptr);
    // The cycle's measures are read out (how exactly the analysis places its instants is the
    // short-term model's own business).
    clickAt(pointAtSecond(PaneIds::PrimaryFrequencyView, 1.0));
    EXPECT_TRUE(waitFor([output]() {
        const double quotient = ProgramPathsDetail::numberAfter(output->toPlainText(), QStringLiteral("Contact Quotient:"));
        return quotient > 0.3 && quotient < 0.7;
    }, 10000)) << output->toPlainText().toStdString();
    EXPECT_TRUE(output->toPlainText().contains(QStringLiteral("dEGG Max:"))) << output->toPlainText().toStdString();
    EXPECT_TRUE(output->toPlainText().contains(QStringLiteral("dEGG Min:"))) << output->toPlainText().toStdString();
    EXPECT_FALSE(output->toPlainText().contains(QStringLiteral("No valid EGG data"))) << output->toPlainText().toStdString();
}

// Inserting silence repaints and lengthens the views at once, nothing is inserted for 0 s, and a
// conversion to 48 kHz gives a drawn document of exactly the converted length.
TEST_F(ProgramPaths, InsertedSilenceShowsAtOnceAndAConversionKeepsTheExactLength)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 3.0, 44100, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 132300; }));
    FileSession* session = activeSession();
    BrisantoGraphView* view = activeDocument();
    ASSERT_NE(view, nullptr);
    auto insertSilence = [&](int ms) {
        prompts->answerDialog = [ms](QDialog& dialog) {
            auto* insert = dynamic_cast<InsertSilenceDialog*>(&dialog);
            if (!insert)
                return int(QDialog::Rejected);
            insert->m_durationCtrl->setTime(QTime::fromMSecsSinceStartOfDay(ms));
            insert->buttonBox->button(QDialogButtonBox::Ok)->click();
            return insert->result();
        };
        return chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Insert silence"));
    };

    // File > Loaded File Format: 48 kHz, confirmed in the question box; the new document holds
    // exactly the three seconds.
    prompts->okCancel = Prompter::Answer::Ok;
    prompts->answerDialog = [](QDialog& dialog) {
        auto* format = dynamic_cast<FileFormatDialog*>(&dialog);
        if (!format)
            return int(QDialog::Rejected);
        format->m_newSamplingRate->setCurrentIndex(format->m_newSamplingRate->findData(48000));
        format->buttonBox->button(QDialogButtonBox::Ok)->click();
        return format->result();
    };
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Loaded File Format")));
    ASSERT_TRUE(waitFor([&]() { return activeSession() != session && frames(activeSession()) > 0; }, 30000));
    FileSession* converted = activeSession();
    EXPECT_EQ(frames(converted), 144000) << "3 s at 48 kHz";
    EXPECT_EQ(converted->fileManager()->sampleRate(), 48000);
    bool asked = false;
    for (const AppTest::Shown& shown : prompts->shown)
        asked = asked || (shown.kind == QStringLiteral("questionOkCancel") && shown.title == QStringLiteral("Convert File Format"));
    EXPECT_TRUE(asked) << "the conversion is confirmed in a question box";
    // Drawn and whole, with no click.
    EXPECT_TRUE(waitFor([converted]() { return converted->timeRangeModel().range == FrameRange(0, 144000); }, 5000))
        << converted->timeRangeModel().range.start << ".." << converted->timeRangeModel().range.end;
    EXPECT_EQ(converted->freqViewModelInput().fileLength, 144000);
    const QPoint middle = pointAtSecond(PaneIds::PrimaryFrequencyView, 1.5);
    ASSERT_FALSE(middle.isNull()) << describePanes();
    EXPECT_TRUE(waitFor([&]() { return ProgramPathsDetail::warmPixelsInColumn(grabDocuments(), middle.x()) > 3; }, 5000))
        << "the converted tone is drawn";
    EXPECT_NEAR(timeRulerEnd(), 144000, 144000 / 200) << describePanes();

    // Back to the three seconds at 44.1 kHz, by its tab.
    MyTabBar& tabs = window().documentContainer()->firstBar;
    for (int i = 0; i < tabs.count(); ++i)
        if (tabs.tabData(i).toInt() == session->windowSerialNumber())
            QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(i).center());
    ASSERT_TRUE(waitFor([&]() { return activeSession() == session; }, 5000));
    view = activeDocument();

    // Nothing inserted: no undo step, and the document stays unmodified.
    ASSERT_TRUE(insertSilence(0));
    settle(200);
    EXPECT_EQ(frames(session), 132300);
    EXPECT_FALSE(action(L"ID_EDIT_UNDO")->isEnabled());
    EXPECT_FALSE(view->isModified());

    // 1.25 s at the cursor (the start): the views take the new length with no click. Before, the
    // spectrogram shows the tone at 0.5 s; after, silence; the time ruler spans 4.25 s.
    const QPoint early = pointAtSecond(PaneIds::PrimaryFrequencyView, 0.5);
    ASSERT_FALSE(early.isNull()) << describePanes();
    EXPECT_GT(ProgramPathsDetail::warmPixelsInColumn(grabDocuments(), early.x()), 3);
    ASSERT_TRUE(insertSilence(1250));
    ASSERT_TRUE(waitFor([session]() { return frames(session) == 187425; }, 5000)) << frames(session);
    // The inserted stretch is left selected, and the time scale draws that in red: only the
    // spectrogram's own rows are read.
    const GridRect spectrogram = view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect;
    const double ratio = static_cast<QWindow*>(window().glWindow())->devicePixelRatio();
    const int top = int(std::lround(spectrogram.top / ratio));
    const int bottom = int(std::lround(spectrogram.bottom / ratio));
    EXPECT_TRUE(waitFor([&]() { return ProgramPathsDetail::warmPixelsInColumn(grabDocuments(), early.x(), top, bottom) == 0; }, 3000))
        << "the spectrogram is drawn again at once";
    EXPECT_NEAR(timeRulerEnd(), 187425, 187425 / 200) << describePanes();
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("View"), QStringLiteral("Zoom out fully")));
    EXPECT_TRUE(waitFor([session]() { return session->timeRangeModel().range == FrameRange(0, 187425); }, 5000))
        << session->timeRangeModel().range.start << ".." << session->timeRangeModel().range.end;
    EXPECT_EQ(session->freqViewModelInput().fileLength, 187425);
    EXPECT_TRUE(action(L"ID_EDIT_UNDO")->isEnabled());
}

// The zoom keys over the spectrogram, as a user presses them with the pointer at 2 s: 1 zooms in
// and 2 zooms out by a tenth about the pointer, 3 fits the selection and 4 shows the whole
// recording again; the time ruler's box follows each step.
TEST_F(ProgramPaths, TheZoomKeysZoomTheSpectrogramAboutThePointer)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 10.0, 44100, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 441000; }));
    FileSession* session = activeSession();
    const FreqViewModelInput& input = session->freqViewModelInput();
    auto shown = [&input]() {
        return FrameRange(input.hopSize * input.shownColumns.start, input.hopSize * input.shownColumns.end);
    };
    // The frame the spectrogram shows under a point of the drawing window.
    auto frameAt = [this](const QPoint& point) {
        BrisantoGraphView* view = activeDocument();
        auto* pane = qobject_cast<RangedViewBase*>(view->pane(PaneIds::PrimaryFrequencyView));
        const double ratio = static_cast<QWindow*>(window().glWindow())->devicePixelRatio();
        return pane->frameAtPixel(point.x() * ratio - view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect.left);
    };
    auto rulerBox = [session]() {
        const TimeRulerMarker* box = session->timeRangeModel().rangeMarker;
        return box ? box->getRange() : FrameRange();
    };
    const QPoint pointer = pointAtSecond(PaneIds::PrimaryFrequencyView, 2.0);
    ASSERT_FALSE(pointer.isNull()) << describePanes();
    QWindow* drawing = window().glWindow();
    QCursor::setPos(drawing->mapToGlobal(pointer));
    QTest::mouseMove(drawing, pointer);
    settle(50);
    ASSERT_EQ(QCursor::pos(), drawing->mapToGlobal(pointer)) << "the display moves the pointer";
    const FrameRange before = shown();
    ASSERT_GT(before.length(), 3 * 44100);

    const struct
    {
        Qt::Key key;
        double ratio;
    } steps[] = {{Qt::Key_1, 0.9}, {Qt::Key_1, 0.9}, {Qt::Key_2, 1.1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key == Qt::Key_1 ? "key 1" : "key 2");
        const FrameRange old = shown();
        pressKey(step.key);
        EXPECT_TRUE(waitFor([&]() { return std::abs(double(shown().length()) / old.length() - step.ratio) < 0.03; }, 3000))
            << old.start << ".." << old.end << " to " << shown().start << ".." << shown().end;
        // Within the columns' rounding: a zoom starts the range on a whole column.
        EXPECT_TRUE(waitFor([&]() { return std::abs(frameAt(pointer) - 2.0 * 44100) < 3.0 * input.hopSize; }, 3000))
            << "2 s stays under the pointer: " << frameAt(pointer);
        EXPECT_TRUE(waitFor([&]() { return std::abs(rulerBox().start - shown().start) < 0.01 * 44100 &&
                                           std::abs(rulerBox().end - shown().end) < 0.01 * 44100; }, 3000))
            << "the ruler's box " << rulerBox().start << ".." << rulerBox().end;
    }

    // 3 fits the selected 3-5 s; 4 shows all ten seconds.
    session->setSelection(FrameRange(3 * 44100, 5 * 44100));
    pressKey(Qt::Key_3);
    EXPECT_TRUE(waitFor([&]() { return std::abs(shown().start - 3 * 44100) < 0.05 * 44100 &&
                                       std::abs(shown().end - 5 * 44100) < 0.05 * 44100; }, 3000))
        << shown().start << ".." << shown().end;
    pressKey(Qt::Key_4);
    EXPECT_TRUE(waitFor([&]() { return shown().start <= 0 && shown().end >= 441000 - 2 * input.hopSize &&
                                       shown().length() < 1.05 * 441000; }, 3000))
        << shown().start << ".." << shown().end;
    EXPECT_EQ(session->timeRangeModel().range, FrameRange(0, 441000));
}

// The commands whose windows are not there yet are greyed out in their menus and do nothing when
// clicked.
TEST_F(ProgramPaths, CheckForUpdatesWithoutAServiceSaysSoInItsWindow)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    // A fresh home has no update service configured: the checking window says so.
    QString status, button;
    bool linkShown = false;
    prompts->answerDialog = [&](QDialog& dialog) {
        auto* checking = qobject_cast<NewVersionDialog*>(&dialog);
        if (!checking)
            return int(QDialog::Rejected);
        checking->show();
        waitFor([checking] { return checking->cancelButton->text() == QStringLiteral("Ok"); });
        status = checking->m_status->text();
        button = checking->cancelButton->text();
        linkShown = checking->m_downloadLink->isVisible();
        checking->hide();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Help"), QStringLiteral("Check for Updates")));
    EXPECT_TRUE(status.contains(QStringLiteral("No update service is configured"))) << status.toStdString();
    EXPECT_EQ(button, QStringLiteral("Ok"));
    EXPECT_TRUE(linkShown);
    // The keys of the settings pages the window has are offered.
    for (const wchar_t* page : {L"ID_OPTIONS_AUDIO", L"ID_OPTIONS_DEVICE", L"ID_OPTIONS_ANALYZER"})
        EXPECT_TRUE(action(page)->isEnabled());
}

// The open dialog starts where the user last opened a file; the File menu lists the recent files
// and opens them again; a file that is gone leaves the list.
TEST_F(ProgramPaths, TheOpenDialogStartsInTheLastFolderAndTheRecentFilesOpenAgain)
{
    if (!insideProgram()) {
        QDir(homeDir().path()).mkpath(QStringLiteral("takes"));
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("takes/one.wav")), 1.0, 44100, 220.0));
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("takes/two.wav")), 1.5, 44100, 330.0));
        runInsideProgram();
        return;
    }
    const QString one = testFile(QStringLiteral("takes/one.wav"));
    const QString two = testFile(QStringLiteral("takes/two.wav"));
    prompts->filesToOpen = {one};
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Open Local File")));
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 44100; }));
    prompts->filesToOpen = {two};
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Open Local File")));
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 66150; }));
    ASSERT_EQ(prompts->openFolders.size(), 2);
    // The first time in the user's documents (not the program's folder), then where the last
    // file came from.
    EXPECT_EQ(prompts->openFolders[0], QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(QDir(prompts->openFolders[1]).canonicalPath(), QDir(testFile(QStringLiteral("takes"))).canonicalPath());

    // Newest first: "1 two.wav", "2 one.wav".
    ASSERT_TRUE(lookIntoMenu(QStringLiteral("File")));
    QMenu* file = menuBarMenu(QStringLiteral("File"));
    EXPECT_NE(menuEntry(file, QStringLiteral("1 two.wav")), nullptr);
    EXPECT_NE(menuEntry(file, QStringLiteral("2 one.wav")), nullptr);
    pressKey(Qt::Key_Escape);

    // Closed and chosen again from the list.
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Close")));
    ASSERT_TRUE(waitFor([this]() { return engine().fileSessionCount() == 1; }, 5000));
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("1 two.wav")));
    EXPECT_TRUE(waitFor([this]() { return engine().fileSessionCount() == 2 && frames(activeSession()) == 66150; }));

    // A file that is gone: nothing opens, nothing is asked, and its entry goes.
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Close")));
    ASSERT_TRUE(waitFor([this]() { return engine().fileSessionCount() == 1; }, 5000));
    ASSERT_TRUE(QFile::remove(two));
    const size_t asked = prompts->shown.size();
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("1 two.wav")));
    settle(200);
    EXPECT_EQ(engine().fileSessionCount(), 1);
    EXPECT_EQ(prompts->shown.size(), asked);
    ASSERT_TRUE(lookIntoMenu(QStringLiteral("File")));
    EXPECT_EQ(menuEntry(file, QStringLiteral("1 two.wav")), nullptr);
    EXPECT_NE(menuEntry(file, QStringLiteral("1 one.wav")), nullptr);
    pressKey(Qt::Key_Escape);
}

// A document tab's context menu offers save, close, close the others, the file browser and the
// tiling commands, and its entries act.
TEST_F(ProgramPaths, ADocumentTabsContextMenuClosesTheOtherTabs)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("first.wav")), 1.0, 44100, 220.0));
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("second.wav")), 1.0, 44100, 330.0));
        runInsideProgram({testFile(QStringLiteral("first.wav")), testFile(QStringLiteral("second.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return engine().fileSessionCount() == 2; }));
    FileSession* shown = activeSession();
    MyTabBar& tabs = window().documentContainer()->firstBar;
    ASSERT_TRUE(waitFor([&tabs]() { return tabs.count() == 2; }, 5000));
    QStringList entries;
    // The menu is modal while it is open: it is read and answered from the event loop.
    QTimer::singleShot(500, &window(), [&entries]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text().remove(QLatin1Char('&')));
        if (QAction* closeOthers = menuEntry(menu, QStringLiteral("Close other tabs")))
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(closeOthers).center());
        else
            menu->close();
    });
    // Through the window, as the window system delivers a right click: it asks for the menu.
    QTest::mouseClick(window().windowHandle(), Qt::RightButton, Qt::NoModifier,
                      tabs.mapTo(&window(), tabs.tabRect(tabs.currentIndex()).center()));
    ASSERT_TRUE(waitFor([&entries]() { return !entries.isEmpty(); }, 5000)) << "no context menu";
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Save"), QStringLiteral("Close"), QStringLiteral("Close other tabs"),
                                    QStringLiteral("Show in Explorer"), QStringLiteral("-"), QStringLiteral("Tile stacked"),
                                    QStringLiteral("Tile side by side"), QStringLiteral("Maximize current window"),
                                    QStringLiteral("Move tab to other pane")}));
    EXPECT_TRUE(waitFor([this]() { return engine().fileSessionCount() == 1; }, 5000));
    EXPECT_EQ(activeSession(), shown);
    EXPECT_TRUE(waitFor([&tabs]() { return tabs.count() == 1; }, 2000));
}

// The combine dialog names the open documents by their files, also a new recording saved under a
// name, and gives each its own sampling rate.
TEST_F(ProgramPaths, TheCombineDialogListsTheDocumentsByFileNameAndRate)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("high.wav")), 1.0, 48000, 220.0));
        runInsideProgram({testFile(QStringLiteral("high.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 48000; }));
    // A second of sound recorded into a new document and saved as "take.wav".
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    ASSERT_TRUE(clickToolButton(L"ID_TOOLS_STARTANALYZER"));
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) >= 48000; }, 60000));
    ASSERT_TRUE(clickToolButton(L"ID_TOOLS_STARTANALYZER"));
    ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000));
    prompts->saveAsPath = testFile(QStringLiteral("take.wav"));
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Save as")));
    ASSERT_TRUE(waitFor([this]() { return QFile::exists(testFile(QStringLiteral("take.wav"))); }, 10000));

    QStringList listed;
    prompts->answerDialog = [&listed](QDialog& dialog) {
        auto* combine = dynamic_cast<CombineMonoToStereoDialog*>(&dialog);
        if (!combine)
            return int(QDialog::Rejected);
        for (int i = 0; i < combine->m_leftFile->count(); ++i)
            listed << combine->m_leftFile->itemText(i) + QLatin1Char('|') +
                          combine->m_leftFile->itemData(i, FontStyleRoles::SecondaryText).toString();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Combine mono to stereo")));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("high.wav|48000 Hz"), QStringLiteral("take.wav|48000 Hz")}));
}

// The search history of the marker list stays on the screen with the window at the screen's
// right and bottom edge.
TEST_F(ProgramPaths, TheMarkerSearchHistoryStaysOnTheScreen)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    // A 1280 x 720 window in the screen's lower right corner.
    const QRect screen = window().screen()->availableGeometry();
    window().showNormal();
    window().setGeometry(QRect(screen.right() - 1280 + 1, screen.bottom() - 720 + 1, 1280, 720));
    settle(500);
    auto* markers = window().findChild<MarkerView*>();
    ASSERT_NE(markers, nullptr);
    markers->show();
    markers->raise();
    auto* search = markers->findChild<SearchBoxEdit*>();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(waitFor([search]() { return search->isVisible(); }, 3000));
    QTest::mouseClick(search, Qt::LeftButton);
    // A new search text opens the history shortly after the typing.
    QTest::keyClicks(search, QStringLiteral("vibrato"));
    SearchListBox* history = search->popupList();
    ASSERT_TRUE(waitFor([history]() { return history->isVisible(); }, 3000));
    const QRect shown = history->frameGeometry();
    EXPECT_TRUE(screen.contains(shown)) << "the history at " << shown.x() << "," << shown.y() << " " << shown.width()
                                        << "x" << shown.height() << " on a screen of " << screen.width() << "x"
                                        << screen.height();
    pressKey(Qt::Key_Escape);
}

// The marker search's history closes on Escape; opened again, a click into the spectrogram
// closes it and reaches the spectrogram, so that the keyboard leaves the search field and the
// next Space plays instead of typing a blank.
TEST_F(ProgramPaths, EscapeOrAClickOutsideClosesTheMarkerSearchHistory)
{
    const QString name = QStringLiteral("tone.wav");
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), 4.0, ProgramHome::JackRate, 330.0));
        runInsideProgram({testFile(name)});
        return;
    }
    ASSERT_TRUE(waitFor([this]() {
        FileSession* s = activeSession();
        return s && s->fileManager()->frameCount() == 4 * ProgramHome::JackRate;
    }));
    auto* markers = window().findChild<MarkerView*>();
    ASSERT_NE(markers, nullptr);
    markers->show();
    markers->raise();
    auto* search = markers->findChild<SearchBoxEdit*>();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(waitFor([search]() { return search->isVisible(); }, 3000));
    SearchListBox* history = search->popupList();
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("vibrato"));
    ASSERT_TRUE(waitFor([history]() { return history->isVisible(); }, 3000));
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(history->isVisible()) << "open after one Escape";
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(history->isVisible()) << "open after two";
    EXPECT_EQ(search->text(), QStringLiteral("vibrato"));

    QTest::keyClicks(search, QStringLiteral(" onset"));
    ASSERT_TRUE(waitFor([history]() { return history->isVisible(); }, 3000));
    const QPoint point = pointAtSecond(PaneIds::PrimaryFrequencyView, 1.0);
    ASSERT_FALSE(point.isNull()) << describePanes();
    // The popup grabs the mouse: the press reaches it, and the release its window, hidden by
    // then.
    QWindow* drawing = window().glWindow();
    const QPoint global = drawing->mapToGlobal(point);
    QTest::mousePress(history, Qt::LeftButton, {}, history->mapFromGlobal(global));
    EXPECT_FALSE(history->isVisible());
    QWindow* historyWindow = history->windowHandle();
    ASSERT_NE(historyWindow, nullptr);
    QTest::mouseRelease(historyWindow, Qt::LeftButton, {}, historyWindow->mapFromGlobal(global));
    // The forwarded click is delivered through the event queue: wait for it, not a fixed time.
    EXPECT_TRUE(waitFor([this]() { return std::abs(activeSession()->cursor() / double(ProgramHome::JackRate) - 1.0) < 0.1; }, 3000))
        << "the click did not set the cursor: " << activeSession()->cursor() / double(ProgramHome::JackRate) << " s";
    settle(100);
    EXPECT_FALSE(search->hasFocus()) << "the keyboard stayed in the search field";
    pressKey(Qt::Key_Space);
    EXPECT_EQ(search->text(), QStringLiteral("vibrato onset"));
    EXPECT_TRUE(waitFor([this]() { return engine().currentStateId() == EngineStateId::PlaybackFile; }, 5000))
        << "Space did not play";
    pressKey(Qt::Key_Space);
}

namespace ProgramPathsDetail {

// Counts the timer events the GUI thread delivers, by receiver.
class TimerEventCounter : public QObject
{
public:
    TimerEventCounter() { qApp->installEventFilter(this); }
    ~TimerEventCounter() override { qApp->removeEventFilter(this); }
    TimerEventCounter(const TimerEventCounter&) = delete;
    TimerEventCounter& operator=(const TimerEventCounter&) = delete;

    // Receivers woken more than limit times, with their counts, for a message.
    std::string busiest(int limit) const
    {
        std::string text;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value().count > limit)
                text += it.value().name + " " + std::to_string(it.value().count) + "; ";
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            Entry& entry = counts[watched];
            if (entry.count++ == 0) {
                const QObject* named = watched->parent() && watched->objectName().isEmpty() ? watched->parent() : watched;
                entry.name = std::string(watched->metaObject()->className()) + " of "
                    + named->metaObject()->className() + " '" + named->objectName().toStdString() + "'";
                if (auto* timer = qobject_cast<QTimer*>(watched))
                    entry.name += " every " + std::to_string(timer->interval()) + " ms";
            }
        }
        return false;
    }

private:
    struct Entry
    {
        int count = 0;
        std::string name;
    };
    QMap<QObject*, Entry> counts;
};

} // namespace ProgramPathsDetail

// Playback behind a hidden main window draws no frame and stops the frame tick; a slow tick keeps
// playback going: the play position moves on, no timer wakes the program at the screen's rate, and
// showing the window again restarts the frame tick and draws the frame that catches up.
TEST_F(ProgramPaths, AHiddenWindowDrawsNothingWhilePlaybackTicksOn)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("hidden.wav")), 8.0, ProgramHome::JackRate, 220.0, 5.0, 30.0));
        runInsideProgram({testFile(QStringLiteral("hidden.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 8 * ProgramHome::JackRate; }));
    MultiOpenGLMdiParentWindow* drawing = window().glWindow();
    ASSERT_NE(drawing, nullptr);
    // Counted in a share of its own: the program may outlive this test's frame.
    auto frameTicks = std::make_shared<int>(0);
    const std::function<void()> tick = drawing->continuousTick;
    drawing->continuousTick = [frameTicks, tick] {
        ++*frameTicks;
        if (tick)
            tick();
    };
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([this] { return engine().currentStateId() == EngineStateId::PlaybackFile; }, 5000));
    settle(300);
    EXPECT_GT(*frameTicks, 0) << "the shown window's playback was not ticked by its frames";
    window().hide();
    ASSERT_TRUE(waitFor([drawing] { return drawing->hiddenFromView(); }, 5000));
    settle(100);
    const long long drawn = drawing->framesDrawn;
    const int ticked = *frameTicks;
    const int cursor = activeSession()->cursor();
    {
        ProgramPathsDetail::TimerEventCounter timers;
        settle(1000);
        // The screen's rate would be about 60 in this second; the slow tick, with no sound of its
        // own to carry, is 4.
        EXPECT_EQ(timers.busiest(6), "") << "timers that woke the hidden program";
    }
    EXPECT_EQ(drawing->framesDrawn, drawn) << "frames drawn while hidden";
    EXPECT_EQ(*frameTicks, ticked) << "the frame tick ran while hidden";
    ASSERT_EQ(engine().currentStateId(), EngineStateId::PlaybackFile);
    // About a second of sound played on (at least half of it, on a loaded machine), and the slow
    // tick moved the play position with it.
    EXPECT_GT(activeSession()->cursor() - cursor, ProgramHome::JackRate / 2) << "the play position stood still";
    // Sliders that sound along with playback follow its tick: hidden, it stays fine for them.
    activeSession()->sliderData().playbackPlay = true;
    settle(300);
    {
        ProgramPathsDetail::TimerEventCounter timers;
        settle(1000);
        EXPECT_NE(timers.busiest(7), "") << "the tick slowed down under tones that follow it";
    }
    activeSession()->sliderData().playbackPlay = false;
    window().show();
    EXPECT_TRUE(waitFor([drawing, drawn] { return drawing->framesDrawn > drawn; }, 5000)) << "no frame after showing";
    EXPECT_TRUE(waitFor([frameTicks, ticked] { return *frameTicks > ticked + 5; }, 5000))
        << "the frame tick did not start again";
    // The frame after showing follows the play position, not the one from before hiding.
    const int shownCursor = activeSession()->cursor();
    EXPECT_GT(shownCursor - cursor, ProgramHome::JackRate / 2);
    EXPECT_TRUE(waitFor([this, shownCursor] { return activeSession()->cursor() > shownCursor; }, 3000))
        << "playback did not go on after showing";
    // (The shown window need not have the keyboard focus back.)
    engine().stopAll(true);
    ASSERT_TRUE(waitFor([this] { return engine().currentStateId() != EngineStateId::PlaybackFile; }, 5000));
    drawing->continuousTick = tick;
}

// A still window with a file open costs next to nothing: once the file is shown, and again after
// a stretch of playback, no frame is drawn, the engine is not ticked, and no timer wakes the
// program more than about once a second.
TEST_F(ProgramPaths, AStillWindowDrawsNothingAndNoTimerWakesItOften)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("still.wav")), 4.0, ProgramHome::JackRate, 220.0, 5.0, 30.0));
        // On a display of its own: windows of tests beside it on the shared display would expose
        // it, and an exposed window draws.
        XDisplayChild::PrivateDisplay own;
        programDisplay = own.name;
        runInsideProgram({testFile(QStringLiteral("still.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return frames(activeSession()) == 4 * ProgramHome::JackRate; }));
    MultiOpenGLMdiParentWindow* drawing = window().glWindow();
    ASSERT_NE(drawing, nullptr);
    // Counted in a share of its own: the program may outlive this test's frame.
    auto ticks = std::make_shared<int>(0);
    const std::function<void()> tick = drawing->continuousTick;
    drawing->continuousTick = [ticks, tick] {
        ++*ticks;
        if (tick)
            tick();
    };
    // Still once the pitch track and the pictures are complete: no pitch job runs, and no frame
    // for a whole second since. (Under load the track may finish, and be drawn, later than a
    // second after the last picture.)
    auto pitchIdle = [this] {
        FileSession* session = activeSession();
        PitchCache* cache = session ? session->pitchCache() : nullptr;
        return !cache || (!cache->hasRunningJobs() && !cache->isUpdateRunning());
    };
    auto becomeStill = [&] {
        long long drawn = -1;
        QElapsedTimer unchanged;
        return waitFor(
            [&] {
                if (drawing->framesDrawn != drawn || !pitchIdle()) {
                    drawn = drawing->framesDrawn;
                    unchanged.start();
                }
                return unchanged.elapsed() >= 1000;
            },
            30000);
    };
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "after playback" : "after opening");
        if (played) {
            pressKey(Qt::Key_Space);
            ASSERT_TRUE(waitFor([this] { return engine().currentStateId() == EngineStateId::PlaybackFile; }, 5000));
            settle(600);
            pressKey(Qt::Key_Space);
            ASSERT_TRUE(waitFor([this] { return engine().currentStateId() != EngineStateId::PlaybackFile; }, 5000));
            EXPECT_GT(*ticks, 0) << "playback never ticked the engine";
        }
        ASSERT_TRUE(becomeStill()) << "the window never stopped drawing";
        const long long drawn = drawing->framesDrawn;
        const int ticked = *ticks;
        ProgramPathsDetail::TimerEventCounter timers;
        settle(3000);
        EXPECT_EQ(drawing->framesDrawn, drawn) << "frames drawn while still";
        EXPECT_FALSE(drawing->continuousRendering);
        EXPECT_EQ(*ticks, ticked) << "the engine ticked while still";
        EXPECT_EQ(timers.busiest(4), "") << "timers that woke the still program";
    }
    drawing->continuousTick = tick;
}
