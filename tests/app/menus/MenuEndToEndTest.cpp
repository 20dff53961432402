// The main window with its real document views, driven through the menu's actions: open a WAV,
// select, normalise through the dialog, undo, select a stretch by dragging over the painted
// waveform, copy, cut and undo, save as FLAC, close, open again; the recording changes and comes
// back, and the document's tab carries the unsaved-changes mark.
#include "../core/AppTestSupport.h"

#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/commands/CommandHistory.h"
#include "dialogs/files/NormalizeDialog.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "render/MdiParentWidget.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/SessionUpdateHub.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/EngineViewAdapter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <sndfile.h>

#include <cmath>

namespace MenuEndToEndDetail {

bool writeQuietSine(const QString& path, int frames)
{
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = 0.25f * float(std::sin(2.0 * M_PI * 220.0 * i / 16000.0));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

float peak(FileSession* session)
{
    FileManager& files = *session->fileManager();
    std::vector<float> buffer(static_cast<size_t>(files.frameCount()));
    files.readFrames(buffer.data(), 0, files.frameCount(), true, false);
    float p = 0.0f;
    for (float v : buffer)
        p = std::max(p, std::fabs(v));
    return p;
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One painted frame of the drawing window, as the screen would get it.
QImage renderFrame(MultiOpenGLMdiParentWindow& window)
{
    QImage frame;
    window.grabTarget = &frame;
    window.update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    window.grabTarget = nullptr;
    return frame.convertToFormat(QImage::Format_RGB32);
}

// A mouse event as the windowing system hands it to the drawing window.
void sendMouse(MultiOpenGLMdiParentWindow& window, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(at), QPointF(at), button, buttons, modifiers,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(&window, &event);
}

class RealDocumentWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousProvider = Options::DisplayModeProvider::installed();
        AnalyzerDisplayModes::installProvider();
        registerSessionUpdateHubs();
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        optionsAccess = std::make_unique<AppEngineOptionsAccess>(*engine);
        engine->setMainApp(&mainApp);
        // The panes reach the engine through this adapter, as in the running program.
        viewEngine = std::make_unique<EngineViewAdapter>(engine.get());
        render::AppEngine::setInstance(viewEngine.get());
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        window = std::make_unique<MainWindow>();
        mainApp.window = window.get();
        window->initAfterConstruction();
        window->resize(1000, 700);
        window->connectActions();
    }

    void TearDown() override
    {
        mainApp.window = nullptr;
        window.reset();
        viewEngine.reset();
        optionsAccess.reset();
        engine.reset();
        db.reset();
        Options::DisplayModeProvider::install(previousProvider);
        setViewUpdateHubFactory(nullptr);
    }

    void trigger(const wchar_t* id)
    {
        QAction* action = window->actionById(commandIndexOf(id));
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    QTemporaryDir dir;
    const Options::DisplayModeProvider* previousProvider = nullptr;
    AppTest::FakePrompter prompts;
    AppTest::QuietMainApp mainApp;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<AppEngineOptionsAccess> optionsAccess;
    std::unique_ptr<EngineViewAdapter> viewEngine;
    std::unique_ptr<MainWindow> window;
};

} // namespace MenuEndToEndDetail

using MenuEndToEnd = MenuEndToEndDetail::RealDocumentWindow;

TEST_F(MenuEndToEnd, OpenSelectNormaliseUndoMouseSelectCutSaveAsFlacCloseAndReopenThroughTheMenuActions)
{
    // Shown, the window gets its drawing window, on which the document's panes paint and take
    // the mouse.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->firstShowHandled());
    MultiOpenGLMdiParentWindow* drawing = window->glWindow();
    ASSERT_NE(drawing, nullptr) << "the virtual display offers OpenGL 3.3";

    // The vowel chart dock takes the room the test's small window has for the document.
    window->OnViewHideVowelChart();
    QCoreApplication::processEvents();
    // The waveform pane (off by default) shows under the spectrogram.
    engine->options().windowLayout.setVisibilityBit(Options::WindowLayout::WaveformBit, true);

    const QString file = dir.filePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(MenuEndToEndDetail::writeQuietSine(file, 16000));
    prompts.filesToOpen = {file};
    trigger(L"ID_FILE_OPEN");
    ASSERT_TRUE(engine->hasActiveFileSession());
    FileSession* session = engine->currentFileSession();
    auto* view = dynamic_cast<BrisantoGraphView*>(session->mainView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(session->fileManager()->frameCount(), 16000);
    EXPECT_NEAR(MenuEndToEndDetail::peak(session), 0.25f, 0.01f);

    trigger(L"ID_EDIT_SELECT_ALL");
    EXPECT_EQ(session->selection(), FrameRange(0, 16000));

    prompts.answerDialog = [](QDialog& dialog) {
        auto* normalize = dynamic_cast<NormalizeDialog*>(&dialog);
        if (!normalize)
            return int(QDialog::Rejected);
        normalize->m_newAmplitudeCtrl->setCurrentIndex(normalize->m_newAmplitudeCtrl->findData(-1.0));
        normalize->accept();
        return normalize->result();
    };
    trigger(L"ID_EDIT_NORMALIZEVOLUME");
    MenuEndToEndDetail::settle(100);
    EXPECT_NEAR(MenuEndToEndDetail::peak(session), 0.891f, 0.01f);
    MyTabBar& tabs = window->documentContainer()->firstBar;
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_TRUE(tabs.tabText(0).endsWith(QStringLiteral(" * "))) << tabs.tabText(0).toStdString();

    trigger(L"ID_EDIT_UNDO");
    MenuEndToEndDetail::settle(100);
    EXPECT_NEAR(MenuEndToEndDetail::peak(session), 0.25f, 0.01f);
    EXPECT_EQ(session->fileManager()->frameCount(), 16000);

    // Paint the document, then drag over its waveform from 30 % to 55 % of the pane's width: the
    // selection runs between the frames under the pressed and released columns. (Without a
    // painted, laid-out drawing window the panes have no time mapping to take frames from.)
    QImage frame;
    for (int round = 0; round < 3; ++round) {
        MenuEndToEndDetail::settle(30);
        frame = MenuEndToEndDetail::renderFrame(*drawing);
    }
    ASSERT_FALSE(frame.isNull());
    const GridRect wave = view->layoutTree().item(PaneIds::WaveView).rect;
    ASSERT_GT(wave.width(), 200) << "the waveform pane shows; layout " << session->layoutRect().width() << "x"
                                 << session->layoutRect().height();
    ASSERT_GT(wave.height(), 10);
    const FrameRange shown = session->timeRangeModel().range.isEmpty() ? FrameRange(0, 16000)
                                                                        : session->timeRangeModel().range;
    const double framesPerColumn = double(shown.end - shown.start) / wave.width();
    ASSERT_GT(framesPerColumn, 0.0);
    // A freshly opened second shows whole across the pane.
    EXPECT_EQ(shown, FrameRange(0, 16000));
    // A drag end takes the frame under its column (to within a column), or the 256-frame grid
    // line it snaps to when one lies within two columns.
    auto matchesColumn = [&](int frame, int column) {
        const double f = shown.start + column * framesPerColumn;
        const bool onGrid = frame % 256 == 0 && std::abs(frame - f) < 2.0 * framesPerColumn;
        return std::abs(frame - f) <= framesPerColumn || onGrid;
    };
    const int fromColumn = wave.width() * 30 / 100;
    const int toColumn = wave.width() * 55 / 100;
    const int y = (wave.top + wave.bottom) / 2;
    MenuEndToEndDetail::sendMouse(*drawing, QEvent::MouseMove, QPoint(wave.left + fromColumn, y), Qt::NoButton,
                                  Qt::NoButton, Qt::NoModifier);
    // The selection is locked by default, so the drag holds Ctrl as a user does to select.
    MenuEndToEndDetail::sendMouse(*drawing, QEvent::MouseButtonPress, QPoint(wave.left + fromColumn, y),
                                  Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    for (int step = 1; step <= 8; ++step) {
        const int x = wave.left + fromColumn + (toColumn - fromColumn) * step / 8;
        MenuEndToEndDetail::sendMouse(*drawing, QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::LeftButton,
                                      Qt::ControlModifier);
    }
    MenuEndToEndDetail::sendMouse(*drawing, QEvent::MouseButtonRelease, QPoint(wave.left + toColumn, y),
                                  Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    MenuEndToEndDetail::settle(30);
    const FrameRange dragged = session->selection();
    EXPECT_TRUE(matchesColumn(dragged.start, fromColumn)) << dragged.start << ".." << dragged.end;
    EXPECT_TRUE(matchesColumn(dragged.end, toColumn)) << dragged.start << ".." << dragged.end;
    ASSERT_GT(dragged.end - dragged.start, 2000);

    // Copy and cut the dragged range and undo the cut; the copy's recording is the one later
    // pastes take.
    window->updateActions();
    trigger(L"ID_EDIT_COPY");
    EXPECT_EQ(EngineInternals::implementationOf(*engine)->copySourceSession(), session);
    trigger(L"ID_EDIT_CUT");
    EXPECT_EQ(session->fileManager()->frameCount(), 16000 - (dragged.end - dragged.start));
    trigger(L"ID_EDIT_UNDO");
    EXPECT_EQ(session->fileManager()->frameCount(), 16000);

    // Save as FLAC, close, and open the recording again.
    const QString flac = dir.filePath(QStringLiteral("take.flac"));
    prompts.saveAsPath = flac;
    trigger(L"ID_FILE_SAVE_AS");
    SF_INFO info{};
    SNDFILE* saved = sf_open(flac.toUtf8().constData(), SFM_READ, &info);
    ASSERT_NE(saved, nullptr);
    std::vector<float> samples(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0)));
    const sf_count_t read = sf_readf_float(saved, samples.data(), info.frames);
    sf_close(saved);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_EQ(info.channels, 1);
    ASSERT_EQ(read, 16000);
    float savedPeak = 0.0f;
    for (float v : samples)
        savedPeak = std::max(savedPeak, std::fabs(v));
    EXPECT_NEAR(savedPeak, 0.25f, 0.01f);

    trigger(L"ID_FILE_CLOSE");
    EXPECT_EQ(engine->fileSessionCount(), 0);
    prompts.filesToOpen = {file};
    trigger(L"ID_FILE_OPEN");
    QString messages;
    for (const AppTest::Shown& shown : prompts.shown)
        messages += shown.kind + QLatin1Char(':') + shown.text + QLatin1Char('\n');
    ASSERT_TRUE(engine->hasActiveFileSession()) << messages.toStdString();
    FileSession* reopened = engine->currentFileSession();
    EXPECT_EQ(reopened->fileManager()->frameCount(), 16000);
    EXPECT_NEAR(MenuEndToEndDetail::peak(reopened), 0.25f, 0.01f);
}

// The title bar shows the active recording's path, " *" while it has unsaved changes, and the
// program's name.
TEST_F(MenuEndToEnd, TitleNamesTheActiveDocumentWithItsChangeMarkAndSaveAllSeesAnInactiveDocumentsChanges)
{
    const QString take = dir.filePath(QStringLiteral("take.wav"));
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(MenuEndToEndDetail::writeQuietSine(take, 16000));
    ASSERT_TRUE(MenuEndToEndDetail::writeQuietSine(other, 8000));
    QAction* save = window->actionById(commandIndexOf(L"ID_FILE_SAVE"));
    QAction* saveAll = window->actionById(commandIndexOf(L"ID_FILE_SAVEALL"));
    ASSERT_TRUE(save && saveAll);

    prompts.filesToOpen = {take};
    trigger(L"ID_FILE_OPEN");
    ASSERT_TRUE(engine->hasActiveFileSession());
    FileSession* session = engine->currentFileSession();
    window->refreshDocumentState();
    EXPECT_EQ(window->windowTitle().toStdString(), (take + QStringLiteral(" - Quorindel")).toStdString());
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(saveAll->isEnabled());

    session->setSelection(FrameRange(4000, 8000));
    window->updateActions();
    trigger(L"ID_EDIT_CUT");
    ASSERT_EQ(session->fileManager()->frameCount(), 12000);
    window->refreshDocumentState();
    EXPECT_EQ(window->windowTitle().toStdString(), (take + QStringLiteral(" * - Quorindel")).toStdString());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(saveAll->isEnabled());

    // The changed document is no longer the active one: nothing to save here, but Save All has.
    prompts.filesToOpen = {other};
    trigger(L"ID_FILE_OPEN");
    ASSERT_NE(engine->currentFileSession(), session);
    window->refreshDocumentState();
    EXPECT_EQ(window->windowTitle().toStdString(), (other + QStringLiteral(" - Quorindel")).toStdString());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(saveAll->isEnabled());
}

TEST_F(MenuEndToEnd, ForwardedCommandsActOnTheActiveDocumentOnlyAndWithoutOneDoNothing)
{
    const QString take = dir.filePath(QStringLiteral("take.wav"));
    const QString second = dir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(MenuEndToEndDetail::writeQuietSine(take, 16000));
    ASSERT_TRUE(MenuEndToEndDetail::writeQuietSine(second, 8000));
    prompts.filesToOpen = {take, second};
    trigger(L"ID_FILE_OPEN");
    ASSERT_EQ(engine->fileSessionCount(), 2);
    FileSession* active = engine->currentFileSession();
    struct Other : FileSessionOperation
    {
        void apply(FileSession& s) override
        {
            if (&s != active)
                found = &s;
        }
        FileSession* active = nullptr;
        FileSession* found = nullptr;
    } other;
    other.active = active;
    engine->forEachFileSession(other, true);
    FileSession* inactive = other.found;
    ASSERT_NE(inactive, nullptr);
    ASSERT_EQ(active->fileManager()->frameCount(), 8000);
    active->setSelection(FrameRange());
    inactive->setSelection(FrameRange());
    window->updateActions();

    trigger(L"ID_EDIT_SELECT_ALL");
    EXPECT_EQ(active->selection(), FrameRange(0, 8000));
    EXPECT_TRUE(inactive->selection().isEmpty());

    active->setSelection(FrameRange(1000, 3000));
    window->updateActions();
    trigger(L"ID_EDIT_CUT");
    EXPECT_EQ(active->fileManager()->frameCount(), 6000);
    EXPECT_EQ(inactive->fileManager()->frameCount(), 16000);

    // With every document closed the same commands find no view and change nothing.
    prompts.yesNoCancel = Prompter::Answer::No;
    window->OnWindowCloseAll();
    ASSERT_EQ(engine->fileSessionCount(), 0);
    window->updateActions();
    for (const wchar_t* id : {L"ID_EDIT_SELECT_ALL", L"ID_EDIT_CUT", L"ID_EDIT_UNDO", L"ID_EDIT_CROPTOSELECTION"})
        trigger(id);
    EXPECT_EQ(engine->fileSessionCount(), 0);
    window->refreshDocumentState();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorindel"));
}

// Fade in and Fade out work on the selection, or on the whole recording without one: a new,
// empty recording has nothing to fade and offers neither; a recording with sound offers both,
// and a fade is one undoable step.
TEST_F(MenuEndToEnd, FadesAreOfferedOnlyWhenThereIsSoundToFade)
{
    QAction* fadeIn = window->actionById(commandIndexOf(L"ID_EDIT_FADEIN"));
    QAction* fadeOut = window->actionById(commandIndexOf(L"ID_EDIT_FADEOUT"));
    ASSERT_TRUE(fadeIn && fadeOut);

    trigger(L"ID_FILE_NEW");
    ASSERT_TRUE(engine->hasActiveFileSession());
    FileSession* empty = engine->currentFileSession();
    ASSERT_EQ(empty->fileManager()->frameCount(), 0);
    window->updateActions();
    EXPECT_FALSE(fadeIn->isEnabled());
    EXPECT_FALSE(fadeOut->isEnabled());

    const QString file = dir.filePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(MenuEndToEndDetail::writeQuietSine(file, 16000));
    prompts.filesToOpen = {file};
    trigger(L"ID_FILE_OPEN");
    // The empty recording takes the file's place or stands beside it.
    FileSession* take = engine->currentFileSession();
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(take->fileManager()->frameCount(), 16000);
    window->updateActions();
    EXPECT_TRUE(fadeIn->isEnabled());
    EXPECT_TRUE(fadeOut->isEnabled());
    trigger(L"ID_EDIT_FADEIN");
    ASSERT_NE(take->commandHistory(), nullptr);
    EXPECT_TRUE(take->commandHistory()->canUndo());
}
