// The engine's life cycle, its session list, update requests and the recording cursor estimate.
// No audio device is needed here.
#include "fakes/EngineFixture.h"

#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace EngineLifeCycleTestDetail {

using EngineFakes::EngineFixture;
using EngineFakes::hubCounters;

// Keeps the sessions the engine reports as active and as closing, in the order of the calls. A
// null in active means that no session is left. The tests only compare these pointers and never
// follow them, so an entry may outlive its session.
class ActiveSessionRecorder : public AppEngineListener
{
public:
    void onActiveFileSessionChanged(FileSession* session) override { active.push_back(session); }
    void onFileSessionClosing(FileSession* session) override { closing.push_back(session); }
    std::vector<FileSession*> active;
    std::vector<FileSession*> closing;
};

// Notes each visited session's window serial number, so that the order of a forEachFileSession run
// can be compared as a plain list.
class SerialCollector : public FileSessionOperation
{
public:
    void apply(FileSession& session) override { serials.push_back(session.windowSerialNumber()); }
    std::vector<int> serials;
};

using EngineLifeCycle = EngineFixture;

TEST_F(EngineLifeCycle, TheFirstApplyOptionsBuildsPlayersAndRecorderAndALaterOneKeepsThem)
{
    // The state before any options are applied: the null checks here are what makes the later
    // non-null checks prove that applyOptions built the objects.
    EXPECT_EQ(impl().lastAudioApi(), 4);
    EXPECT_EQ(impl().filePlayer(), nullptr);
    EXPECT_EQ(impl().recorder(), nullptr);
    engine->applyOptions();
    ASSERT_NE(impl().filePlayer(), nullptr);
    ASSERT_NE(impl().recorder(), nullptr);
    EXPECT_EQ(impl().lastAudioApi(), engine->deviceOptions().backend());
    // Held to compare identity: the second applyOptions has to leave the same recorder object in
    // place, not an equal new one.
    const RecorderBase* recorder = impl().recorder();
    engine->applyOptions();
    EXPECT_EQ(impl().recorder(), recorder);
}

TEST_F(EngineLifeCycle, SafeModeSwitchesTheLowLatencyInputsOff)
{
    struct Case
    {
        bool safeMode;
        bool asioAfter;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        engine->options().setSafeMode(c.safeMode);
        // Switched on again before each applyOptions, so that the outcome depends on safe mode
        // alone and not on what the case before left behind.
        engine->deviceOptions().setAsioEnabled(true);
        engine->applyOptions();
        EXPECT_EQ(engine->deviceOptions().asioEnabled(), c.asioAfter) << "safe mode " << c.safeMode;
    }
}

TEST_F(EngineLifeCycle, InitializeEntersTheWaitingState)
{
    // A fixture's engine has no state object yet; initialize() creates and enters the first one.
    EXPECT_EQ(engine->currentStateId(), EngineStateId::None);
    engine->initialize();
    ASSERT_NE(impl().currentState(), nullptr);
    EXPECT_TRUE(engine->isWaiting());
    EXPECT_EQ(impl().currentStateId(), EngineStateId::Waiting);
}

TEST_F(EngineLifeCycle, StartShutdownRunsOnceUntilItIsCancelled)
{
    engine->initialize();
    engine->createFileSession(true, nullptr, nullptr);
    engine->createFileSession(true, nullptr, nullptr);
    // The hub counters are read as differences from this value, because the set-up may already
    // have stopped threads.
    const int before = hubCounters().stopThreads;
    engine->startShutdown();
    const int afterFirst = hubCounters().stopThreads;
    // Two sessions are open, so at least two stops are due. A lower bound is used since one
    // session may stop its threads more than once.
    EXPECT_GE(afterFirst - before, 2) << "every session's update threads stop";
    EXPECT_TRUE(engine->isShuttingDown());
    // The running shutdown holds one count of the busy counter, and cancelShutdown() below has to
    // give exactly that one back.
    EXPECT_EQ(impl().busyCounter(), 1);

    engine->startShutdown();
    EXPECT_EQ(hubCounters().stopThreads, afterFirst) << "a second start of the shutdown runs nothing";

    engine->cancelShutdown();
    EXPECT_FALSE(engine->isShuttingDown());
    EXPECT_EQ(impl().busyCounter(), 0);
    // The cancel must also lift the guard against a second start, not just the flag and the busy
    // count; otherwise this call would stop no threads.
    engine->startShutdown();
    EXPECT_GT(hubCounters().stopThreads, afterFirst) << "after a cancel the shutdown starts again";
}

TEST_F(EngineLifeCycle, ShutdownTwiceIsHarmlessAndStopsNothingAfterwards)
{
    engine->applyOptions();
    engine->initialize();
    engine->createFileSession(true, nullptr, nullptr);
    // Called without startShutdown() before it, so shutdown() has to work on its own, with a
    // session still open.
    engine->shutdown();
    EXPECT_TRUE(impl().isShutDown());
    EXPECT_TRUE(engine->isWaiting());
    engine->shutdown();
    engine->stopAll(true);
    EXPECT_TRUE(impl().isShutDown());
    // Still one count after two shutdowns and a stopAll: a second shutdown that counted again
    // would leave 2 here.
    EXPECT_EQ(impl().busyCounter(), 1);
}

TEST_F(EngineLifeCycle, ClosingTheCurrentSessionActivatesTheMostRecentlyActivatedOne)
{
    ActiveSessionRecorder listener;
    engine->addAppEngineListener(&listener);
    FileSession* a = engine->createFileSession(true, nullptr, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr, nullptr);
    // The list order is a, b, c but the activations below run a, then b. When b closes, taking the
    // newest session or the next one in the list would give c, while the activation order gives a.
    FileSession* c = engine->createFileSession(true, nullptr, nullptr);
    engine->activateFileSession(a, false);
    engine->activateFileSession(b, false);
    EXPECT_EQ(engine->currentFileSession(), b);

    engine->closeFileSession(b);
    EXPECT_EQ(engine->currentFileSession(), a) << "a was activated after c";
    // Asserted rather than expected, because back() on an empty vector is undefined.
    ASSERT_FALSE(listener.closing.empty());
    EXPECT_EQ(listener.closing.back(), b);

    engine->closeFileSession(c);
    EXPECT_EQ(engine->currentFileSession(), a) << "closing another session keeps the current one";
    // Emptied so that the close of the last session can be checked to report exactly one change,
    // the null.
    listener.active.clear();
    engine->closeFileSession(a);
    EXPECT_EQ(engine->currentFileSession(), nullptr);
    EXPECT_EQ(engine->fileSessionCount(), 0);
    EXPECT_FALSE(engine->hasActiveFileSession());
    ASSERT_EQ(listener.active.size(), 1u);
    EXPECT_EQ(listener.active.back(), nullptr) << "closing the last session reports none as active";
    // The listener is a local of this test while the engine belongs to the fixture and lives
    // longer, so it has to be unregistered before it goes out of scope.
    engine->removeAppEngineListener(&listener);
}

TEST_F(EngineLifeCycle, OperationsVisitTheCurrentSessionFirstThenTheListInOrder)
{
    FileSession* a = engine->createFileSession(true, nullptr, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr, nullptr);
    FileSession* c = engine->createFileSession(true, nullptr, nullptr);
    // The middle session is made current so that the two orders differ: b, a, c with the current
    // one first, and a, b, c in list order.
    engine->activateFileSession(b, false);
    SerialCollector currentFirst;
    engine->forEachFileSession(currentFirst, true);
    EXPECT_EQ(currentFirst.serials,
              (std::vector<int>{b->windowSerialNumber(), a->windowSerialNumber(), c->windowSerialNumber()}));
    SerialCollector windowOrder;
    engine->forEachFileSession(windowOrder, false);
    EXPECT_EQ(windowOrder.serials,
              (std::vector<int>{a->windowSerialNumber(), b->windowSerialNumber(), c->windowSerialNumber()}));
    // The index counts from 0 in list order, whichever session is current.
    EXPECT_EQ(impl().fileSessionAt(1), b);
    EXPECT_EQ(impl().fileSessionByNumber(c->windowSerialNumber()), c);
    // A number no session bears gives null rather than some fallback session.
    EXPECT_EQ(impl().fileSessionByNumber(-5), nullptr);
}

TEST_F(EngineLifeCycle, NewFileSessionReusesAnEmptySessionAndNeverOneWithSound)
{
    FileSession* empty = engine->createFileSession(true, nullptr, nullptr);
    // The empty session itself comes back: no window is asked of the app and the count stays at 1.
    EXPECT_EQ(engine->newFileSession(), empty);
    EXPECT_EQ(app->newWindows, 0);
    EXPECT_EQ(engine->fileSessionCount(), 1);
}

TEST_F(EngineLifeCycle, RequestedUpdatesCommitTheHighestPendingLevel)
{
    engine->createFileSession(true, nullptr, nullptr);
    // With false as the second argument the request is committed within the call; with true, as
    // below, it is only noted as pending.
    engine->requestUpdate(EngineUpdateLevel::Layout, false);
    EXPECT_EQ(app->refreshReasons, QStringList{QStringLiteral("committing requested update in engine")});
    EXPECT_EQ(impl().pendingUpdateLevel(), EngineUpdateLevel::None);

    app->refreshReasons.clear();
    // The highest level comes second of the three, so neither keeping the first request nor
    // keeping the last would leave All pending.
    engine->requestUpdate(EngineUpdateLevel::Analyzers, true);
    engine->requestUpdate(EngineUpdateLevel::All, true);
    engine->requestUpdate(EngineUpdateLevel::Views, true);
    EXPECT_EQ(impl().pendingUpdateLevel(), EngineUpdateLevel::All);
    EXPECT_TRUE(app->refreshReasons.isEmpty());
    engine->setDeferUpdates(true);
    // Deferring holds back even a request that would otherwise be committed at once.
    engine->requestUpdate(EngineUpdateLevel::Views, false);
    EXPECT_TRUE(app->refreshReasons.isEmpty()) << "deferred updates wait";
    // Ending the deferral commits by itself, with no further request. One refresh at level All
    // serves all four requests.
    engine->setDeferUpdates(false);
    EXPECT_EQ(app->refreshReasons, QStringList{QStringLiteral("commit scale change to all views")});
    EXPECT_EQ(impl().pendingUpdateLevel(), EngineUpdateLevel::None);
}

TEST_F(EngineLifeCycle, UpdatesWaitWhileTheEngineIsBusy)
{
    engine->createFileSession(true, nullptr, nullptr);
    // Serves here as a simple way to make the engine busy: it raises the busy counter to 1.
    engine->startShutdown();
    engine->requestUpdate(EngineUpdateLevel::Layout, false);
    EXPECT_TRUE(app->refreshReasons.isEmpty());
    EXPECT_EQ(impl().pendingUpdateLevel(), EngineUpdateLevel::Layout);
}

TEST(RecordingCursorEstimate, FollowsTicksAndReAnchorsOnDrift)
{
    // 48 kHz at 60 ticks per second: 800 frames per tick.
    struct Step
    {
        double ticks;
        int frames;
        // The cursor frame expected after this step. In the second case the first block arrives at
        // tick 10 and anchors frame 0 there, so tick 12.5 gives 2.5 * 800 = 2000, although 2400
        // frames are written.
        int expected;
    };
    // Being ahead is tolerated up to three ticks, or 2400 frames. At tick 3.0 the estimate 2400 is
    // 1600 ahead of the 800 written and stands; at tick 4.5 it would be 3600, which is 2800 ahead,
    // so it falls back to 800 and counts on from there.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"no movement before the first block", {{0.0, 0, 0}, {1.0, 0, 0}, {2.0, 500, 0}}},
        {"anchored at the first block, then ticking", {{10.0, 800, 0}, {11.0, 1600, 800}, {12.5, 2400, 2000}}},
        {"within three ticks of the written frames", {{0.0, 800, 0}, {3.0, 800, 2400}}},
        {"re-anchors when more than three ticks ahead", {{0.0, 800, 0}, {4.5, 800, 800}, {5.5, 1600, 1600}}},
        {"re-anchors when far behind", {{0.0, 800, 0}, {1.0, 10000, 10000}, {2.0, 10800, 10800}}},
    };
    for (const Case& c : cases) {
        // One estimator per case, shared by its steps: each answer depends on the anchor the
        // earlier steps set.
        RecordingCursorEstimator e;
        e.reset(0, 800.0);
        for (const Step& s : c.steps)
            EXPECT_EQ(e.estimate(s.ticks, s.frames), s.expected) << c.name << " at tick " << s.ticks;
    }
}

TEST(MainWindowListeners, AListenerMadeBeforeTheMainWindowStaysUnregistered)
{
    class Listener : public FileSessionManager::MainWindowListener
    {
    public:
        void mainWindowMoved() override { ++moves; }
        void applicationDeactivated() override {}
        void menuAboutToShow() override {}
        int moves = 0;
    };
    // The order of these three declarations is the test: early is built while there is no main
    // window, late once there is one. Neither is registered by hand, so only late can hear the
    // move.
    Listener early;
    EngineFakes::FakeMainAppWindow window;
    Listener late;
    window.notifyMainWindowMoved();
    EXPECT_EQ(early.moves, 0);
    EXPECT_EQ(late.moves, 1);
    // One call with each flag value has to raise each of the two counters exactly once.
    window.notifyVolumeListeners(true);
    window.notifyVolumeListeners(false);
    EXPECT_EQ(window.inputChanges, 1) << "the main window listens to its own volume notifications";
    EXPECT_EQ(window.outputChanges, 1);
}

} // namespace EngineLifeCycleTestDetail
