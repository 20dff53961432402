// The joins of an edited recording: after a cut, the analyses of a frame that crosses the join
// keep only the side of the frame's centre, so the spectrogram, the cursor spectrum and the pitch
// track show the sound on one side and not the click and the two tones of both.
#include "engine/control/facade/fakes/EngineFixture.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/signal/frames/FrameAnalysisCache.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace EditJoinsTestDetail {

using EngineFakes::EngineFixture;

constexpr int kRate = 16000;
constexpr int kFrames = 4 * kRate;
constexpr int kCutStart = 3 * kRate / 2;
constexpr int kCutEnd = kCutStart + kRate; // one second
constexpr int kHop = 500;
constexpr int kColumns = kFrames / kHop;

// The sweep's frequency at a frame of the uncut file: 200 Hz up to 1000 Hz over four seconds.
double sweepAt(int frame)
{
    return 200.5 + 200.0 * frame / kRate;
}

// A mono float WAV of the sweep. Its phase is chosen so that the cut joins a crest to a trough:
// the sound jumps at the join, the worst click a cut can make.
bool writeSweep(const QString& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto phase = [](int i) {
        const double t = static_cast<double>(i) / kRate;
        return 2.0 * M_PI * (200.5 * t + 100.0 * t * t);
    };
    const double offset = M_PI / 2.0 - phase(kCutStart);
    std::vector<float> samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(phase(i) + offset));
    const sf_count_t written = sf_writef_float(file, samples.data(), kFrames);
    sf_close(file);
    return written == kFrames;
}

bool settlePitch(PitchCache& cache)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    clock.restart();
    while (cache.pendingJobCount() != 0 || cache.isUpdateRunning()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The spectrogram column centred on a frame, as the window's update thread computes it; with
// frequencies, the frequency (Hz) of each of its rows.
std::vector<float> columnAt(FileSession& s, int frame, std::vector<double>* frequencies = nullptr)
{
    FreqViewModelInput& input = s.freqViewModelInput();
    FreqViewModelSpectrogram& model = s.spectrogramModel();
    const int length = s.fileManager()->frameCount();
    input.setFileLength(length);
    input.setHopSize(kHop);
    input.requestColumns(FrameRange(0, length / kHop));
    QMutexLocker lock(&model.mutex());
    model.invalidateAll();
    model.update(input, true);
    SpectrogramFrame& f = model.columnStore().computeFrame();
    const float* column = f.columnData(frame / kHop);
    if (!column)
        return {};
    if (frequencies) {
        frequencies->clear();
        for (const float position : f.rowMap.pointPosition)
            frequencies->push_back(f.rowMap.converter.toValue(position));
    }
    return std::vector<float>(column, column + f.rowMap.columnLength());
}

// The mean of a column's upper half: the rows far above every tone of the sweep, where only a
// click puts anything.
double upperRowsLevel(const std::vector<float>& column)
{
    const size_t half = column.size() / 2;
    double sum = 0.0;
    for (size_t i = 0; i < half; ++i)
        sum += column[i];
    return half > 0 ? sum / static_cast<double>(half) : 0.0;
}

// Of the cursor spectrum of the frame centred on a position, the share of the power that lies
// more than 150 Hz away from the strongest bin.
double spreadShare(FileSession& s, int centre)
{
    FreqViewModelSpectrum& model = s.spectrumModel();
    const int length = s.fileManager()->frameCount();
    model.analyseAt(centre + model.frameCache.frameLength / 2, length, false);
    const auto& db = model.buffers[model.backIndex].spectrum;
    const double binWidth = s.viewData()->spectrumAnalyzer.binWidth;
    if (db.empty() || !(binWidth > 0.0))
        return -1.0;
    const size_t peak = static_cast<size_t>(std::max_element(db.begin(), db.end()) - db.begin());
    double total = 0.0;
    double away = 0.0;
    for (size_t i = 0; i < db.size(); ++i) {
        const double power = std::pow(10.0, db[i] / 10.0);
        total += power;
        if (std::fabs((static_cast<double>(i) - static_cast<double>(peak)) * binWidth) > 150.0)
            away += power;
    }
    return total > 0.0 ? away / total : -1.0;
}

class EditJoins : public EngineFixture
{
protected:
    FileSession* openSweep()
    {
        const QString path = dir.filePath(QStringLiteral("sweep.wav"));
        if (!writeSweep(path))
            return nullptr;
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        if (!s->openFile(path.toStdWString(), nullptr))
            return nullptr;
        s->setViewGeometry(true, kColumns, 200, true, 150, 180);
        return s;
    }

    static void cut(FileSession& s)
    {
        s.setSelection(FrameRange(kCutStart, kCutEnd));
        FileManagerCommands::SessionEditor(s.editingSession()).deleteSelection();
    }
};

TEST_F(EditJoins, ACutIsAJoinOfTheSessionAndItsUndoIsNot)
{
    FileSession* s = openSweep();
    ASSERT_NE(s, nullptr);
    int clip[2];
    const FrameRange acrossCut(kCutStart - 1000, kCutStart + 1000);
    EXPECT_FALSE(s->segmentBoundaries().clipFrame(acrossCut, clip)) << "an untouched file has no join inside";

    cut(*s);
    ASSERT_EQ(s->fileManager()->frameCount(), kFrames - kRate);
    ASSERT_TRUE(s->segmentBoundaries().clipFrame(acrossCut, clip));
    EXPECT_EQ(clip[0], 1000) << "a frame centred on the join keeps what follows it";
    EXPECT_EQ(clip[1], -1);

    FileManagerCommands::SessionEditor(s->editingSession()).undo();
    ASSERT_EQ(s->fileManager()->frameCount(), kFrames);
    EXPECT_FALSE(s->segmentBoundaries().clipFrame(acrossCut, clip)) << "the undone cut leaves no join behind";
}

TEST_F(EditJoins, TheAnalysesAtACutShowOneSideAndNoSmear)
{
    FileSession* s = openSweep();
    ASSERT_NE(s, nullptr);
    PitchCache& pitch = *s->pitchCache();
    ASSERT_TRUE(settlePitch(pitch));

    // Before the cut, the frame at the cut's start holds one clean stretch of the sweep.
    const double spreadBefore = spreadShare(*s, kCutStart);
    ASSERT_GE(spreadBefore, 0.0);
    ASSERT_LT(spreadBefore, 0.02);

    cut(*s);
    ASSERT_TRUE(settlePitch(pitch));

    // The cursor spectrum of the frame centred on the join holds the tone after it alone; the
    // same frame read across the join holds both tones and the click between them.
    const double spreadAfter = spreadShare(*s, kCutStart);
    SegmentBoundaries none;
    s->spectrumModel().setBoundaries(none);
    const double spreadSmeared = spreadShare(*s, kCutStart);
    s->spectrumModel().setBoundaries(s->segmentBoundaries());
    EXPECT_LT(spreadAfter, 0.1);
    EXPECT_GT(spreadSmeared, 0.3);

    // Spectrogram columns: those whose window holds the join carry less above the sweep than
    // the same columns read across it, and every row above 1 kHz looks like the nearest columns
    // clear of the join on either side (within 3 dB); the others are what they were.
    columnAt(*s, kCutStart); // the model learns its window from its first update
    const int halfWindow = s->spectrogramModel().windowLength / 2;
    ASSERT_GT(halfWindow, 0);
    const int reach = (halfWindow + kHop - 1) / kHop;
    std::vector<double> frequencies;
    const std::vector<float> before = columnAt(*s, kCutStart - reach * kHop, &frequencies);
    const std::vector<float> after = columnAt(*s, kCutStart + reach * kHop);
    ASSERT_EQ(before.size(), frequencies.size());
    ASSERT_EQ(after.size(), before.size());
    int crossing = 0;
    for (int k = -reach - 1; k <= reach + 1; ++k) {
        SCOPED_TRACE(k);
        const int at = kCutStart + k * kHop;
        const std::vector<float> joined = columnAt(*s, at);
        s->spectrogramModel().setBoundaries(none);
        const std::vector<float> smeared = columnAt(*s, at);
        s->spectrogramModel().setBoundaries(s->segmentBoundaries());
        ASSERT_EQ(joined.size(), before.size());
        if (std::abs(at - kCutStart) < halfWindow) {
            ++crossing;
            EXPECT_LT(upperRowsLevel(joined), upperRowsLevel(smeared) - 0.05);
            int high = 0;
            for (size_t row = 0; row < joined.size(); ++row) {
                if (frequencies[row] <= 1000.0)
                    continue;
                ++high;
                const float low = std::min(before[row], after[row]);
                const float top = std::max(before[row], after[row]);
                EXPECT_GE(joined[row], low - 3.0f) << frequencies[row] << " Hz";
                EXPECT_LE(joined[row], top + 3.0f) << frequencies[row] << " Hz";
            }
            EXPECT_GT(high, 10);
        } else {
            EXPECT_EQ(joined, smeared);
        }
    }
    EXPECT_GE(crossing, 1);

    // The pitch track near the join lies between the sweep's pitches on both sides of it:
    // no frame mixes the two into a pitch of neither.
    const double low = sweepAt(kCutStart - kRate / 10);
    const double high = sweepAt(kCutEnd + kRate / 10);
    int voiced = 0;
    for (int frame = kCutStart - kRate / 10; frame <= kCutStart + kRate / 10; frame += 40) {
        double p = 0.0;
        double second = 0.0;
        if (!pitch.pitchAtFrame(frame, &p, &second) || p <= 0.0)
            continue;
        ++voiced;
        EXPECT_GE(p, low - 5.0) << "at frame " << frame;
        EXPECT_LE(p, high + 5.0) << "at frame " << frame;
    }
    EXPECT_GT(voiced, 60);
}

} // namespace EditJoinsTestDetail
