// The note-transcription tool through a real document: the "Use Note Transcription Tool" command
// arms and disarms the tool of the window's spectrogram pane with its checked state following,
// arming makes the sliders temporal, and presses in the pane turn the ranges stretched between
// them into overtone sliders at the recording's pitch, each one undoable.
#include "DocumentFixture.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/signal/pitch/PitchCache.h"
#include "options/CommandIds.h"
#include "options/SliderData.h"
#include "views/FrequencyView.h"
#include "views/commands/TQViewBase.h"
#include "views/document/DocumentMainWindow.h"
#include "views/document/EngineViewAdapter.h"
#include "views/states/FreqViewStates.h"

#include "../fakes/PointerEvents.h"

#include <sndfile.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <cmath>
#include <functional>
#include <vector>

namespace TranscribeToolTestDetail {

constexpr int kRate = 16000;
constexpr int kFrames = 4 * kRate;
constexpr double kTone = 330.0;

bool writeTone(const QString& path)
{
    return DocumentTest::writeSineWav(path, kRate, kFrames, kTone, 9000.0);
}

// A main window that only counts its update passes.
class CountingMainWindow final : public DocumentMainWindow
{
public:
    MultiOpenGLMdiParentWindow* glWindow() override { return nullptr; }
    QWidget* mainWidget() override { return nullptr; }
    bool activatePane(int) override { return true; }
    void refreshActiveDocument() override {}
    void updateActions() override { ++updatePasses; }
    void refreshDocumentState() override {}
    void startDeferredUpdateTimer() override {}
    void startFollowUpTimer() override {}
    void pitchCacheUpdateStarted() override {}
    void pitchCacheUpdateFinished() override {}
    void activateDocumentAt(const QPoint&) override {}
    QRect dockedPanelsRect() override { return QRect(); }
    int updatePasses = 0;
};

bool waitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

class TranscribeToolTest : public DocumentTest::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeTone(path));
        engine->initialize();
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        ASSERT_EQ(engine->currentFileSession(), session);
        // The panes reach the engine (cursor, selection) through its view adapter.
        adapter = std::make_unique<EngineViewAdapter>(engine.get());
        render::AppEngine::setInstance(adapter.get());
        pane = view->primaryFrequencyView();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pane->isSpectrogramPane());
        ASSERT_GT(pane->timeExtent(), 300);
        PitchCache* cache = session->pitchCache();
        ASSERT_NE(cache, nullptr);
        ASSERT_TRUE(waitUntil([&] { return cache->pendingJobCount() == 0 && !cache->isUpdateRunning() && cache->sliceCount() > 0; }));
    }

    void TearDown() override
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        adapter.reset();
        DocumentFixture::TearDown();
    }

    bool run(const wchar_t* command) { return view->commandInterface()->execute(commandIndexOf(command)); }

    // The checked state the command's update handler gives an action, whatever it held before.
    bool checked(const wchar_t* command)
    {
        bool answers[2] = {};
        for (bool start : {false, true}) {
            QAction action;
            action.setCheckable(true);
            action.setChecked(start);
            EXPECT_TRUE(view->commandInterface()->updateAction(commandIndexOf(command), &action));
            answers[start ? 1 : 0] = action.isChecked();
        }
        EXPECT_EQ(answers[0], answers[1]) << "the handler left the checked state alone";
        return answers[0];
    }

    FreqViewStates::StateId stateIndex() const
    {
        return pane->controller.currentStateId<FreqViewStates::StateId>();
    }

    // The frame the pane's drags put under a point.
    int frameAt(QPoint p) const
    {
        auto* state = dynamic_cast<FreqViewStates::FreqViewState*>(pane->controller.currentState());
        return state ? pane->snapFrame(state->timeCoordinate(p)) : -1;
    }

    // A point of the pane at a share of its time extent, halfway across the frequency axis.
    QPoint at(double share) const
    {
        const int t = int(std::lround(share * pane->timeExtent()));
        return pane->drawingContext.frequencyVertical ? QPoint(t, pane->height / 2) : QPoint(pane->width / 2, t);
    }

    SliderData& sliders() { return session->sliderData(); }

    FileSession* session = nullptr;
    FrequencyView* pane = nullptr;
    std::unique_ptr<EngineViewAdapter> adapter;
};

TEST_F(TranscribeToolTest, TheCommandArmsAndDisarmsTheSpectrogramsToolAndItsCheckFollows)
{
    using namespace FreqViewStates;
    ASSERT_EQ(stateIndex(), StateId::Wait);
    EXPECT_FALSE(checked(L"ID_USE_TRANSCRIBE_TOOL"));
    // Sliders fixed on screen are released when the tool is armed.
    sliders().setTemporal(false);

    ASSERT_TRUE(run(L"ID_USE_TRANSCRIBE_TOOL"));
    EXPECT_EQ(stateIndex(), StateId::EnterTranscribeTool);
    EXPECT_TRUE(pane->isTranscribeToolActive());
    EXPECT_TRUE(sliders().temporal);
    EXPECT_TRUE(checked(L"ID_USE_TRANSCRIBE_TOOL"));
    EXPECT_FALSE(checked(L"ID_TOOLBAR_FIXSLIDERSONSCREEN"));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);

    ASSERT_TRUE(run(L"ID_USE_TRANSCRIBE_TOOL"));
    EXPECT_EQ(stateIndex(), StateId::Wait);
    EXPECT_FALSE(pane->isTranscribeToolActive());
    EXPECT_FALSE(checked(L"ID_USE_TRANSCRIBE_TOOL"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Ways out of the tool other than the command leave the check off as well.
    struct Exit
    {
        const char* what;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons held;
    };
    const Exit exits[] = {
        {"right release", QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton},
        {"double-click", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton},
    };
    for (bool active : {false, true}) {
        for (const Exit& e : exits) {
            SCOPED_TRACE(testing::Message() << e.what << (active ? " while drawing" : " while armed"));
            ASSERT_TRUE(run(L"ID_USE_TRANSCRIBE_TOOL"));
            if (active)
                ViewFakes::press(pane, at(0.3));
            ASSERT_EQ(stateIndex(), active ? StateId::TranscribeTool : StateId::EnterTranscribeTool);
            ASSERT_TRUE(checked(L"ID_USE_TRANSCRIBE_TOOL"));
            const size_t notes = sliders().activeSliders.size();
            // Leaving by the mouse runs the main window's update pass, so the check goes at once.
            CountingMainWindow mainWindow;
            DocumentTest::InstalledMainWindow installed(&mainWindow);
            const QPointF p(at(0.5));
            QMouseEvent event(e.type, p, p, e.button, e.held, {});
            QCoreApplication::sendEvent(pane, &event);
            EXPECT_GE(mainWindow.updatePasses, 1);
            EXPECT_EQ(stateIndex(), StateId::Wait);
            EXPECT_FALSE(checked(L"ID_USE_TRANSCRIBE_TOOL"));
            EXPECT_EQ(sliders().activeSliders.size(), notes);
        }
    }
}

TEST_F(TranscribeToolTest, EachPressTurnsTheRangeSinceThePreviousPressIntoASliderAtThePitch)
{
    sliders().setTemporal(false);
    const size_t before = sliders().activeSliders.size();
    ASSERT_TRUE(run(L"ID_USE_TRANSCRIBE_TOOL"));

    // The first press only starts a range: the play cursor goes to its frame.
    const QPoint a = at(0.2), b = at(0.45), c = at(0.7), d = at(0.85);
    ViewFakes::press(pane, a);
    EXPECT_EQ(stateIndex(), FreqViewStates::StateId::TranscribeTool);
    ViewFakes::release(pane, a);
    EXPECT_EQ(stateIndex(), FreqViewStates::StateId::TranscribeTool);  // a release keeps the tool
    EXPECT_EQ(session->cursor(), frameAt(a));
    EXPECT_TRUE(session->selection().isEmpty());
    EXPECT_EQ(sliders().activeSliders.size(), before);

    // Moving without a button stretches the selection from the press to the pointer.
    ViewFakes::move(pane, b);
    const FrameRange first(frameAt(a), frameAt(b));
    ASSERT_GT(first.length(), 1000);
    EXPECT_EQ(session->selection(), first);

    // The next press makes that range a slider on the tone and starts the next range there.
    ViewFakes::press(pane, b);
    ASSERT_EQ(sliders().activeSliders.size(), before + 1);
    const double spf = 1.0 / kRate;
    const auto sliderOver = [&](const FrameRange& r) -> const OvertoneSlider* {
        for (const OvertoneSlider& s : sliders().activeSliders)
            if (std::abs(s.start - r.start * spf) < 1e-4 && std::abs(s.end - r.end * spf) < 1e-4)
                return &s;
        return nullptr;
    };
    const OvertoneSlider* made = sliderOver(first);
    ASSERT_NE(made, nullptr);
    EXPECT_NEAR(made->fundamental, kTone, kTone * 0.01);
    EXPECT_EQ(session->cursor(), frameAt(b));

    ViewFakes::move(pane, c);
    const FrameRange second(frameAt(b), frameAt(c));
    ViewFakes::press(pane, c);
    ASSERT_EQ(sliders().activeSliders.size(), before + 2);
    ASSERT_NE(sliderOver(second), nullptr);
    EXPECT_NEAR(sliderOver(second)->fundamental, kTone, kTone * 0.01);
    ASSERT_NE(sliderOver(first), nullptr);  // the earlier note stays

    // Leaving by the command: the range since the last press becomes the selection, no slider.
    ViewFakes::move(pane, d);
    ASSERT_TRUE(run(L"ID_USE_TRANSCRIBE_TOOL"));
    EXPECT_EQ(stateIndex(), FreqViewStates::StateId::Wait);
    EXPECT_EQ(sliders().activeSliders.size(), before + 2);
    EXPECT_EQ(session->selection(), FrameRange(frameAt(c), frameAt(d)));
    EXPECT_EQ(session->cursor(), frameAt(c));

    // Each note is one undoable step.
    ASSERT_TRUE(run(L"ID_EDIT_UNDO"));
    EXPECT_EQ(sliders().activeSliders.size(), before + 1);
    EXPECT_EQ(sliderOver(second), nullptr);
    EXPECT_NE(sliderOver(first), nullptr);
}

TEST_F(TranscribeToolTest, SlidersFixedWhileTheToolIsActiveAreMadeTemporalByTheNextPress)
{
    ASSERT_TRUE(run(L"ID_USE_TRANSCRIBE_TOOL"));
    ViewFakes::press(pane, at(0.3));
    ASSERT_TRUE(sliders().temporal);
    // Something fixes the sliders on screen while the tool runs...
    sliders().setTemporal(false);
    ViewFakes::move(pane, at(0.6));
    ViewFakes::press(pane, at(0.6));
    // ...the press that makes the note releases them again, so the note follows the recording.
    EXPECT_TRUE(sliders().temporal);
    EXPECT_TRUE(pane->isTranscribeToolActive());
}

} // namespace TranscribeToolTestDetail
