// The main window's moves on the time axis of the active recording, through its actions, on a real
// engine and a generated ten-second recording.
#include "../core/AppTestSupport.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSessionViewData.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "render/MdiParentWidget.h"
#include "render/MultiOpenGLMdiParentWindow.h"

#include <sndfile.h>

#include <QAction>
#include <QCursor>
#include <QShortcutEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <vector>

namespace NavigationCommandsTestDetail {

constexpr int kRate = 16000;
constexpr int kFrames = 10 * kRate; // 160000
// Every case starts with 400 columns of 100 samples from frame 20000 and the cursor at 30000.
const FrameRange kStartRange(20000, 60000);
constexpr int kStartCursor = 30000;

bool writeTone(const QString& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(6000.0 * std::sin(2.0 * M_PI * 220.0 * i / kRate));
    const sf_count_t written = sf_writef_short(file, samples.data(), kFrames);
    sf_close(file);
    return written == kFrames;
}

// Wheel events that reach a window.
class WheelRecorder : public QObject
{
public:
    struct Wheel
    {
        QPoint position;
        QPoint globalPosition;
        QPoint angle;
        QPoint pixels;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            wheels.push_back({wheel->position().toPoint(), wheel->globalPosition().toPoint(), wheel->angleDelta(),
                              wheel->pixelDelta(), wheel->buttons(), wheel->modifiers()});
        }
        return QObject::eventFilter(watched, event);
    }

    std::vector<Wheel> wheels;
};

class NavigationCommands : public AppTest::WindowFixture
{
protected:
    // The commands reach their handlers from the post-start on; the tests start there.
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->connectActions();
    }

    void openTone()
    {
        const QString file = path(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeTone(file));
        ASSERT_TRUE(window->openFile(file, 1, 1));
        session = engine->currentFileSession();
        ASSERT_NE(session, nullptr);
    }

    FreqViewModelInput& input() { return session->viewData()->analysisInput; }
    FrameRange shown() const { return AppEngine::visibleRange(*session); }
    int cursor() const { return session->viewData()->timeRange.cursorFrame; }

    void reset()
    {
        engine->options().lockSelection2 = false;
        engine->clearSelection(false);
        engine->setHoverFrame(-1);
        input().setWidth(400);
        input().setHopSize(100);
        input().setFileLength(kFrames);
        input().requestSampleRange(kStartRange);
        input().commitRequestedRange();
        input().synchronizeReticule();
        session->setCursor(kStartCursor);
        ASSERT_EQ(shown(), kStartRange);
    }

    QAction* action(const wchar_t* identifier) { return window->actionById(commandIndexOf(identifier)); }

    FileSession* session = nullptr;
};

} // namespace NavigationCommandsTestDetail

namespace NavTest = NavigationCommandsTestDetail;
using NavigationCommands = NavTest::NavigationCommands;

TEST_F(NavigationCommands, EachCommandMovesTheViewAndTheCursorOfTheActiveRecording)
{
    openTone();
    struct Case
    {
        const char* name;
        const wchar_t* command;
        std::function<void(AppEngine&, FileSession&)> before;
        FrameRange range;
        int cursor;
        FrameRange selectionAfter;
    };
    const FrameRange none(0, 0);
    const FrameRange locked(50000, 52000);
    auto nothing = [](AppEngine&, FileSession&) {};
    auto lock = [locked](AppEngine& e, FileSession&) {
        e.options().lockSelection2 = true;
        e.setSelection(locked, 0, 0, false);
    };
    const Case cases[] = {
        {"start of file", L"ID_TOOLS_REWIND_START_OF_FILE", nothing, {0, 40000}, 0, none},
        {"start of file, not of a locked selection", L"ID_TOOLS_REWIND_START_OF_FILE", lock, {0, 40000}, 0, locked},
        {"end of file", L"ID_TOOLS_FORWARD_END_OF_FILE", nothing, {120000, 160000}, NavTest::kFrames, none},
        {"end of file, not of a locked selection, which stays", L"ID_TOOLS_FORWARD_END_OF_FILE", lock,
         {120000, 160000}, NavTest::kFrames, locked},
        {"zoom in around the visible cursor", L"ID_TOOLS_ZOOMIN", nothing, {20000, 40000}, NavTest::kStartCursor, none},
        {"zoom in around a pending hover frame", L"ID_TOOLS_ZOOMIN",
         [](AppEngine& e, FileSession&) { e.setHoverFrame(50000); }, {40000, 60000}, NavTest::kStartCursor, none},
        {"zoom in around the middle when the cursor is out of view", L"ID_TOOLS_ZOOMIN",
         [](AppEngine&, FileSession& s) { s.setCursor(150000); }, {30000, 50000}, 150000, none},
        {"zoom out around a pending hover frame", L"ID_TOOLS_ZOOMOUT",
         [](AppEngine& e, FileSession&) { e.setHoverFrame(100000); }, {60000, 140000}, NavTest::kStartCursor, none},
        {"zoom out around the middle when the cursor is out of view", L"ID_TOOLS_ZOOMOUT",
         [](AppEngine&, FileSession& s) { s.setCursor(150000); }, {0, 80000}, 150000, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.before(*engine, *session);
        QAction* a = action(c.command);
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_EQ(shown(), c.range);
        EXPECT_EQ(cursor(), c.cursor);
        EXPECT_EQ(session->selection(), c.selectionAfter);
        EXPECT_EQ(engine->hoverFrame(), -1) << "a zoom uses the pending anchor up";
    }
}

TEST_F(NavigationCommands, WithoutARecordingTheCommandsDoNothing)
{
    ASSERT_EQ(engine->fileSessionCount(), 0);
    for (const wchar_t* command : {L"ID_TOOLS_REWIND_START_OF_FILE", L"ID_TOOLS_FORWARD_END_OF_FILE",
                                   L"ID_TOOLS_ZOOMIN", L"ID_TOOLS_ZOOMOUT", L"ID_ZOOMIN_CURRENT",
                                   L"ID_ZOOMOUT_CURRENT"}) {
        QAction* a = action(command);
        ASSERT_NE(a, nullptr);
        a->trigger();
    }
    EXPECT_EQ(engine->fileSessionCount(), 0);
    EXPECT_EQ(engine->currentFileSession(), nullptr);
}

TEST_F(NavigationCommands, ZoomAtThePointerTurnsTheWheelUnderItOnlyOverTheDocuments)
{
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->firstShowHandled());
    MultiOpenGLMdiParentWindow* drawing = window->glWindow();
    ASSERT_NE(drawing, nullptr) << "the virtual display offers OpenGL 3.3";
    // The document area places the drawing window over itself once it shows documents.
    window->documentContainer()->view.setShown(true);
    for (int i = 0; i < 100 && (drawing->width() <= 20 || !drawing->isExposed()); ++i)
        QTest::qWait(20);
    ASSERT_GT(drawing->width(), 20);
    ASSERT_GT(drawing->height(), 20);
    NavTest::WheelRecorder recorder;
    drawing->installEventFilter(&recorder);

    struct Case
    {
        const char* name;
        std::function<void()> command;
        int angle;
    };
    QAction* zoomIn = action(L"ID_TOOLS_ZOOMIN");
    QAction* zoomOut = action(L"ID_TOOLS_ZOOMOUT");
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_NE(zoomOut, nullptr);
    const Case cases[] = {
        {"zoom in at the pointer", [this]() { action(L"ID_ZOOMIN_CURRENT")->trigger(); }, 120},
        {"zoom out at the pointer", [this]() { action(L"ID_ZOOMOUT_CURRENT")->trigger(); }, -120},
        {"the zoom-in hotkey",
         [zoomIn]() {
             QShortcutEvent key(QKeySequence(Qt::Key_Plus), 1);
             QCoreApplication::sendEvent(zoomIn, &key);
         },
         120},
        {"the zoom-out hotkey",
         [zoomOut]() {
             QShortcutEvent key(QKeySequence(Qt::Key_Minus), 2);
             QCoreApplication::sendEvent(zoomOut, &key);
         },
         -120},
    };
    const QPoint inside(drawing->width() / 3, drawing->height() / 2);
    const QPoint outside(-5, -5); // above and left of the documents, over the toolbars
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Over the documents: one notch at the pointer with the middle button held.
        QCursor::setPos(drawing->mapToGlobal(inside));
        QCoreApplication::processEvents();
        const QPoint global = QCursor::pos();
        ASSERT_EQ(global, drawing->mapToGlobal(inside)) << "the display moves the pointer";
        recorder.wheels.clear();
        c.command();
        ASSERT_EQ(recorder.wheels.size(), 1u);
        const NavTest::WheelRecorder::Wheel& w = recorder.wheels.front();
        EXPECT_EQ(w.position, inside);
        EXPECT_EQ(w.globalPosition, global);
        EXPECT_EQ(w.angle, QPoint(0, c.angle));
        EXPECT_EQ(w.pixels, QPoint(0, 0));
        EXPECT_EQ(w.buttons, Qt::MouseButtons(Qt::MiddleButton));
        EXPECT_EQ(w.modifiers, Qt::KeyboardModifiers(Qt::NoModifier));

        // Elsewhere: nothing.
        QCursor::setPos(drawing->mapToGlobal(outside));
        QCoreApplication::processEvents();
        recorder.wheels.clear();
        c.command();
        EXPECT_TRUE(recorder.wheels.empty());
    }
    drawing->removeEventFilter(&recorder);
}
