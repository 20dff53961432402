// When the statistics are built again: bursts of notifications fold into one refresh per timer
// interval, nothing is built while the panel is hidden, and markers-only mode ignores the cursor.
#include "fakes/ReadoutFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace AnalysisViewAdapterTestDetail {

using ReadoutFakes::ReadoutFixture;

// Runs the adapter on its real timer at 200 ms. The waits are longer than one interval, so a
// pending refresh has fired by their end, and view.texts then counts the refreshes that follow.
class AdapterThrottling : public ReadoutFixture
{
protected:
    void SetUp() override
    {
        ReadoutFixture::SetUp();
        engine.opts.analysisViewUpdatesPerSecond = 5; // 200 ms
        adapter->applyUpdateRate();
        activate(0x20);
        // Let the refresh of the activation pass.
        waitMs(300);
        view.texts = 0;
    }

    // Waits while processing events. The adapter's timer fires from the event loop, so a plain
    // sleep of the same length would let no refresh through.
    void waitMs(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }

    // 1000 cursor moves, each to another frame, within a few milliseconds.
    void burst()
    {
        // The cursor differs on each call, so none can be dismissed as unchanged. No events are
        // processed in between, so the timer cannot fire in the middle of the burst.
        for (int i = 0; i < 1000; ++i) {
            session.cursor = 1000 + i;
            adapter->onPlaybackCursorChanged();
            adapter->onSpectrumUpdated();
        }
    }
};

TEST(AdapterInterval, FromTheUpdateRate)
{
    const struct
    {
        int rate;
        // The interval is 1000 / rate cut to whole milliseconds, with 10 ms as the least: 12 gives
        // 83, while 200 would give 5 and is raised to 10. Zero and negative rates also give 10.
        int ms;
    } cases[] = {{12, 83}, {10, 100}, {100, 10}, {200, 10}, {0, 10}, {-3, 10}, {1, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(AnalysisViewAdapter::updateIntervalMs(c.rate), c.ms) << c.rate;
}

TEST_F(AdapterThrottling, AThousandNotificationsInOneIntervalGiveOneRefresh)
{
    adapter->activeSessionChanged(&session);
    // The change of session asks for a refresh of its own; it has to be over before the count
    // starts.
    waitMs(300);
    view.texts = 0;
    burst();
    EXPECT_EQ(view.texts, 0) << "nothing is built before the timer fires";
    waitMs(350);
    EXPECT_EQ(view.texts, 1);
    EXPECT_TRUE(view.last.contains(QStringLiteral("Time Position:")));
    EXPECT_FALSE(adapter->isTimerActive()) << "the timer stops after its tick";
}

// The hidden panel drops the work but not the need for it: the context stays dirty, and a single
// refresh after the panel shows again covers the whole burst.
TEST_F(AdapterThrottling, NothingIsBuiltWhileThePanelIsHidden)
{
    adapter->activeSessionChanged(&session);
    view.showing = false;
    burst();
    waitMs(350);
    EXPECT_EQ(view.texts, 0);
    EXPECT_TRUE(adapter->context().dirty) << "the change waits for the panel";
    view.showing = true;
    adapter->requestUpdate();
    waitMs(350);
    EXPECT_EQ(view.texts, 1);
}

TEST_F(AdapterThrottling, MarkersOnlyIgnoresTheCursorButNotRequests)
{
    adapter->activeSessionChanged(&session);
    // Lets the timer started by the new session run out. Otherwise it would still be active after
    // the burst and the check below would fail for the wrong reason.
    waitMs(300);
    view.texts = 0;
    host.analysisViewData().showMarkersOnly = true;
    burst();
    EXPECT_FALSE(adapter->isTimerActive());
    adapter->requestUpdate();
    EXPECT_TRUE(adapter->isTimerActive());
    EXPECT_EQ(engine.viewUpdates, 1);
}

TEST_F(AdapterThrottling, CursorNotificationsBeforeAnActiveSessionAreIgnored)
{
    for (int i = 0; i < 10; ++i) {
        session.cursor = 5000 + i;
        adapter->onPlaybackCursorChanged();
    }
    EXPECT_FALSE(adapter->isTimerActive());
    // The same adapter starts its timer as soon as it has a session, so the silence before came
    // from the missing session.
    adapter->activeSessionChanged(&session);
    EXPECT_TRUE(adapter->isTimerActive());
}

TEST_F(AdapterThrottling, AClosingSessionIsForgotten)
{
    adapter->activeSessionChanged(&session);
    adapter->sessionClosing(&session);
    EXPECT_EQ(adapter->currentSession(), nullptr);
    // The activation may have left the timer running; after this wait an active timer could only
    // come from the notifications below.
    waitMs(300);
    for (int i = 0; i < 10; ++i) {
        session.cursor = 5000 + i;
        adapter->onPlaybackCursorChanged();
    }
    EXPECT_FALSE(adapter->isTimerActive());
}

TEST_F(AdapterThrottling, RequestUpdateClearsTheHoverPosition)
{
    adapter->activeSessionChanged(&session);
    // A set hover position is the starting point; -1 stands for none.
    session.hover = 1234;
    adapter->requestUpdate();
    EXPECT_EQ(session.hover, -1);
}

TEST_F(AdapterThrottling, AnOptionsChangeRebuildsTheHeadAndTheRate)
{
    adapter->activeSessionChanged(&session);
    waitMs(300);
    // The head has to be filled first, or finding it empty afterwards would prove nothing.
    ASSERT_FALSE(adapter->context().head.isEmpty());
    engine.opts.analysisViewUpdatesPerSecond = 20;
    // No events are processed from here on, so the checks see the state right after the
    // notification, before the timer can build the head again. The new interval is 1000 / 20 = 50
    // ms.
    engine.opts.notifyOptionsChanged(nullptr);
    EXPECT_TRUE(adapter->context().head.isEmpty());
    EXPECT_TRUE(adapter->context().dirty);
    EXPECT_EQ(adapter->context().position, -1);
    EXPECT_TRUE(adapter->isTimerActive());
    EXPECT_EQ(adapter->intervalMs(), 50);
}

} // namespace AnalysisViewAdapterTestDetail
