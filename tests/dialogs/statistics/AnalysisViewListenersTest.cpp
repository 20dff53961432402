// The panel listens to the active window's frequency view only, moves to the next active window,
// leaves a closing one, and hover positions reach the statistics adapter.
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "dialogs/statistics/AnalysisViewListeners.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/readouts/EngineAnalysisSources.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace AnalysisViewListenersTestDetail {

// RecordingHub stands in for a session's view hub and keeps the listeners registered with it, so
// the test can count them and call them directly. Through the factory each new session gets its
// own such hub, which hubOf finds again. The test opens two sessions on a real engine, sees the
// panel's listeners move to the second, sends position, cursor and spectrum events by hand and
// watches the adapter's dirty flag and timer. The factory must be in place before the first
// session is created and is withdrawn after the engine has gone.
class RecordingHub : public ViewUpdateHub
{
public:
    bool updateViews() override { return false; }
    void stopUpdateThreads() override {}
    void stopUpdateThreadsAtExit() override {}
    void setRecording(bool) override {}
    bool isRecording() const override { return false; }
    void setFrequencyConverter(const LinLogConverter*) override {}
    void setEggModels(FreqViewModelInput*, FreqViewModelSpectrogram*) override {}
    void setShortTermModel(ShortTermWaveViewModel2*) override {}
    void enableSpectrum(bool) override {}
    void waveSummaryGrown() override {}
    // Duplicates are not filtered out, so a count of one also shows that the panel registered just
    // once. The pointers are not owned.
    void addFreqViewRangeListener(FreqViewRangeListener* l) override { listeners.push_back(l); }
    void removeFreqViewRangeListener(FreqViewRangeListener* l) override
    {
        // Removes each entry equal to the pointer and leaves the list unchanged if there is none.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
    void addPlaybackCursorListener(PlaybackCursorListener* l) override { cursorListeners.push_back(l); }
    void removePlaybackCursorListener(PlaybackCursorListener* l) override
    {
        cursorListeners.erase(std::remove(cursorListeners.begin(), cursorListeners.end(), l), cursorListeners.end());
    }
    void addSpectrumUpdateUIListener(SpectrumUpdateUIListener* l) override { spectrumListeners.push_back(l); }
    void removeSpectrumUpdateUIListener(SpectrumUpdateUIListener* l) override
    {
        spectrumListeners.erase(std::remove(spectrumListeners.begin(), spectrumListeners.end(), l),
                                spectrumListeners.end());
    }
    std::vector<FreqViewRangeListener*> listeners;
    std::vector<PlaybackCursorListener*> cursorListeners;
    std::vector<SpectrumUpdateUIListener*> spectrumListeners;
};

// The arguments are ignored; each call makes a separate hub, which keeps the listener lists of the
// two sessions apart.
std::unique_ptr<ViewUpdateHub> makeRecordingHub(FileSession*, FreqViewModelInput*, FreqViewModelSpectrogram*,
                                                FreqViewModelSpectrum*)
{
    return std::make_unique<RecordingHub>();
}

// The cast is unchecked, so it holds just for sessions created while makeRecordingHub is the
// factory.
RecordingHub& hubOf(FileSession* s)
{
    return *static_cast<RecordingHub*>(s->timeRulerEventManager());
}

TEST(StatisticsPanelListeners, FollowTheActiveWindowAndPassHoverPositions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setViewUpdateHubFactory(&makeRecordingHub);
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
    {
        // The inner block ends the life of the panel, host and engine, in that order, while the
        // database and the factory are still in place.
        AppEngine engine(false, true);
        engine.createImplementation(false, &db);
        engine.deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        EngineAnalysisSources sources(&engine);
        AnalysisViewHost host(&sources);
        AnalysisViewDialog panel(&host);

        // The panel exists before any session, so it has to attach itself when this one becomes
        // active.
        FileSession* first = engine.createFileSession(true, nullptr, nullptr);
        ASSERT_NE(first->timeRulerEventManager(), nullptr);
        EXPECT_EQ(hubOf(first).listeners.size(), 1u);
        FileSession* second = engine.createFileSession(true, nullptr, nullptr);
        EXPECT_TRUE(hubOf(first).listeners.empty()) << "the window that is no longer active is left";
        // Fatal on failure, because front() is called on this list below and would be undefined on
        // an empty one.
        ASSERT_EQ(hubOf(second).listeners.size(), 1u);

        AnalysisViewAdapter* adapter = host.existingAdapter();
        ASSERT_EQ(adapter->currentSession(), sources.sessionSourceFor(second));
        adapter->context().position = 0;
        engine.options().enableHoverSpectrum = true;
        // Lets events already queued by opening the sessions run now, so they cannot set the flag
        // after it is cleared.
        QCoreApplication::processEvents();
        // Cleared right before the event, so that a set flag can be put down to the hover
        // position.
        adapter->context().dirty = false;
        hubOf(second).listeners.front()->freqViewPositionChanged(0.5, 8000);
        EXPECT_TRUE(adapter->context().dirty) << "a new hover position asks for a new document";

        // A cursor moved by a click or by playback: the read-outs follow the window's cursor.
        EXPECT_TRUE(hubOf(first).cursorListeners.empty());
        ASSERT_EQ(hubOf(second).cursorListeners.size(), 1u);
        adapter->context().dirty = false;
        second->setCursor(4800);
        // The recording hub sends nothing by itself, so the test delivers the cursor event in its
        // place.
        hubOf(second).cursorListeners.front()->playbackCursorChanged();
        EXPECT_TRUE(adapter->context().dirty) << "a moved cursor asks for a new document";

        // A new spectrum (one after another while playback or recording runs, with no other
        // event): the read-outs are built again from it.
        EXPECT_TRUE(hubOf(first).spectrumListeners.empty());
        ASSERT_EQ(hubOf(second).spectrumListeners.size(), 1u);
        QElapsedTimer clock;
        clock.start();
        // An update still pending from the steps above would hide the effect of the next event, so
        // the timer has to run out first. The limit of five seconds keeps a timer that never stops
        // from hanging the test.
        while (adapter->isTimerActive() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(adapter->isTimerActive());
        hubOf(second).spectrumListeners.front()->spectrumUpdated();
        EXPECT_TRUE(adapter->isTimerActive()) << "a new spectrum asks for a new document";
        host.analysisViewData().showMarkersOnly = true;
        // The clock was not restarted, so the ten seconds count from the same start as the five
        // above. The timer must be idle again, or the check that it stays idle would fail for the
        // wrong reason.
        while (adapter->isTimerActive() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        hubOf(second).spectrumListeners.front()->spectrumUpdated();
        EXPECT_FALSE(adapter->isTimerActive()) << "read-outs of markers only do not follow the spectrum";
        host.analysisViewData().showMarkersOnly = false;

        // Looked up before the session is closed, while it can still be found; afterwards the
        // pointer is compared and never followed.
        AnalysisSessionSource* secondSource = sources.existingSessionSourceFor(second);
        engine.closeFileSession(second);
        EXPECT_NE(adapter->currentSession(), secondSource) << "a closing window is forgotten";
    }
    // The factory is global to the program and would otherwise also serve sessions made by later
    // tests.
    setViewUpdateHubFactory(nullptr);
}

} // namespace AnalysisViewListenersTestDetail
