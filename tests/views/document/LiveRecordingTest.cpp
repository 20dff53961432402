// A recording that grows block by block through the engine's recording state, with the engine
// ticked at 60 Hz as the main window's presented frames would: the spectrogram columns, the
// spectra and the EGG-history columns computed on the update threads reach the GUI thread in
// order, and every column and spectrum the GUI takes is whole (it shows the tone that was
// sounding at its own time, or the contact quotient of the EGG that was recorded).
#include "DocumentFixture.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "views/TimeRulerEventManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace LiveRecordingTest {

constexpr int kRate = 48000;
constexpr int kBlockFrames = kRate / 100; // 10 ms
constexpr double kSeconds = 4.0;

// The tone sounding at time t: a glide of two octaves, 300 Hz up to 1200 Hz over the recording.
double toneAt(double t)
{
    return 300.0 * std::pow(2.0, 2.0 * t / kSeconds);
}

double cents(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}

// The EGG of the voice's cycles: the folds close (a steep rise) at kClosing and open (a slower
// fall) at kOpening of every period, so the contact quotient is their distance.
constexpr double kClosing = 0.2;
constexpr double kOpening = 0.6;
constexpr double kContactQuotient = kOpening - kClosing;

// 0 -> 1 raised-cosine step of `width` centred at `centre` (in periods).
double eggStep(double phase, double centre, double width)
{
    const double d = phase - centre;
    if (d <= -width / 2)
        return 0.0;
    if (d >= width / 2)
        return 1.0;
    return 0.5 - 0.5 * std::cos(M_PI * (d + width / 2) / width);
}

// The EGG at a position in the cycle (0 to 1); the cycle starts half-way through the open phase
// so that both steps lie whole inside it.
double eggAt(double cycle)
{
    const double middle = std::fmod((kOpening + kClosing + 1.0) / 2.0, 1.0);
    const double phase = std::fmod(cycle - middle + 2.0, 1.0);
    const double rise = std::fmod(kClosing - middle + 1.0, 1.0);
    const double fall = rise + kContactQuotient;
    return 0.8 * eggStep(phase, rise, 0.06) * (1.0 - eggStep(phase, fall, 0.15)) - 0.2;
}

// An input device that is a generator: while started, its own thread hands 10 ms blocks of
// 16-bit stereo to the engine in real time, as a sound card's callback would, and stops after
// kSeconds of sound: the glide sung on the left, the EGG of its cycles on the right.
class GlideInput final : public RecorderBase
{
public:
    ~GlideInput() override { stop(false); }
    bool isActive() override { return running.load(); }
    bool start() override
    {
        stop(false);
        running = true;
        worker = std::thread([this] { run(); });
        return true;
    }
    void stop(bool restart) override
    {
        running = false;
        if (worker.joinable())
            worker.join();
        if (restart)
            start();
    }
    void setClient(RecorderClient* c) override
    {
        std::lock_guard<std::mutex> lock(clientMutex);
        client = c;
    }

    std::atomic<int> framesDelivered{0};

private:
    void run()
    {
        std::vector<std::int16_t> block(static_cast<size_t>(kBlockFrames) * 2);
        double phase = 0.0;
        int frame = 0;
        auto due = std::chrono::steady_clock::now();
        while (running.load() && frame < static_cast<int>(kSeconds * kRate)) {
            for (int i = 0; i < kBlockFrames; ++i) {
                phase += 2.0 * M_PI * toneAt(static_cast<double>(frame + i) / kRate) / kRate;
                block[static_cast<size_t>(2 * i)] = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(phase)));
                const double cycle = std::fmod(phase / (2.0 * M_PI), 1.0);
                block[static_cast<size_t>(2 * i + 1)] = static_cast<std::int16_t>(std::lround(20000.0 * eggAt(cycle)));
            }
            {
                std::lock_guard<std::mutex> lock(clientMutex);
                if (client)
                    client->onAudioData(reinterpret_cast<const uint8_t*>(block.data()),
                                        static_cast<int>(block.size() * sizeof(std::int16_t)), 0.0);
            }
            frame += kBlockFrames;
            framesDelivered = frame;
            due += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(due);
        }
    }

    std::mutex clientMutex;
    RecorderClient* client = nullptr;
    std::atomic<bool> running{false};
    std::thread worker;
};

// Stands where the spectrogram and spectrum panes stand: the column notice comes on the
// spectrogram thread and goes on queued, and on the GUI thread the columns are taken from the
// store as the painter takes them; spectra are taken by the hub's hand-over on the GUI thread.
// The EGG history's notices come on its own thread and its columns are taken the same way.
class GuiSide final : public QObject,
                      public FreqViewRangeThreadListener,
                      public SpectrumUpdateUIListener,
                      public EggHistoryListener
{
public:
    GuiSide(FileSession* session, TimeRulerEventManager* hub) : session(session), hub(hub) {}

    void spectrogramRangeComputed(const FrameRange&) override
    {
        ++notices;
        noticesOffGui += QThread::currentThread() != thread() ? 1 : 0;
        ++pendingTakes;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

    void eggHistoryRangeComputed(const FrameRange&) override
    {
        ++eggNotices;
        eggNoticesOffGui += QThread::currentThread() != thread() ? 1 : 0;
        ++pendingEggTakes;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

    // The notices' events carry nothing: what is to be taken is counted in atomics, so the GUI
    // thread reads nothing the notifying thread wrote through Qt's event queue, whose locks
    // ThreadSanitizer cannot see.
    void customEvent(QEvent*) override
    {
        for (int n = pendingTakes.exchange(0); n > 0; --n)
            takeColumns();
        for (int n = pendingEggTakes.exchange(0); n > 0; --n)
            takeEggColumns();
    }

    void takeEggColumns()
    {
        ++eggTakes;
        FreqViewModelSpectrogram* model = session->eggSpectrogramModel();
        if (!model) {
            ++faults.eggModelMissing;
            return;
        }
        takeColumns(model->columnStore(), [this](const SpectrogramFrame& f, int c) { checkEggColumn(f, c); });
    }

    // Takes what the store holds for display the way the painter does, handing each new column to
    // check, until the store has nothing more.
    template <typename Check>
    static void takeColumns(SpectrogramColumnStore& store, Check check)
    {
        do {
            SpectrogramFrame& f = store.takeForDisplay();
            if (f.blockCount > 0 || f.dirty)
                store.acceptRingState(f);
            for (int b = 0; b < f.blockCount; ++b) {
                const ColumnBlock& block = f.blocks[static_cast<size_t>(b)];
                for (int c = block.start; c < block.end; ++c)
                    check(f, c);
            }
        } while (store.releaseDisplayed());
    }

    // A column's record: cycle found, contact quotient, closing and opening positions in the
    // cycle (-1 to 1). The recorded EGG closes at kClosing and opens at kOpening of each period.
    void checkEggColumn(const SpectrogramFrame& f, int c)
    {
        const float* record = f.columnData(c);
        if (!record || f.framesPerColumn <= 0)
            return;
        for (int i = 0; i < f.rowMap.columnLength(); ++i)
            if (!std::isfinite(record[i])) {
                ++faults.eggNotFinite;
                return;
            }
        ++eggColumns;
        if (c <= lastEggColumn && !f.dirty)
            ++faults.eggColumnAgain;
        if (c > lastEggColumn)
            lastEggColumn = c;
        if (record[0] <= 0.0f)
            return;
        ++eggCycles;
        const bool wrong = std::fabs(record[1] - kContactQuotient) > 0.02 ||
                           std::fabs(record[3] - record[2] - 2.0 * kContactQuotient) > 0.04;
        if (wrong && faults.eggWrongContact++ == 0)
            firstWrongEgg = {c, record[1], record[2], record[3], toneAt(static_cast<double>(c) * f.framesPerColumn / kRate)};
    }

    void spectrumUpdated() override
    {
        if (QThread::currentThread() != thread())
            ++faults.spectrumOffGui;
        const SpectrumResult* r = session->spectrumModel().frontBuffer();
        if (r->spectrum.empty() || r->sampleRange.isEmpty())
            return;
        if (r->sampleRange.start == lastSpectrum.start && r->sampleRange.end == lastSpectrum.end)
            return;
        ++spectra;
        if (r->sampleRange.end < lastSpectrum.end)
            ++faults.spectrumBackwards;
        if (r->sampleRange.end > session->fileManager()->frameCount())
            ++faults.spectrumPastFileEnd;
        lastSpectrum = r->sampleRange;
        // Whole spectra only: every value finite, and the peak at the tone of the frame's middle.
        for (float v : r->spectrum)
            if (!std::isfinite(v)) {
                ++faults.spectrumNotFinite;
                break;
            }
        // Before the first samples arrive the spectrum is that of silence.
        if (r->sampleRange.start < 0)
            return;
        const double binHz = kRate / 2.0 / static_cast<double>(r->spectrum.size());
        const double peakHz = (r->maximumIndex + 0.5) * binHz;
        const double middle = 0.5 * (r->sampleRange.start + r->sampleRange.end) / kRate;
        if (std::fabs(cents(peakHz, toneAt(middle))) > 60.0 + 1200.0 * std::log2(1.0 + binHz / peakHz)) {
            if (faults.spectrumWrongTone++ == 0)
                firstWrongSpectrum = {r->sampleRange, peakHz, toneAt(middle), session->fileManager()->frameCount()};
        }
    }

    void takeColumns()
    {
        ++takes;
        takeColumns(session->spectrogramModel().columnStore(),
                    [this](const SpectrogramFrame& f, int c) { checkColumn(f, c); });
    }

    void checkColumn(const SpectrogramFrame& f, int c)
    {
        const float* values = f.columnData(c);
        if (!values || f.framesPerColumn <= 0)
            return;
        const int n = f.rowMap.columnLength();
        const int centre = c * f.framesPerColumn;
        int best = 0;
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(values[i])) {
                ++faults.columnNotFinite;
                return;
            }
            if (values[i] > values[best])
                best = i;
        }
        const double peakHz = f.rowMap.converter.toValue(f.rowMap.pointPosition[static_cast<size_t>(best)]);
        ++columns;
        if (std::fabs(cents(peakHz, toneAt(static_cast<double>(centre) / kRate))) > 150.0) {
            if (faults.columnWrongTone++ == 0)
                firstWrong = {c, peakHz, toneAt(static_cast<double>(centre) / kRate)};
        }
        if (c <= lastColumn && !f.dirty)
            ++faults.columnAgain;
        if (c > lastColumn)
            lastColumn = c;
    }

    struct Faults {
        int spectrumOffGui = 0;
        int spectrumBackwards = 0;
        int spectrumPastFileEnd = 0;
        int spectrumNotFinite = 0;
        int spectrumWrongTone = 0;
        int columnNotFinite = 0;
        int columnWrongTone = 0;
        int columnAgain = 0;
        int eggModelMissing = 0;
        int eggNotFinite = 0;
        int eggColumnAgain = 0;
        int eggWrongContact = 0;
    } faults;
    struct WrongEgg {
        int column = 0;
        double contactQuotient = 0.0;
        double closing = 0.0;
        double opening = 0.0;
        double f0 = 0.0;
    } firstWrongEgg;
    struct Wrong {
        int column = 0;
        double seen = 0.0;
        double expected = 0.0;
    } firstWrong;
    struct WrongSpectrum {
        FrameRange samples;
        double seen = 0.0;
        double expected = 0.0;
        int recorded = 0;
    } firstWrongSpectrum;
    FileSession* session;
    TimeRulerEventManager* hub;
    std::atomic<int> notices{0};
    std::atomic<int> noticesOffGui{0};
    int takes = 0;
    int columns = 0;
    int lastColumn = -1;
    int spectra = 0;
    FrameRange lastSpectrum{-1, -1};
    std::atomic<int> eggNotices{0};
    std::atomic<int> eggNoticesOffGui{0};
    std::atomic<int> pendingTakes{0};
    std::atomic<int> pendingEggTakes{0};
    int eggTakes = 0;
    int eggColumns = 0;
    int eggCycles = 0;
    int lastEggColumn = -1;
};

class LiveRecording : public DocumentTest::DocumentFixture
{
};

TEST_F(LiveRecording, ColumnsSpectraAndEggCyclesOfAGrowingRecordingReachTheGuiInOrderAndWhole)
{
    DeviceOptionsManager& device = engine->deviceOptions();
    device.setInputSamplingRate(kRate);
    device.setInputChannelFormat(ChannelFormat::AudioLeftEggRight);
    device.setInputBitDepthType(BitDepthType::Int16);
    auto owned = std::make_unique<GlideInput>();
    GlideInput* input = owned.get();
    EngineInternals::implementationOf(*engine)->setRecorder(std::move(owned));
    engine->initialize();
    options().analyzerDisplayMode = 3;
    // Spectrogram, spectrum and the EGG history.
    options().windowLayout.windowVisibility = 0x8 | 0x80 | 0x10000;
    // The colour map's top lies above the tone's level, so no column clips its peak.
    options().analyzerData.colorMapTop = 10.0;
    openDocument(900, 600);
    if (HasFatalFailure())
        return;
    FileSession* session = view->session();
    // The window is laid out and shown before recording starts.
    view->commitChangesAndUpdateViews(true);
    TimeRulerEventManager* hub = sessionEventManager(session->timeRulerEventManager());
    ASSERT_NE(hub, nullptr);
    // The panes would register themselves; here the test stands in their place.
    GuiSide gui(session, hub);
    hub->addFreqViewRangeThreadListener(&gui);
    hub->addSpectrumUpdateUIListener(&gui);
    hub->spectrogramViewPresent = true;
    hub->spectrumViewPresent = true;
    hub->addEggHistoryListener(&gui);

    engine->startRecording();
    ASSERT_EQ(engine->currentStateId(), EngineStateId::Recording) << "recording did not start";
    ASSERT_EQ(engine->currentFileSession(), session) << "the empty window is the one recorded into";
    ASSERT_NE(session->eggSpectrogramModel(), nullptr);
    ASSERT_TRUE(hub->hasEggThread());
    ASSERT_NE(session->shortTermWaveViewModel(), nullptr);
    EXPECT_TRUE(session->shortTermWaveViewModel()->hasEggChannel());

    // Ticks at 60 Hz until the generator has delivered all of its sound, then a little longer.
    QElapsedTimer clock;
    clock.start();
    auto due = std::chrono::steady_clock::now();
    const int total = static_cast<int>(kSeconds * kRate);
    int ticks = 0;
    while (clock.elapsed() < 30000 && session->fileManager()->frameCount() < total) {
        engine->tick();
        ++ticks;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        due += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due);
    }
    EXPECT_EQ(session->fileManager()->frameCount(), total);
    EXPECT_GE(input->framesDelivered.load(), total);
    engine->stopAll(true);
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    hub->stopUpdateThreads();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    hub->removeSpectrumUpdateUIListener(&gui);
    hub->removeFreqViewRangeThreadListener(&gui);
    hub->removeEggHistoryListener(&gui);

    EXPECT_GE(ticks, static_cast<int>(kSeconds * 60 * 0.9));
    // Columns came in many hand-overs as the sound grew, not in one at the end.
    EXPECT_GT(gui.takes, 20);
    EXPECT_GT(gui.columns, 100);
    // The notices come on the spectrogram thread, the columns are taken on the GUI thread.
    EXPECT_EQ(gui.noticesOffGui.load(), gui.notices.load());
    EXPECT_EQ(gui.faults.columnNotFinite, 0);
    EXPECT_EQ(gui.faults.columnWrongTone, 0) << "column " << gui.firstWrong.column << " shows "
                                             << gui.firstWrong.seen << " Hz where " << gui.firstWrong.expected
                                             << " Hz sounded";
    EXPECT_EQ(gui.faults.columnAgain, 0) << "a column came twice or out of order";
    // The last column reached covers the end of the recording.
    const int hop = session->spectrogramModel().columnStore().frame(0).framesPerColumn;
    EXPECT_GT(gui.lastColumn * std::max(hop, 1), total - kRate / 2);

    EXPECT_GT(gui.spectra, 20) << "spectra follow the recording";
    EXPECT_EQ(gui.faults.spectrumOffGui, 0);
    EXPECT_EQ(gui.faults.spectrumBackwards, 0);
    EXPECT_EQ(gui.faults.spectrumPastFileEnd, 0);
    EXPECT_EQ(gui.faults.spectrumNotFinite, 0);
    EXPECT_EQ(gui.faults.spectrumWrongTone, 0)
        << "the spectrum of samples [" << gui.firstWrongSpectrum.samples.start << ", "
        << gui.firstWrongSpectrum.samples.end << ") peaks at " << gui.firstWrongSpectrum.seen << " Hz where "
        << gui.firstWrongSpectrum.expected << " Hz sounded (" << gui.firstWrongSpectrum.recorded << " recorded)";
    EXPECT_GT(gui.lastSpectrum.end, total - kRate / 2);

    // The EGG history: notices on its own thread, columns taken on the GUI thread in many
    // hand-overs, in order, each with a cycle whose contact quotient is the recorded one.
    EXPECT_EQ(gui.faults.eggModelMissing, 0);
    EXPECT_EQ(gui.eggNoticesOffGui.load(), gui.eggNotices.load());
    EXPECT_GT(gui.eggTakes, 20);
    EXPECT_EQ(gui.faults.eggNotFinite, 0);
    EXPECT_EQ(gui.faults.eggColumnAgain, 0) << "an EGG-history column came twice or out of order";
    EXPECT_GT(gui.eggCycles, 100);
    EXPECT_GT(gui.eggCycles, gui.eggColumns * 9 / 10) << "columns without a cycle";
    EXPECT_EQ(gui.faults.eggWrongContact, 0)
        << "column " << gui.firstWrongEgg.column << " (" << gui.firstWrongEgg.f0 << " Hz) has the contact quotient "
        << gui.firstWrongEgg.contactQuotient << ", closing " << gui.firstWrongEgg.closing << " and opening "
        << gui.firstWrongEgg.opening << " where " << kContactQuotient << " was recorded";
    const int eggHop = session->eggHistoryModel()->hopSize;
    EXPECT_GT(gui.lastEggColumn * std::max(eggHop, 1), total - kRate / 2);
}

} // namespace LiveRecordingTest
