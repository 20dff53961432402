// Average spectra of markers through the real engine and its real average worker: the worker's
// marker jobs follow the markers' boxes, ranges, texts, deletions and closed files, the finished
// averages reach the ready list the spectrum pane draws, and marker notifications reach the
// listeners only once the program runs, never the raiser and never twice over.
#include "fakes/EngineFixture.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/control/session/FileSession.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace MarkerAverageSpectraTestDetail {

constexpr int kRate = 16000;
constexpr int kFrames = 2 * kRate;

struct JobView
{
    FrameRange range;
    std::wstring name;
};

class CountingListener : public FileMarkerListener
{
public:
    void onMarkersChanged() override
    {
        ++changes;
        if (onChange)
            onChange();
    }
    void onMarkerChanged(FileMarker* marker) override { changedIds.push_back(marker ? marker->id : 0); }

    int changes = 0;
    std::vector<std::int64_t> changedIds;
    std::function<void()> onChange;
};

class MarkerAverageSpectra : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->markStarted();
        engine->mainWindowShown();
    }

    FileSession* open(const QString& name, double frequency)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(EngineFakes::writeSineWav(path, kRate, kFrames, frequency, 8000.0));
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        EXPECT_TRUE(s->openFile(path.toStdWString(), nullptr));
        return s;
    }

    static std::int64_t addMarker(FileSession& s, int start, int end, const std::wstring& text)
    {
        s.setSelection(FrameRange(start, end));
        return FileManagerCommands::SessionEditor(s.editingSession()).addMarker(false, kMarkerCodeAuto, text);
    }

    static FileMarker& marker(FileSession& s, std::int64_t id)
    {
        FileMarker* m = s.fileMarkers().findMarker(id);
        EXPECT_NE(m, nullptr);
        return *m;
    }

    void tick(FileSession& s, std::int64_t id, bool on)
    {
        FileMarker m = marker(s, id);
        m.compare = on;
        engine->storeMarker(m, nullptr, on, true);
    }

    // The live (not withdrawn) marker job of the worker, read from its own job list.
    std::optional<JobView> job(std::int64_t fileId, std::int64_t markerId)
    {
        LTASManager& ltas = engine->ltasManager();
        QMutexLocker lock(&ltas.jobMutex());
        const LTASJob* j = ltas.findJob(fileId, markerId, -1);
        if (!j || j->removed)
            return std::nullopt;
        return JobView{j->range, j->name};
    }

    // Lets the worker finish its passes and the engine hear of it.
    void settle()
    {
        LTASManager& ltas = engine->ltasManager();
        QElapsedTimer clock;
        clock.start();
        do {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        } while ((ltas.isRunning() || clock.elapsed() < 50) && clock.elapsed() < 20000);
        QCoreApplication::processEvents();
    }

    // The finished average of a marker in the ready list the spectrum pane draws, or null.
    const SpectrumResult* readyAverage(std::int64_t fileId, std::int64_t markerId)
    {
        LTASManager& ltas = engine->ltasManager();
        for (int i = 0; i < ltas.readyJobCount(); ++i) {
            const LTASJobPtr& j = ltas.readyJob(i);
            if (j && j->fileId == fileId && j->markerId == markerId && !j->removed && !j->needsCompute) {
                QMutexLocker lock(&j->model->bufferMutex);
                return j->model->frontBuffer();
            }
        }
        return nullptr;
    }
};

} // namespace MarkerAverageSpectraTestDetail

using MarkerAverageSpectraTestDetail::CountingListener;
using MarkerAverageSpectraTestDetail::MarkerAverageSpectra;

TEST_F(MarkerAverageSpectra, JobsFollowTheBoxesRangesTextsDeletionsAndClosedFiles)
{
    Options::AnalyzerDisplayType& display = impl().options().analyzerDisplayType();
    display.displayAverageSpectrum = false;
    display.displaySmoothedAverageSpectra = false;

    FileSession* s = open(QStringLiteral("a.wav"), 440.0);
    const std::int64_t file = s->fileId();
    const std::int64_t a = addMarker(*s, 1000, 9000, L"a");
    const std::int64_t b = addMarker(*s, 12000, 20000, L"b");
    engine->notifyMarkersChanged();
    EXPECT_FALSE(job(file, a)) << "no box, no job";

    tick(*s, a, true);
    ASSERT_TRUE(job(file, a));
    EXPECT_EQ(job(file, a)->range, FrameRange(1000, 9000));
    EXPECT_FALSE(job(file, b));
    EXPECT_TRUE(display.displayAverageSpectrum) << "a ticked average must be visible";

    settle();
    const SpectrumResult* average = readyAverage(file, a);
    ASSERT_NE(average, nullptr) << "the worker's average reaches the ready list";
    EXPECT_FALSE(average->spectrum.empty());

    // Moved and renamed in the current window: the job takes both, and the moved range is
    // averaged again.
    marker(*s, a).range = FrameRange(2000, 6000);
    marker(*s, a).text = L"a2";
    engine->notifyMarkersChanged();
    ASSERT_TRUE(job(file, a));
    EXPECT_EQ(job(file, a)->range, FrameRange(2000, 6000));
    EXPECT_EQ(job(file, a)->name, L"a2");

    // The box flag set on the marker itself (a second window's panel) gets a job at the next
    // notification; deleting the marker withdraws it.
    marker(*s, b).compare = true;
    engine->notifyMarkersChanged();
    ASSERT_TRUE(job(file, b));
    s->fileMarkers().selectOnly(b);
    FileManagerCommands::SessionEditor(s->editingSession()).removeSelectedMarkers();
    engine->notifyMarkersChanged();
    EXPECT_FALSE(job(file, b));

    // Unticking withdraws; reanalysing brings ticked ones back for computing.
    tick(*s, a, false);
    EXPECT_FALSE(job(file, a));
    tick(*s, a, true);
    settle();
    ASSERT_NE(readyAverage(file, a), nullptr);
    engine->reanalyzeMarkers();
    {
        LTASManager& ltas = engine->ltasManager();
        QMutexLocker lock(&ltas.jobMutex());
        const LTASJob* j = ltas.findJob(file, a, -1);
        ASSERT_NE(j, nullptr);
        EXPECT_FALSE(j->removed);
    }
    settle();
    ASSERT_NE(readyAverage(file, a), nullptr);

    // Closing the file withdraws its averages.
    engine->closeFileSession(s);
    EXPECT_FALSE(job(file, a));
    settle();
    EXPECT_EQ(readyAverage(file, a), nullptr);
}

TEST_F(MarkerAverageSpectra, OnlyTheCurrentWindowsTickedMarkersGainJobsAndStoreAllTicksThemAll)
{
    FileSession* first = open(QStringLiteral("a.wav"), 440.0);
    const std::int64_t a = addMarker(*first, 1000, 4000, L"a");
    FileSession* second = open(QStringLiteral("b.wav"), 660.0);
    const std::int64_t b1 = addMarker(*second, 1000, 4000, L"b1");
    const std::int64_t b2 = addMarker(*second, 5000, 9000, L"b2");
    ASSERT_EQ(engine->currentFileSession(), second);

    marker(*first, a).compare = true;
    engine->notifyMarkersChanged();
    EXPECT_FALSE(job(first->fileId(), a)) << "another window's markers are queued when it is current";

    engine->storeAllMarkers();
    EXPECT_TRUE(job(second->fileId(), b1));
    EXPECT_TRUE(job(second->fileId(), b2));
    EXPECT_TRUE(marker(*second, b2).compare);

    impl().activateFileSession(first, false);
    EXPECT_TRUE(job(first->fileId(), a));
    EXPECT_TRUE(job(second->fileId(), b1)) << "an open window's averages stay";
}

TEST_F(MarkerAverageSpectra, NotificationsWaitForTheWindowSkipTheRaiserAndAreNotNested)
{
    FileSession* s = open(QStringLiteral("a.wav"), 440.0);
    const std::int64_t a = addMarker(*s, 1000, 4000, L"a");
    CountingListener raiser, other;
    engine->addFileMarkerListener(&raiser);
    engine->addFileMarkerListener(&other);

    engine->notifyMarkersChanged(&raiser);
    EXPECT_EQ(raiser.changes, 0);
    EXPECT_EQ(other.changes, 1);

    // A listener that answers with another notification does not start a second round.
    other.onChange = [this] { engine->notifyMarkersChanged(); };
    engine->notifyMarkersChanged();
    EXPECT_EQ(other.changes, 2);
    EXPECT_EQ(raiser.changes, 1);
    other.onChange = nullptr;

    engine->startShutdown();
    engine->notifyMarkersChanged();
    EXPECT_EQ(other.changes, 2) << "nothing during shutdown";
    impl().cancelShutdown();

    // One changed marker: its average is queued and every listener hears of that marker.
    marker(*s, a).compare = true;
    engine->notifySingleMarkerChange(&marker(*s, a));
    EXPECT_TRUE(job(s->fileId(), a));
    EXPECT_EQ(raiser.changedIds, std::vector<std::int64_t>{a});
    EXPECT_EQ(other.changedIds, std::vector<std::int64_t>{a});

    engine->removeFileMarkerListener(&raiser);
    engine->removeFileMarkerListener(&other);
}

using MarkerNotificationsAtStart = EngineFakes::EngineFixture;

TEST_F(MarkerNotificationsAtStart, NothingIsToldBeforeTheMainWindowWasShown)
{
    CountingListener listener;
    engine->addFileMarkerListener(&listener);
    engine->markStarted();
    engine->notifyMarkersChanged();
    EXPECT_EQ(listener.changes, 0);
    engine->mainWindowShown();
    engine->notifyMarkersChanged();
    EXPECT_EQ(listener.changes, 1);
    engine->removeFileMarkerListener(&listener);
}
