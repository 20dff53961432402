// A recording that grows block by block through the engine's recording state, with the engine
// ticked at 60 Hz as the main window's presented frames would: the spectrogram columns and the
// spectra computed on the update threads reach the GUI thread in order, and every column and
// spectrum the GUI takes is whole (it shows the tone that was sounding at its own time).
#include "DocumentFixture.h"

#include "Engine/audio/AudioFormat.h"
#include "Engine/audio/PlayerBase.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/storage/FileManager.h"
#include "Engine/viewmodel/FreqViewModelSpectrogram.h"
#include "Engine/viewmodel/FreqViewModelSpectrum.h"
#include "Engine/viewmodel/SpectrogramColumnStore.h"
#include "views/TimeRulerEventManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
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

// An input device that is a generator: while started, its own thread hands 10 ms blocks of the
// glide (16-bit stereo, both channels alike) to the engine in real time, as a sound card's
// callback would, and stops after kSeconds of sound.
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
                const auto v = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(phase)));
                block[static_cast<size_t>(2 * i)] = v;
                block[static_cast<size_t>(2 * i + 1)] = v;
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
class GuiSide final : public QObject, public FreqViewRangeThreadListener, public SpectrumUpdateUIListener
{
public:
    GuiSide(FileSession* session, TimeRulerEventManager* hub) : session(session), hub(hub) {}

    void spectrogramRangeComputed(const FrameRange&) override
    {
        ++notices;
        noticesOffGui += QThread::currentThread() != thread() ? 1 : 0;
        QMetaObject::invokeMethod(this, [this] { takeColumns(); }, Qt::QueuedConnection);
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
        SpectrogramColumnStore& store = session->spectrogramModel().columnStore();
        do {
            SpectrogramFrame& f = store.takeForDisplay();
            if (f.blockCount > 0 || f.dirty)
                store.acceptRingState(f);
            for (int b = 0; b < f.blockCount; ++b) {
                const ColumnBlock& block = f.blocks[static_cast<size_t>(b)];
                for (int c = block.start; c < block.end; ++c)
                    checkColumn(f, c);
            }
        } while (store.releaseDisplayed());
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
    } faults;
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
};

class LiveRecording : public DocumentTest::DocumentFixture
{
};

TEST_F(LiveRecording, ColumnsAndSpectraOfAGrowingRecordingReachTheGuiInOrderAndWhole)
{
    DeviceOptionsManager& device = engine->deviceOptions();
    device.setInputSamplingRate(kRate);
    device.setInputChannelFormat(ChannelFormat::Stereo);
    device.setInputBitDepthType(BitDepthType::Int16);
    auto owned = std::make_unique<GlideInput>();
    GlideInput* input = owned.get();
    engine->implementation()->setRecorder(std::move(owned));
    engine->initialize();
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x8 | 0x80;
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

    engine->startRecording();
    ASSERT_EQ(engine->implementation()->currentStateIndex(), 1) << "recording did not start";
    ASSERT_EQ(engine->currentFileSession(), session) << "the empty window is the one recorded into";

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
}

} // namespace LiveRecordingTest
