// The per-tick view update with a scripted session: which requests a change level gives, the
// spectrum position while recording, the listener lists and the EGG-history thread's lifetime.

#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "views/TimeRulerEventManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>
#include <vector>

namespace TimeRulerEventManagerTestDetail {

// Answers come from plain fields that a test changes between ticks; the rest are constants. Both
// cursor queries read the same field, so these tests cannot tell which of the two the manager
// used.
class ScriptedEnvironment final : public TimeRulerEventManager::Environment
{
public:
    bool engineBusy() const override { return busy; }
    int cursorSample() const override { return cursor; }
    int rulerCursorSample() const override { return cursor; }
    // At this rate a sample index divided by 48000 gives seconds, which is where the 0.1 s of the
    // hover test comes from.
    double secondsPerSample() const override { return 1.0 / 48000.0; }
    int snapMode() const override { return 0; }
    bool trackPitchNoteDispatch() const override { return false; }
    bool enableHoverSpectrum() const override { return true; }
    bool viewsHidden() const override { return hidden; }

    bool busy = false;
    bool hidden = false;
    int cursor = 0;
};

// The recorder fills this by position, so the field order has to match the parameter order of
// requestSpectrum. Swapping the two ints or the two bools would still compile and quietly mix up
// the expectations.
struct SpectrumRequest
{
    int position;
    int limit;
    bool fromCursor;
    bool force;
};

// Records the requests instead of starting the workers.
class RecordingManager final : public TimeRulerEventManager
{
public:
    using TimeRulerEventManager::TimeRulerEventManager;
    std::vector<SpectrumRequest> spectra;
    int spectrogramRequests = 0;

protected:
    // Overriding the virtual request keeps updateViews real up to the point where a spectrum would
    // be computed; the arguments are kept in call order for the test to inspect.
    void requestSpectrum(int position, int limit, bool fromCursor, bool force) override
    {
        spectra.push_back({position, limit, fromCursor, force});
    }
    void requestSpectrogram(const FreqViewModelInput&) override { ++spectrogramRequests; }
    // Left empty so that ticks ask for no EGG computation, even in the test that does give the
    // manager models and a listener.
    void requestEggHistory(const FreqViewModelInput&) override {}
};

// One object can stand in each of the three listener lists. Every callback that is checked has its
// own counter or vector, so a call through one list cannot be mistaken for a call through another.
class CountingListener final : public PlaybackCursorListener, public EggHistoryListener, public FreqViewRangeListener
{
public:
    void playbackCursorChanged() override { ++cursorChanges; }
    void eggHistoryRangeComputed(const FrameRange&) override { ++eggColumns; }
    void freqViewRangeChanged(const FrameRange&, double, double) override { ++rangeChanges; }
    void freqViewSelectionChanged(const FrameRange& previous, const FrameRange& current) override
    {
        selections.push_back({previous, current});
    }
    void freqViewPositionChanged(double seconds, int) override { positions.push_back(seconds); }
    void ltasReady() override {}
    int cursorChanges = 0;
    int eggColumns = 0;
    int rangeChanges = 0;
    std::vector<double> positions;
    std::vector<std::pair<FrameRange, FrameRange>> selections;
};

// The manager takes the addresses of the environment and the input, so it is declared after them:
// it is built last and destroyed first. Moving it up would hand it members that are not
// constructed yet.
struct Fixture
{
    Fixture() : manager(&environment, &input, nullptr, nullptr)
    {
        // Half of this 2048 frame is the 1024 added to the cursor in the expected spectrum
        // positions; the file length below is the limit the recording cases are clamped to.
        input.setFrameSize(2048, 2048);
        input.setFileLength(100000);
        // updateViews does nothing while this flag is off, so the fixture turns it on together
        // with both views. A test that wants a blocked tick clears it again.
        manager.updatesEnabled = true;
        manager.spectrumViewPresent = true;
        manager.spectrogramViewPresent = true;
    }
    ScriptedEnvironment environment;
    FreqViewModelInput input;
    RecordingManager manager;
};

} // namespace TimeRulerEventManagerTestDetail

using namespace TimeRulerEventManagerTestDetail;

TEST(TimeRulerEventManager, BusyEngineOrDisabledUpdatesLeaveTheLevelUntouched)
{
    Fixture f;
    // Drops whatever level the fixture's setters left pending, so the level under test is the only
    // one the tick sees.
    f.input.clearChanges();
    f.input.invalidate(FreqViewChangeLevel::DisplayChanged);
    f.environment.busy = true;
    f.manager.updateViews(false);
    // A blocked tick has to keep the pending level. If it were reset here, the display change
    // would be lost, because nothing invalidates the input a second time in this test.
    EXPECT_EQ(f.input.changeLevel, FreqViewChangeLevel::DisplayChanged);
    EXPECT_EQ(f.manager.spectrogramRequests, 0);
    f.environment.busy = false;
    f.manager.updatesEnabled = false;
    f.manager.updateViews(false);
    EXPECT_EQ(f.input.changeLevel, FreqViewChangeLevel::DisplayChanged);
    // The first tick after does the same work.
    f.manager.updatesEnabled = true;
    f.manager.updateViews(false);
    EXPECT_EQ(f.manager.spectrogramRequests, 1);
    EXPECT_EQ(f.input.changeLevel, FreqViewChangeLevel::NothingPending);
}

TEST(TimeRulerEventManager, SpectrumPositionByLevelAndRecording)
{
    struct Case
    {
        FreqViewChangeLevel level;
        bool recording;
        int cursor;
        int expected;
        bool force;
    };
    const int half = 1024;
    const Case cases[] = {
        {FreqViewChangeLevel::DisplayChanged, false, 5000, 5000 + half, true},   // half a frame after the cursor
        {FreqViewChangeLevel::DisplayChanged, true, 5000, 5000, true},           // recording: the cursor itself
        {FreqViewChangeLevel::DisplayChanged, true, 150000, 100000, true},       // recording: never past the file length
        {FreqViewChangeLevel::CursorMoved, false, 5000, 5000 + half, false},  // cursor move
        {FreqViewChangeLevel::CursorMoved, true, 99500, 100000, false},       // recording cursor move, clamped
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row, so that the count of one spectrum and the spectrogram
        // count belong to this row alone.
        Fixture f;
        f.manager.recording = c.recording;
        f.environment.cursor = c.cursor;
        f.input.clearChanges();
        f.input.invalidate(c.level);
        f.manager.updateViews(false);
        ASSERT_EQ(f.manager.spectra.size(), 1u) << static_cast<int>(c.level) << " " << c.cursor;
        EXPECT_EQ(f.manager.spectra[0].position, c.expected) << static_cast<int>(c.level) << " " << c.cursor;
        // Only recording bounds the position by the file length: cursor 150000 gives 100000 and
        // 99500 + 1024 = 100524 also gives 100000. Otherwise INT32_MAX makes the check pass for
        // any int.
        EXPECT_LE(f.manager.spectra[0].position, c.recording ? f.input.fileLength : INT32_MAX);
        EXPECT_EQ(f.manager.spectra[0].force, c.force);
        // Relies on the numeric order of the levels: those up to SelectionChanged ask for a
        // spectrogram, later ones do not. In this table DisplayChanged gives one request and
        // CursorMoved none, so reordering the enum breaks this line.
        EXPECT_EQ(f.manager.spectrogramRequests, c.level <= FreqViewChangeLevel::SelectionChanged ? 1 : 0);
    }
}

TEST(TimeRulerEventManager, HiddenViewsSkipTheirAnalysesAndCatchUpWhenSeenAgain)
{
    Fixture f;
    CountingListener listener;
    f.manager.addPlaybackCursorListener(&listener);
    f.environment.hidden = true;
    // Playback ticks while nobody sees the views: the cursor moves, the shown range scrolls.
    for (FreqViewChangeLevel level :
         {FreqViewChangeLevel::CursorMoved, FreqViewChangeLevel::RangeChanged, FreqViewChangeLevel::CursorMoved}) {
        // Three hidden ticks take the cursor to 800, 1600 and 2400. The last value is the one the
        // catch-up spectrum has to use.
        f.environment.cursor += 800;
        f.input.clearChanges();
        f.input.invalidate(level);
        f.manager.updateViews(false);
        // Hidden ticks still consume the level, so the work skipped here must be remembered
        // somewhere other than in changeLevel.
        EXPECT_EQ(f.input.changeLevel, FreqViewChangeLevel::NothingPending);
    }
    EXPECT_TRUE(f.manager.spectra.empty());
    EXPECT_EQ(f.manager.spectrogramRequests, 0);
    // The cursor's listeners (the play position) still hear of every move.
    EXPECT_EQ(listener.cursorChanges, 2);

    // Seen again with nothing changed: one spectrum at the cursor and one spectrogram request.
    f.environment.hidden = false;
    // No invalidate comes before this tick: the requests below can only stem from what the hidden
    // ticks left owing.
    f.manager.updateViews(false);
    ASSERT_EQ(f.manager.spectra.size(), 1u);
    // The latest cursor plus half a frame, 3424. The positions passed while hidden are not made up
    // for one by one.
    EXPECT_EQ(f.manager.spectra[0].position, 2400 + 1024);
    EXPECT_EQ(f.manager.spectrogramRequests, 1);
    // Owed once only.
    f.manager.updateViews(false);
    EXPECT_EQ(f.manager.spectra.size(), 1u);
    EXPECT_EQ(f.manager.spectrogramRequests, 1);
}

// A hidden view normally drops both analyses, but while recording the spectrogram request still
// goes out and only the spectrum is skipped.
TEST(TimeRulerEventManager, HiddenRecordingKeepsItsSpectrogram)
{
    Fixture f;
    f.environment.hidden = true;
    f.manager.recording = true;
    f.input.clearChanges();
    f.input.invalidate(FreqViewChangeLevel::RangeChanged);
    f.manager.updateViews(false);
    EXPECT_EQ(f.manager.spectrogramRequests, 1);
    EXPECT_TRUE(f.manager.spectra.empty());
}

TEST(TimeRulerEventManager, HoverMoveTellsListenersWithoutSpectrogramWork)
{
    Fixture f;
    CountingListener listener;
    f.manager.addFreqViewRangeListener(&listener);
    f.input.clearChanges();
    f.input.hoverSample = 4800;
    f.input.invalidate(FreqViewChangeLevel::HoverMoved);
    f.manager.updateViews(false);
    EXPECT_EQ(f.manager.spectrogramRequests, 0);
    ASSERT_EQ(listener.positions.size(), 1u);
    // 4800 samples at 48 kHz are 0.1 s: listeners are told the hover position in seconds, not in
    // samples.
    EXPECT_DOUBLE_EQ(listener.positions[0], 0.1);
    ASSERT_EQ(f.manager.spectra.size(), 1u);
    // The spectrum was asked for at the hover position, and the request has to say that it does
    // not follow the cursor.
    EXPECT_FALSE(f.manager.spectra[0].fromCursor);
    EXPECT_EQ(f.input.changeLevel, FreqViewChangeLevel::NothingPending);
}

// The frequency views hear of each new selection once, with the one before it (a reset one
// included); ticks that only scroll or move the cursor tell them nothing.
TEST(TimeRulerEventManager, ASelectionChangeIsAnnouncedOnceAndScrollingAnnouncesNone)
{
    Fixture f;
    CountingListener listener;
    f.manager.addFreqViewRangeListener(&listener);
    struct Step
    {
        FrameRange selection;  // set before the tick
        FreqViewChangeLevel level; // what else the tick brings
        std::size_t announced; // announcements so far
    };
    const Step steps[] = {
        {FrameRange(4000, 9000), FreqViewChangeLevel::NothingPending, 1},
        {FrameRange(4000, 9000), FreqViewChangeLevel::RangeChanged, 1},
        {FrameRange(4000, 9000), FreqViewChangeLevel::CursorMoved, 1},
        {FrameRange(4000, 12000), FreqViewChangeLevel::NothingPending, 2},
        {FrameRange(0, 0), FreqViewChangeLevel::NothingPending, 3},
        {FrameRange(0, 0), FreqViewChangeLevel::RangeChanged, 3},
    };
    // A default range stands for the selection before the first step, so the first announcement
    // must name it as the previous one.
    FrameRange before;
    std::size_t announced = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.selection.start << "-" << step.selection.end << " level " << static_cast<int>(step.level));
        // The clearing has to come before setSelection; done after it, it could wipe out the very
        // change this step brings. The invalidate then adds the step's other level on top.
        f.input.clearChanges();
        f.input.setSelection(step.selection);
        f.input.invalidate(step.level);
        f.manager.updateViews(false);
        ASSERT_EQ(listener.selections.size(), step.announced);
        // Only a step that raises the count has a new pair to check. The previous selection is
        // carried over from the last announced step, so 4000-9000 must come back as the first half
        // of the 4000-12000 announcement.
        if (step.announced > announced) {
            EXPECT_EQ(listener.selections.back().first, before);
            EXPECT_EQ(listener.selections.back().second, step.selection);
            before = step.selection;
            announced = step.announced;
        }
    }
}

TEST(TimeRulerEventManager, ListenerAddAndRemoveAreIdempotent)
{
    Fixture f;
    CountingListener a, b, stranger;
    f.manager.addPlaybackCursorListener(&a);
    f.manager.addPlaybackCursorListener(&a);
    f.manager.addPlaybackCursorListener(&b);
    // Removing a listener that was never added must leave the others registered; the counts of a
    // and b after the next tick show it.
    f.manager.removePlaybackCursorListener(&stranger);
    f.input.clearChanges();
    f.input.invalidate(FreqViewChangeLevel::CursorMoved);
    f.manager.updateViews(false);
    EXPECT_EQ(a.cursorChanges, 1);
    EXPECT_EQ(b.cursorChanges, 1);
    f.manager.removePlaybackCursorListener(&a);
    f.manager.removePlaybackCursorListener(&a);
    f.input.invalidate(FreqViewChangeLevel::CursorMoved);
    f.manager.updateViews(false);
    EXPECT_EQ(a.cursorChanges, 1);
    EXPECT_EQ(b.cursorChanges, 2);

    f.manager.addFreqViewRangeListener(&a);
    f.manager.addFreqViewRangeListener(&a);
    // Called directly rather than through a tick. The double registration above must still give a
    // single call.
    f.manager.notifyFreqViewRange(FrameRange(0, 480));
    EXPECT_EQ(a.rangeChanges, 1);
}

TEST(TimeRulerEventManager, EggThreadLivesOnlyWithModelAndListener)
{
    Fixture f;
    CountingListener first, second;
    FreqViewModelInput eggInput;
    FreqViewModelSpectrogram eggModel;

    // A listener without a model: no thread.
    f.manager.addEggHistoryListener(&first);
    // The wanted flag follows the listener list alone, whereas the thread also needs the models;
    // the two are therefore checked separately.
    EXPECT_TRUE(f.manager.eggHistoryWanted);
    EXPECT_FALSE(f.manager.hasEggThread());
    f.manager.removeEggHistoryListener(&first);
    EXPECT_FALSE(f.manager.eggHistoryWanted);

    // A model without a listener: no thread; the first listener brings one.
    f.manager.setEggModels(&eggInput, &eggModel);
    EXPECT_FALSE(f.manager.hasEggThread());
    f.manager.addEggHistoryListener(&first);
    f.manager.addEggHistoryListener(&second);
    EXPECT_TRUE(f.manager.hasEggThread());
    f.manager.removeEggHistoryListener(&first);
    // The thread is shared by the listeners and stays until the last of them has gone.
    EXPECT_TRUE(f.manager.hasEggThread());
    f.manager.removeEggHistoryListener(&second);
    EXPECT_FALSE(f.manager.hasEggThread());

    // The model switched off while a listener stays: the thread goes with it at once (it must
    // not outlive the model it computes into), and a model coming back brings a thread again.
    f.manager.addEggHistoryListener(&first);
    EXPECT_TRUE(f.manager.hasEggThread());
    f.manager.setEggModels(nullptr, nullptr);
    EXPECT_FALSE(f.manager.hasEggThread());
    // Another listener arriving while the models are away must not start a thread; only
    // setEggModels with real models brings it back, since listeners are already waiting.
    f.manager.addEggHistoryListener(&second);
    EXPECT_FALSE(f.manager.hasEggThread());
    f.manager.setEggModels(&eggInput, &eggModel);
    EXPECT_TRUE(f.manager.hasEggThread());

    // Columns reach each EGG listener once.
    f.manager.eggHistoryColumnsReady(FrameRange(0, 10));
    EXPECT_EQ(first.eggColumns, 1);
    EXPECT_EQ(second.eggColumns, 1);
}

namespace TimeRulerEventManagerTestDetail {

// Notes the thread of each call, so the test can check both how often the listener was called and
// where.
class ThreadRecordingListener final : public SpectrumUpdateUIListener
{
public:
    void spectrumUpdated() override { threads.push_back(QThread::currentThread()); }
    std::vector<QThread*> threads;
};

} // namespace TimeRulerEventManagerTestDetail

TEST(TimeRulerEventManager, SpectrumReadyOnAWorkerReachesListenersOnTheGuiThread)
{
    ScriptedEnvironment environment;
    FreqViewModelInput input;
    FreqViewModelSpectrum spectrum;
    // The plain manager, not the recording one, with a spectrum model as its last argument.
    TimeRulerEventManager manager(&environment, &input, nullptr, &spectrum);
    ThreadRecordingListener listener;
    manager.addSpectrumUpdateUIListener(&listener);
    manager.addSpectrumUpdateUIListener(&listener);
    // Joining first means spectrumReady has returned by the time the list is checked. An empty
    // list then proves that the call was queued and not made on the worker.
    std::thread worker([&] { manager.spectrumReady(); });
    worker.join();
    EXPECT_TRUE(listener.threads.empty());
    // Delivers the queued notification on this thread, which has to be the application's own
    // thread for the last check to hold. One entry despite two registrations shows that adding
    // twice counts once.
    QCoreApplication::processEvents();
    ASSERT_EQ(listener.threads.size(), 1u);
    EXPECT_EQ(listener.threads[0], QCoreApplication::instance()->thread());
}
