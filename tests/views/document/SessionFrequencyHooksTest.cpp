// The document adapter's answers to the frequency panes' hooks, over a real engine and window:
// the statistics panel's vibrato switch, the remembered context pane, and the long-term averages
// the engine's worker finished.

#include "DocumentFixture.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/readouts/EngineAnalysisSources.h"
#include "views/document/FileSessionViewAdapter.h"

#include <QCoreApplication>
#include <QObject>

#include <cmath>
#include <numbers>
#include <vector>

namespace SessionFrequencyHooksTest {

using DocumentTest::DocumentFixture;

constexpr int kRate = 16000;
// At 16000 Hz a 2048-point transform has bins 7.8125 Hz apart, so the 1000 Hz tone falls exactly
// on bin 128 and cannot be split between two neighbours.
constexpr int kFrame = 2048;

// Six seconds of a 1000 Hz sine computed on demand, so the expected peak is known and the averages
// need no recording on disk.
class ToneSource final : public WaveViewModelDataSource
{
public:
    int frameCount() override { return kRate * 6; }
    int sampleRate() override { return kRate; }
    // The phase comes from the absolute frame number, so overlapping reads agree on the frames
    // they share. Frames before 0 or from 96000 on are filled with silence, which lets a caller
    // read past either end.
    void readFrames(float* buffer, int start, int n, bool, bool) override
    {
        for (int i = 0; i < n; ++i) {
            const int k = start + i;
            buffer[i] = k >= 0 && k < frameCount()
                            ? static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * k / kRate))
                            : 0.0f;
        }
    }
};

// Hands the worker its settings and the tone. Requests keep a pointer to this object rather than a
// copy, so it has to live as long as a job may use it; the fixture therefore owns it.
class ToneParams final : public LTASParamSource
{
public:
    ToneParams()
    {
        settings.numPointsPerHDTransform = kFrame;
        settings.ltasTimeResolution = 10.0;
    }
    const Options::AnalyzerData& analyzerData() override { return settings; }
    const Options::AnalyzerDisplayType& displayType() override { return display; }
    WaveViewModelDataSource* dataSource() override { return &tone; }
    const SegmentBoundaries& segmentBoundaries() override { return boundaries; }
    SpectrumSmoothingKernel* smoothingKernel() override { return nullptr; }
    int frameLength() override { return settings.transformSize(kRate); }

    ToneSource tone;
    Options::AnalyzerData settings;
    Options::AnalyzerDisplayType display;
    SegmentBoundaries boundaries;
};

// What the painter would be handed, copied out while the walk holds the locks.
struct Seen
{
    bool pending;
    bool global;
    int viewNumber;
    uint32_t colour;
    int peakIndex;
    std::size_t bins;
    bool hasMap;
};

class Recorder final : public AverageSpectrumVisitor
{
public:
    void averageSpectrum(AverageSpectrum& a) override
    {
        // An average without a result is recorded as peak -1 and 0 bins, so a missing result fails
        // the later checks instead of being dereferenced here.
        seen.push_back({a.pending, a.global, a.viewNumber, a.colour, a.result ? a.result->maximumIndex : -1,
                        a.result ? a.result->spectrum.size() : 0, a.map != nullptr});
    }
    std::vector<Seen> seen;
};

// Opens a document window and keeps its adapter and session at hand. Tests queue averages with
// request(), let runWorker() finish them, and then look at what the adapter reports.
class SessionFrequencyHooks : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        openDocument(800, 600);
        ASSERT_NE(view->viewSession(), nullptr);
        adapter = view->viewSession();
        session = view->session();
    }

    void TearDown() override
    {
        // The worker reads params, a member of this fixture, so it is stopped before anything it
        // may be using is torn down.
        engine->ltasManager().stopAndWait(true);
        // A host is a local object of the test that installed it, so the engine must not carry its
        // address into the base class teardown.
        if (EngineInternals::implementationOf(*engine))
            engine->setAnalysisViewHost(nullptr);
        DocumentFixture::TearDown();
    }

    void request(std::int64_t markerId, int window, FrameRange range, std::int32_t colour)
    {
        // A selection is queued with marker 0 and its window's number, a marker with its own id
        // and window -1. The request points at the range parameter, which lives only until this
        // method returns, so addJob must be done with that pointer by then.
        LTASRequest r;
        r.fileId = session->fileId();
        r.markerId = markerId;
        r.windowSerial = window;
        r.colour = colour;
        r.paramSource = &params;
        r.range = &range;
        engine->ltasManager().addJob(r);
    }

    // Runs the engine's worker to its end and delivers its queued end notice to the engine.
    void runWorker()
    {
        LTASManager& ltas = engine->ltasManager();
        ltas.startIfEnabled();
        // A failed assertion leaves this helper only, not the calling test, which then goes on and
        // fails at its own checks.
        ASSERT_TRUE(ltas.wait(30000));
        QCoreApplication::processEvents();
    }

    ToneParams params;
    FileSessionViewAdapter* adapter = nullptr;
    FileSession* session = nullptr;
};

TEST_F(SessionFrequencyHooks, VibratoReadoutFollowsTheOpenPanelsVibratoSwitch)
{
    // The same adapter is addressed through both of its interfaces, since frequency panes and time
    // panes each ask through their own.
    FreqViewSession& frequencyPanes = *adapter;
    ViewSession& timePanes = *adapter;
    EXPECT_FALSE(frequencyPanes.vibratoReadoutActive()) << "no statistics panel";

    EngineAnalysisSources sources(engine.get());
    AnalysisViewHost host(&sources);
    engine->setAnalysisViewHost(&host);
    // The vibrato bit is set before the panel's adapter exists, so the false answer that follows
    // can only come from the missing adapter.
    host.analysisViewData().activeTypes = AnalysisViewData::VibratoBit | AnalysisViewData::PitchBit;
    EXPECT_FALSE(frequencyPanes.vibratoReadoutActive()) << "panel closed (no adapter)";

    // Called for its effect: it brings the panel's adapter into being, and the result is not
    // needed.
    host.analysisViewAdapter();
    EXPECT_TRUE(frequencyPanes.vibratoReadoutActive());
    EXPECT_TRUE(timePanes.vibratoReadoutActive());

    host.analysisViewData().activeTypes = AnalysisViewData::PitchBit;
    EXPECT_FALSE(frequencyPanes.vibratoReadoutActive()) << "vibrato read-out switched off";

    // Vibrato is switched back on before the release, so the last false answer is due to the
    // released adapter and not to the switch.
    host.analysisViewData().activeTypes = AnalysisViewData::VibratoBit;
    host.releaseAnalysisViewAdapter();
    EXPECT_FALSE(timePanes.vibratoReadoutActive()) << "panel released its adapter";
    // The host is destroyed at the end of this test, so the engine has to let go of it first.
    engine->setAnalysisViewHost(nullptr);
}

TEST_F(SessionFrequencyHooks, ContextPaneReachesTheDocumentController)
{
    QObject pane;
    // The cast makes the call through the interface the frequency panes hold. The null call below
    // then shows that a remembered pane can be forgotten again.
    static_cast<FreqViewSession*>(adapter)->setContextPane(&pane);
    EXPECT_EQ(view->contextPane(), &pane);
    static_cast<FreqViewSession*>(adapter)->setContextPane(nullptr);
    EXPECT_EQ(view->contextPane(), nullptr);
}

TEST_F(SessionFrequencyHooks, FinishedAveragesReachThePainterWithTheirOwnerAndState)
{
    const int window = adapter->viewNumber();
    // The averages' bins are laid along the spectrum pane, which needs its geometry.
    session->setViewGeometry(true, 400, 300, true, 200, 300);
    EXPECT_TRUE(adapter->ltasRange().isEmpty()) << "nothing requested yet";
    Recorder none;
    adapter->visitAverageSpectra(none);
    EXPECT_TRUE(none.seen.empty());

    // One selection of this window, one marker and one selection of another window. Their
    // different colours show later that no result was attached to the wrong owner.
    request(0, window, FrameRange(kRate, 3 * kRate), 0x0000ff);
    request(7, -1, FrameRange(4 * kRate, 5 * kRate), 0x00ff00);
    request(0, window + 100, FrameRange(0, kRate), 0xff0000);
    // The worker has not run yet, so this range comes from the queued request and not from a
    // finished average. The other two requests must not affect it.
    EXPECT_EQ(adapter->ltasRange(), FrameRange(kRate, 3 * kRate));
    runWorker();

    Recorder recorder;
    adapter->visitAverageSpectra(recorder);
    // The ready list: the two selections in (file, marker) order, then the marker.
    ASSERT_EQ(recorder.seen.size(), 3u);
    // 1000 * 2048 / 16000 = 128. The check below allows one bin either way.
    const int peak = int(std::lround(1000.0 * kFrame / kRate));
    for (const Seen& s : recorder.seen) {
        EXPECT_FALSE(s.pending);
        EXPECT_TRUE(s.hasMap);
        EXPECT_EQ(s.bins, std::size_t(kFrame / 2));
        EXPECT_NEAR(s.peakIndex, peak, 1);
    }
    int ours = 0, others = 0, markers = 0;
    for (const Seen& s : recorder.seen) {
        if (s.global) {
            ++markers;
            EXPECT_EQ(s.colour, 0x00ff00u);
        } else if (s.viewNumber == window) {
            ++ours;
            EXPECT_EQ(s.colour, 0x0000ffu);
        } else {
            ++others;
            EXPECT_EQ(s.viewNumber, window + 100);
            EXPECT_EQ(s.colour, 0xff0000u);
        }
    }
    EXPECT_EQ(ours, 1);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(markers, 1);
    EXPECT_FALSE(recorder.seen.back().pending);
    EXPECT_TRUE(recorder.seen.back().global) << "marker averages follow the selections";

    // A selection that moved keeps its old curve until the worker has averaged the new range.
    request(0, window, FrameRange(2 * kRate, 4 * kRate), 0x0000ff);
    // The new request has the same file, marker and window as the first one, so it takes that
    // one's place: the range changes at once while the list below still has three entries.
    EXPECT_EQ(adapter->ltasRange(), FrameRange(2 * kRate, 4 * kRate));
    Recorder moved;
    adapter->visitAverageSpectra(moved);
    ASSERT_EQ(moved.seen.size(), 3u);
    // Just the moved selection may be pending; the marker and the other window's selection keep
    // their finished state.
    for (const Seen& s : moved.seen)
        EXPECT_EQ(s.pending, !s.global && s.viewNumber == window);

    // A cancelled selection has no range and is not drawn.
    engine->ltasManager().cancelJob(session->fileId(), 0, window);
    EXPECT_TRUE(adapter->ltasRange().isEmpty());
    Recorder cancelled;
    adapter->visitAverageSpectra(cancelled);
    ASSERT_EQ(cancelled.seen.size(), 3u) << "the ready list keeps the job until the next pass";
    for (const Seen& s : cancelled.seen)
        EXPECT_EQ(s.pending, !s.global && s.viewNumber == window);
}

} // namespace SessionFrequencyHooksTest
