// The frequency-filter preview of a file: the sliders' frequency filters make every window of the
// file analyse the filtered sound (spectrum, spectrogram, cursor pitch and pitch track); removing
// the last filter brings every window back to the unfiltered sound; the cursor and a drag anchor
// on the selection's start move past the preview's fade-in.
#include "engine/audio-io/devices/DeviceTestSupport.h"
#include "engine/control/facade/fakes/EngineFixture.h"
#include "engine/control/facade/fakes/EngineRig.h"

#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "engine/control/viewmodel/StreamFilterCache.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SliderData.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace FilterPreviewTestDetail {

using EngineFakes::EngineFixture;

// The constants tie together: 32000 frames over 40 columns give a hop of 800 frames, so column 20
// stands at frame 16000, which is also kFrames / 2, the position handed to the cursor analysis.
constexpr int kRate = 16000;
// A count of frames and not a duration: it is two seconds at kRate, but a file written at three
// times that rate holds the same 32000 frames and lasts only two thirds of a second.
constexpr int kFrames = 2 * kRate;
constexpr int kColumns = 40;

// A mono float WAV of equal sines at the given frequencies.
bool writeTones(const QString& path, const std::vector<double>& tones, int rate = kRate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // Each tone has an amplitude of 0.3, so two together peak at 0.6 at most and stay within
        // full scale; clipping would add tones that the level checks do not expect.
        double v = 0.0;
        for (double f : tones)
            v += 0.3 * std::sin(2.0 * M_PI * f * i / rate);
        samples[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    // The call counts frames, and the result is compared only after sf_close, so a short write
    // still closes the file before it is reported as a failure.
    const sf_count_t written = sf_writef_float(file, samples.data(), kFrames);
    sf_close(file);
    return written == kFrames;
}

// Polls the condition and runs the Qt event loop between the polls. The condition is tested before
// the clock, so one that already holds succeeds without any event being processed; one that still
// fails after the timeout gives false.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Timers and queued calls of this thread run only in here. A plain sleep would leave the
        // work that the condition waits for undone.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The pitch track after the pending update (the session schedules it on a short timer).
bool settlePitch(PitchCache& cache)
{
    // The first 150 ms are waited out unconditionally. Until the session's timer has fired there
    // is neither a pending job nor a running update, so the check below would succeed at once and
    // the caller would read the old track.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return waitUntil([&] { return cache.pendingJobCount() == 0 && !cache.isUpdateRunning(); });
}

// The cursor spectrum of a window analysed at the middle of the file.
std::vector<float> cursorSpectrum(FileSession& s)
{
    // The analysis runs on the calling thread and its result is read from the back buffer. The
    // values are copied out because callers keep spectra from before a filter change and compare
    // them with later ones.
    FreqViewModelSpectrum& model = s.spectrumModel();
    model.analyseAt(kFrames / 2, kFrames, false);
    const SpectrumResult& r = model.buffers[model.backIndex];
    return std::vector<float>(r.spectrum.begin(), r.spectrum.end());
}

// The strongest value of the spectrum within a few bins of a frequency.
float levelAt(FileSession& s, const std::vector<float>& spectrum, double hz)
{
    // The bin width comes from the session, while the spectrum may have been taken in another one,
    // such as the reference; both therefore need the same analysis settings. With bins of 10 Hz,
    // for example, 1000 Hz is bin 100 and bins 97 to 103 are searched.
    const double binWidth = s.viewData()->spectrumAnalyzer.binWidth;
    const int centre = static_cast<int>(std::lround(hz / binWidth));
    // This value is returned unchanged when no bin lies in range, as with an empty spectrum. It is
    // far below any real level.
    float level = -1e30f;
    for (int b = std::max(0, centre - 3); b <= centre + 3 && b < static_cast<int>(spectrum.size()); ++b)
        level = std::max(level, spectrum[static_cast<size_t>(b)]);
    return level;
}

// The spectrogram column in the middle of the file, as the window's update thread computes it.
std::vector<float> middleColumn(FileSession& s)
{
    // The request has to be complete before the update: the file length, a hop of 800 frames and
    // the columns from 0 to 40, which include the middle one read below.
    FreqViewModelInput& input = s.freqViewModelInput();
    FreqViewModelSpectrogram& model = s.spectrogramModel();
    input.setFileLength(kFrames);
    input.setHopSize(kFrames / kColumns);
    input.requestColumns(FrameRange(0, kColumns));
    // The lock lasts until the function returns, and the returned vector is filled before the lock
    // is released, so the column cannot change while it is copied.
    QMutexLocker lock(&model.mutex());
    // Nothing here discards earlier columns by hand. A column left over from before a preview
    // change would thus show up as a failed comparison in the tests.
    model.update(input, true);
    SpectrogramFrame& frame = model.columnStore().computeFrame();
    const float* column = frame.columnData(kColumns / 2);
    if (!column)
        return {};
    return std::vector<float>(column, column + frame.rowMap.columnLength());
}

// Adds up the absolute differences over the shorter of the two lengths. Missing rows do not count
// and an empty column is at distance 0 from everything, so a test has to check the sizes
// separately.
double distance(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        sum += std::fabs(static_cast<double>(a[i]) - b[i]);
    return sum;
}

class FilterPreview : public EngineFixture
{
protected:
    // Writes the tones to a WAV named after the case, opens it in a new session and lays the
    // window out. A null result stands for a failed write or a failed open, so callers assert on
    // it before use.
    FileSession* open(const std::vector<double>& tones, const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".wav"));
        if (!writeTones(path, tones))
            return nullptr;
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        if (!s->openFile(path.toStdWString(), nullptr))
            return nullptr;
        layOut(*s);
        return s;
    }
    // Windows whose columns are compared need the same geometry. A second window of a file does
    // not pass through open(), so the tests call this for it themselves.
    static void layOut(FileSession& s) { s.setViewGeometry(true, kColumns, 200, true, 150, 180); }
};

TEST_F(FilterPreview, FilterBandsMakeEveryWindowOfTheFileAnalyseTheFilteredSound)
{
    struct Case
    {
        const char* name;
        // True keeps what lies inside the bands (band pass), false takes it away (band stop).
        bool inclusive;
        double around;  // where the band is laid
        double removed; // the tone the filter takes away
        double kept;
    };
    // Both cases should leave the same sound, the 440 Hz tone alone, once by removing the other
    // tone and once by keeping only this one.
    const Case cases[] = {
        {"band stop at 1000 Hz", false, 1000.0, 1000.0, 440.0},
        {"band pass at 440 Hz", true, 440.0, 1000.0, 440.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSession* first = open({440.0, 1000.0}, c.name);
        ASSERT_NE(first, nullptr);
        FileSession* second = engine->createFileSession(false, first, nullptr);
        layOut(*second);
        // What the filter should leave: the kept tone alone, analysed the same way.
        FileSession* reference = open({c.kept}, "reference");
        ASSERT_NE(reference, nullptr);
        const std::vector<float> referenceSpectrum = cursorSpectrum(*reference);
        const std::vector<float> referenceColumn = middleColumn(*reference);
        ASSERT_FALSE(referenceColumn.empty());

        // Filled in the order first, second; the loop after the filter change goes through the
        // windows in the same order and finds the old values by index.
        std::vector<std::vector<float>> before;
        std::vector<std::vector<float>> columnsBefore;
        for (FileSession* w : {first, second}) {
            before.push_back(cursorSpectrum(*w));
            columnsBefore.push_back(middleColumn(*w));
        }
        // Opening and laying out may have left any state behind; from a clean start, the later
        // isClean() check can only be answered by what follows.
        first->markClean();

        SliderData& sliders = first->sliderData();
        sliders.filters.setInclusive(c.inclusive);
        const FrequencyFilter* band = sliders.filters.addFilterAt(first->linLogConverter(0), c.around);
        ASSERT_NE(band, nullptr);
        // The band holds its tone and not the other one.
        ASSERT_LT(band->lowerFrequency, c.around);
        ASSERT_GT(band->upperFrequency, c.around);
        // The tone that the band is not laid on. For the band stop at 1000 Hz that is the kept 440
        // Hz, for the band pass at 440 Hz it is the removed 1000 Hz. It must lie outside the band,
        // or the filter would treat both tones alike.
        const double other = c.around == c.removed ? c.kept : c.removed;
        ASSERT_TRUE(other < band->lowerFrequency || other > band->upperFrequency);
        // The counter runs on across cases, so only its growth is checked. Two windows show the
        // file, hence at least two stops.
        const int stopsBefore = EngineFakes::hubCounters().stopThreads;
        first->updateFilterPreview();

        ASSERT_TRUE(first->hasFilterPreview());
        EXPECT_TRUE(second->hasFilterPreview()) << "the windows of a file share the preview";
        EXPECT_GE(EngineFakes::hubCounters().stopThreads - stopsBefore, 2) << "every window's threads stop first";
        EXPECT_FALSE(first->isClean()) << "a preview change marks the file changed";
        EXPECT_EQ(first->analysisDataSource(), first->implementation()->previewCache.get());

        int index = 0;
        for (FileSession* w : {first, second}) {
            SCOPED_TRACE(index);
            const std::vector<float> after = cursorSpectrum(*w);
            const std::vector<float>& was = before[static_cast<size_t>(index)];
            // The removed tone's peak falls to where the kept tone alone has it; the kept one stays.
            const float removedWas = levelAt(*w, was, c.removed);
            const float removedNow = levelAt(*w, after, c.removed);
            const float removedAlone = levelAt(*w, referenceSpectrum, c.removed);
            // The bound scales with the drop that is expected. If the tone stood at -10 dB before
            // and the reference reads -90 dB there, the gap is 80 dB and the filtered level must
            // come within 8 dB of -90.
            EXPECT_LT(std::fabs(removedNow - removedAlone), 0.1 * std::fabs(removedWas - removedAlone))
                << removedWas << " -> " << removedNow << ", tone alone " << removedAlone;
            EXPECT_NEAR(levelAt(*w, after, c.kept), levelAt(*w, was, c.kept),
                        0.05 * std::fabs(removedWas - removedAlone));
            // The spectrogram column looks like the kept tone's alone, no longer like both tones.
            const std::vector<float> column = middleColumn(*w);
            const std::vector<float>& columnWas = columnsBefore[static_cast<size_t>(index)];
            ASSERT_EQ(column.size(), referenceColumn.size());
            // The column must have covered more than nine tenths of the distance from the two-tone
            // picture to that of the single tone.
            EXPECT_LT(distance(column, referenceColumn), 0.1 * distance(columnWas, referenceColumn));
            ++index;
        }
        // The sessions are closed within the loop because the next case writes reference.wav again
        // and counts thread stops with its own two windows.
        engine->closeFileSession(reference);
        engine->closeFileSession(second);
        engine->closeFileSession(first);
    }
}

TEST_F(FilterPreview, TheCursorPitchAndThePitchTrackFollowTheFilteredSound)
{
    FileSession* s = open({440.0}, "pure");
    ASSERT_NE(s, nullptr);
    PitchCache& pitch = *s->pitchCache();
    ASSERT_TRUE(settlePitch(pitch));
    double p = 0.0;
    double second = 0.0;
    ASSERT_TRUE(pitch.pitchAtFrame(kFrames / 2, &p, &second));
    EXPECT_NEAR(p, 440.0, 5.0);
    // The cursor pitch comes out of the same analysis as the cursor spectrum and is stored in the
    // same buffer; it does not go through the pitch track, so the two are checked apart.
    s->spectrumModel().analyseAt(kFrames / 2, kFrames, false);
    EXPECT_NEAR(s->spectrumModel().buffers[s->spectrumModel().backIndex].pitch, 440.0, 5.0);

    // A band stop on the only tone leaves silence: neither the cursor nor the track has a pitch.
    SliderData& sliders = s->sliderData();
    sliders.filters.setInclusive(false);
    sliders.filters.addFilterAt(s->linLogConverter(0), 440.0);
    s->updateFilterPreview();
    ASSERT_TRUE(settlePitch(pitch));
    // The next call's return value is ignored, and it may leave p alone when it finds no pitch.
    // Without the reset, the 440 from above would then fail the check although the track is
    // silent.
    p = 0.0;
    pitch.pitchAtFrame(kFrames / 2, &p, &second);
    EXPECT_LE(p, 0.0) << "the pitch track still hears the tone";
    s->spectrumModel().analyseAt(kFrames / 2, kFrames, false);
    EXPECT_LE(s->spectrumModel().buffers[s->spectrumModel().backIndex].pitch, 0.0);

    sliders.filters.removeAll();
    s->updateFilterPreview();
    ASSERT_TRUE(settlePitch(pitch));
    ASSERT_TRUE(pitch.pitchAtFrame(kFrames / 2, &p, &second));
    EXPECT_NEAR(p, 440.0, 5.0) << "the pitch track hears the unfiltered tone again";
}

TEST_F(FilterPreview, RemovingTheLastFilterOrSwitchingFilteringOffRebindsEveryWindowToTheUnfilteredSound)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(FrequencyFilterData&);
    };
    // The first way empties the list, while the second leaves the band in it and only clears the
    // active flag. Both must end the preview.
    const Case cases[] = {
        {"last filter removed", [](FrequencyFilterData& f) { f.removeAll(); }},
        {"filtering switched off", [](FrequencyFilterData& f) { f.active = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSession* first = open({440.0, 1000.0}, c.name);
        ASSERT_NE(first, nullptr);
        FileSession* second = engine->createFileSession(false, first, nullptr);
        layOut(*second);
        const std::vector<float> unfiltered = cursorSpectrum(*first);
        const std::vector<float> unfilteredColumn = middleColumn(*first);

        FrequencyFilterData& filters = first->sliderData().filters;
        filters.setInclusive(false);
        filters.addFilterAt(first->linLogConverter(0), 1000.0);
        first->updateFilterPreview();
        ASSERT_TRUE(first->hasFilterPreview());
        const float filteredLevel = levelAt(*first, cursorSpectrum(*first), 1000.0);
        // Makes sure that the filter has really lowered the tone; otherwise the later equality
        // with the unfiltered sound would prove nothing.
        ASSERT_LT(filteredLevel, levelAt(*first, unfiltered, 1000.0));

        // Building the preview has already marked the file changed, so the flag is cleared again
        // to see the effect of the removal alone.
        first->markClean();
        const int stopsBefore = EngineFakes::hubCounters().stopThreads;
        c.change(filters);
        // The filters were changed through the first window and the update is called on the
        // second, so this also checks that either window of a file can end the preview for both.
        second->updateFilterPreview();

        EXPECT_FALSE(first->hasFilterPreview());
        // The cache and the filter must be gone, not merely unused by the windows.
        EXPECT_EQ(first->implementation()->previewCache, nullptr);
        EXPECT_EQ(first->implementation()->previewFilter, nullptr);
        EXPECT_GE(EngineFakes::hubCounters().stopThreads - stopsBefore, 2);
        EXPECT_FALSE(first->isClean());
        for (FileSession* w : {first, second}) {
            // The cast brings the recording cache to the base type that analysisDataSource() is
            // compared in, so that the two addresses are comparable.
            EXPECT_EQ(w->analysisDataSource(), static_cast<WaveViewModelDataSource*>(w->recordingCache()));
            const std::vector<float> now = cursorSpectrum(*w);
            // The comparison is as good as exact, with no tolerance in dB: the same samples go
            // through the same analysis again. The second window is held against the first one's
            // values, which works because both have the same layout.
            EXPECT_FLOAT_EQ(levelAt(*w, now, 1000.0), levelAt(*w, unfiltered, 1000.0));
            EXPECT_FLOAT_EQ(levelAt(*w, now, 440.0), levelAt(*w, unfiltered, 440.0));
            EXPECT_EQ(middleColumn(*w), unfilteredColumn);
        }
        engine->closeFileSession(second);
        engine->closeFileSession(first);
    }
}

TEST_F(FilterPreview, ChangedFiltersRefilterTheExistingPreview)
{
    FileSession* s = open({440.0, 1000.0}, "two");
    ASSERT_NE(s, nullptr);
    const std::vector<float> unfiltered = cursorSpectrum(*s);
    FrequencyFilterData& filters = s->sliderData().filters;
    filters.setInclusive(false);
    filters.addFilterAt(s->linLogConverter(0), 1000.0);
    s->updateFilterPreview();
    // Kept only to compare addresses; previewCache owns the object.
    StreamFilterCache* cache = s->implementation()->previewCache.get();
    ASSERT_NE(cache, nullptr);
    const std::vector<float> oneBand = cursorSpectrum(*s);

    filters.addFilterAt(s->linLogConverter(0), 440.0);
    s->updateFilterPreview();
    EXPECT_EQ(s->implementation()->previewCache.get(), cache) << "the preview is kept and refiltered";
    const std::vector<float> twoBands = cursorSpectrum(*s);
    // Both tones are gone now (values are levels in dB).
    EXPECT_LT(levelAt(*s, twoBands, 440.0), levelAt(*s, unfiltered, 440.0) - 40.0f);
    // A drop of 40 dB is a hundredth of the amplitude.
    EXPECT_LT(levelAt(*s, twoBands, 1000.0), levelAt(*s, unfiltered, 1000.0) - 40.0f);
    // The counter-check: with only the 1000 Hz band in place, the 440 Hz tone had lost less than 1
    // dB, so its later drop is the second band's doing.
    EXPECT_GT(levelAt(*s, oneBand, 440.0), levelAt(*s, unfiltered, 440.0) - 1.0f);

    // A disabled band passes again, while the preview stays (filters remain).
    filters.disableAll();
    s->updateFilterPreview();
    // Unlike clearing the active flag of the whole filter set, disabling the single bands does not
    // end the preview.
    EXPECT_TRUE(s->hasFilterPreview());
    const std::vector<float> none = cursorSpectrum(*s);
    // One dB is allowed here, since the sound still passes through the preview and is not read
    // from the recording directly.
    EXPECT_NEAR(levelAt(*s, none, 440.0), levelAt(*s, unfiltered, 440.0), 1.0);
    EXPECT_NEAR(levelAt(*s, none, 1000.0), levelAt(*s, unfiltered, 1000.0), 1.0);
}

// The preview fades the filtered sound in over the fade length from the selection's start, so the
// cursor (and a drag anchor) on that start moves forward by it when it is below twice the
// selection's length.
TEST_F(FilterPreview, TheCursorAndADragAnchorOnTheSelectionStartMovePastTheFadeIn)
{
    constexpr int start = 4000;
    struct Case
    {
        const char* name;
        int fadeMs;
        int length;
        int cursor;
        // The expected move in frames. A 50 ms fade is 50 * 16000 / 1000 = 800 frames and applies
        // only if 800 is less than twice the length: 401 gives 802 and moves, 400 gives 800 and
        // does not.
        int shift;
    };
    // 50 ms at 16 kHz: 800 frames.
    const Case cases[] = {
        {"long selection", 50, 4000, start, 800},
        {"just over half the fade", 50, 401, start, 800},
        {"exactly half the fade", 50, 400, start, 0},
        {"cursor inside the selection", 50, 4000, start + 10, 0},
        {"no selection", 50, 0, start, 0},
        {"no fade", 0, 4000, start, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the preview is built, because the preview's delay is derived from it.
        // The engine is shared by all cases, so each one sets its own value.
        engine->options().fadeInOutTimeMs2 = c.fadeMs;
        FileSession* s = open({440.0, 1000.0}, c.name);
        ASSERT_NE(s, nullptr);
        int anchor = c.cursor;
        s->adjustDragAnchor(anchor);
        EXPECT_EQ(anchor, c.cursor) << "no preview, no move";

        // Selection and cursor have to be in place before updateFilterPreview(), which is the call
        // that moves the cursor. A length of 0 makes an empty range at the start.
        s->setSelection(FrameRange(start, start + c.length));
        s->setCursor(c.cursor);
        FrequencyFilterData& filters = s->sliderData().filters;
        filters.setInclusive(false);
        filters.addFilterAt(s->linLogConverter(0), 1000.0);
        s->updateFilterPreview();
        ASSERT_TRUE(s->hasFilterPreview());
        // The delay follows from the fade time alone; it is 800 frames even in the cases where the
        // cursor stays.
        EXPECT_EQ(s->implementation()->previewCache->delay(), c.fadeMs * kRate / 1000);
        EXPECT_EQ(s->cursor(), c.cursor + c.shift);

        // Starts again from the unmoved position, since the anchor is adjusted in place and must
        // get the same shift as the cursor. At 4010, ten frames into the selection, it stays where
        // it is.
        anchor = c.cursor;
        s->adjustDragAnchor(anchor);
        EXPECT_EQ(anchor, c.cursor + c.shift);
        engine->closeFileSession(s);
    }
}

// A new selection while the preview is on becomes the filtered range: the sound inside is
// filtered, the sound outside is not.
TEST_F(FilterPreview, AnAnalysisRangeChangeMovesTheFilteredRangeToTheSelection)
{
    FileSession* s = open({440.0, 1000.0}, "range");
    ASSERT_NE(s, nullptr);
    // The range is passed twice, in seconds and in frames, and the two must agree: 0.25 s and 1.0
    // s at 16 kHz are frames 4000 and 16000.
    s->updateAnalysisRange({0.25, 1.0}, kRate / 4, kRate);
    EXPECT_DOUBLE_EQ(s->sliderData().timeStart, 0.25) << "the sliders take the time range";
    EXPECT_DOUBLE_EQ(s->sliderData().timeEnd, 1.0);

    const std::vector<float> unfiltered = cursorSpectrum(*s);
    FrequencyFilterData& filters = s->sliderData().filters;
    filters.setInclusive(false);
    filters.addFilterAt(s->linLogConverter(0), 1000.0);
    s->updateFilterPreview();
    ASSERT_TRUE(s->hasFilterPreview());
    const float filtered = levelAt(*s, cursorSpectrum(*s), 1000.0);
    ASSERT_LT(filtered, levelAt(*s, unfiltered, 1000.0));

    // The middle of the file lies outside the new selection: it reads unfiltered again.
    s->setSelection(FrameRange(0, kFrames / 4));
    // Again the same range in both units: 0.5 s is frame 8000, which equals the kFrames / 4 of the
    // selection. The cursor spectrum is taken at 16000, well beyond it.
    s->updateAnalysisRange({0.0, 0.5}, 0, kRate / 2);
    EXPECT_FLOAT_EQ(levelAt(*s, cursorSpectrum(*s), 1000.0), levelAt(*s, unfiltered, 1000.0));
    FreqViewModelSpectrum& model = s->spectrumModel();
    // Frame 4000 is the middle of the new selection. The helper cannot be used here because it
    // analyses at the middle of the file.
    model.analyseAt(kFrames / 8, kFrames, false);
    const std::vector<float> inside(model.buffers[model.backIndex].spectrum.begin(),
                                    model.buffers[model.backIndex].spectrum.end());
    EXPECT_NEAR(levelAt(*s, inside, 1000.0), filtered, 0.05 * std::fabs(levelAt(*s, unfiltered, 1000.0) - filtered));
}

// Playback to the JACK dummy server: a running playback stops while the preview is built and
// while it is removed, and plays on afterwards.
class FilterPreviewPlayback : public DeviceTestSupport::JackDeviceTest
{
protected:
    // The device part is set up before the rig starts its engine. The rig reports a failure as
    // text, and an empty string means that it started.
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const std::string failure = rig.start(dir.path());
        ASSERT_TRUE(failure.empty()) << failure;
    }

    // Declared before the rig, so it is destroyed after it: the directory still exists while the
    // engine shuts down.
    QTemporaryDir dir;
    EngineFakes::EngineRig rig;
};

TEST_F(FilterPreviewPlayback, PlaybackThatWasRunningPlaysOnWhenThePreviewComesAndGoes)
{
    AppEngine& engine = *rig.engine;
    const QString path = dir.filePath(QStringLiteral("tones.wav"));
    // At the device's rate (48 kHz), played in a loop.
    ASSERT_TRUE(writeTones(path, {440.0, 1000.0}, 3 * kRate));
    FileSession* s = engine.createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(s->openFile(path.toStdWString(), nullptr));
    s->setViewGeometry(true, kColumns, 200, true, 150, 180);
    // The file lasts only about 0.67 s at 48 kHz. Without the loop, playback could reach its end
    // during the steps and look as if it had not resumed.
    engine.setLoopSelection(true);
    s->setSelection(FrameRange(0, kFrames));
    s->setCursor(0);
    engine.togglePlayback(false);
    ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "playback did not start";
    const auto playing = [&] { return engine.currentStateId() == EngineStateId::PlaybackFile; };
    // Waits for 2000 frames, about 42 ms of sound, so that the preview change meets a playback
    // that is really under way and not one that is just starting.
    ASSERT_TRUE(EngineFakes::tickUntil(engine, [&] { return s->cursor() >= kRate / 8; }, 5000));

    struct Step
    {
        const char* name;
        // The session is passed along because laying a band needs its frequency converter.
        void (*change)(FrequencyFilterData&, FileSession&);
        bool preview;
    };
    const Step steps[] = {
        {"first filter added",
         [](FrequencyFilterData& f, FileSession& session) {
             f.setInclusive(false);
             f.addFilterAt(session.linLogConverter(0), 1000.0);
         },
         true},
        {"last filter removed", [](FrequencyFilterData& f, FileSession&) { f.removeAll(); }, false},
    };
    // The order matters: the second step removes the filter that the first one added.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(s->sliderData().filters, *s);
        s->updateFilterPreview();
        EXPECT_EQ(s->hasFilterPreview(), step.preview);
        // Checked without a tick in between, so playback must have been resumed by the time
        // updateFilterPreview() returns.
        EXPECT_TRUE(playing()) << "playback did not resume";
        // It really plays: the cursor moves on from where it is now.
        const int from = s->cursor();
        // Any change of position counts, not only a larger one, because the loop may take the
        // cursor back to the start of the file.
        EXPECT_TRUE(EngineFakes::tickUntil(engine, [&] { return s->cursor() != from && playing(); }, 5000))
            << "the cursor stands at " << from;
        EXPECT_TRUE(playing());
    }
    engine.stopAll(true);
    EXPECT_TRUE(engine.isWaiting());
}

} // namespace FilterPreviewTestDetail
