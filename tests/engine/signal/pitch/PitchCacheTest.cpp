/*
 * Checks a pitch track that worker threads compute slice by slice from generated sounds, whose
 * true pitch is known at each moment. A cache first gets its settings, which fix the grid, and
 * then recalculates in jobs. Their results are merged either while waitUntil runs the event loop
 * or directly by waitForUpdate. The file tests write cache files byte by byte to see which are
 * accepted. The query tests use the same writer to plant a track of chosen values, so that
 * interpolation and averages can be compared with numbers worked out by hand.
 */
#include "engine/signal/pitch/PitchCache.h"

#include "../analysis/AnalysisTestSignals.h"
#include "engine/signal/analysis/PitchAnalysisChain.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/MarkerDB.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace pitchCacheTest {

// With the default settings a slice comes every 480 frames at this rate, 100 in a second.
constexpr int kRate = 48000;

// A mono sound whose visible length can change while workers read it; reads are thread-safe.
class GeneratedSound : public WaveViewModelDataSource
{
public:
    GeneratedSound(std::vector<float> samples, int rate) : samples_(std::move(samples)), rate_(rate)
    {
        length_.store(static_cast<int>(samples_.size()));
    }
    int frameCount() override { return length_.load(); }
    // Limited to the samples at hand, so a reader cannot index past the vector. The samples
    // themselves stay, and raising the length again reveals the same sound.
    void setLength(int n) { length_.store(std::min(n, static_cast<int>(samples_.size()))); }
    // Only while no worker reads.
    void replace(std::vector<float> samples)
    {
        samples_ = std::move(samples);
        length_.store(static_cast<int>(samples_.size()));
    }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        reads.fetch_add(1);
        // Taken once per call, so one read sees a single length even if setLength runs meanwhile.
        // The position is computed in 64 bits, because start plus an offset could exceed an int.
        const long long n = length_.load();
        for (int i = 0; i < count; ++i) {
            const long long k = static_cast<long long>(start) + i;
            buffer[i] = k >= 0 && k < n ? samples_[static_cast<size_t>(k)] : 0.0f;
        }
    }
    int sampleRate() override { return rate_; }

    std::atomic<int> reads{0};

private:
    std::vector<float> samples_;
    int rate_;
    std::atomic<int> length_{0};
};

// The distance of two pitches in hundredths of a semitone: 440 against 220 gives 1200. Both must
// be positive; a pitch of 0 gives minus infinity, which fails any closeness check.
double cents(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}

// A sung tone: fundamental f(t) with a few harmonics.
std::vector<float> voice(double seconds, const std::function<double(double)>& hz, int rate = kRate)
{
    // The four amplitudes add up to 0.83, so the sum of the partials stays below full scale.
    return analysisTestSignals::sweptTone(hz, rate, static_cast<int>(seconds * rate),
                                          {{1, 0.4}, {2, 0.25}, {3, 0.12}, {4, 0.06}});
}

double vibratoHz(double t)
{
    // Swings 50 cents to either side of 220 Hz, 5.5 times a second, so between about 213.7 and
    // 226.4 Hz. The measured rate and extent are compared with these two numbers.
    return 220.0 * std::pow(2.0, 50.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
}

// Runs the event loop until the predicate holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    // The workers' reports are queued for this thread, so sleeping alone would never let an update
    // finish. The predicate is looked at before the clock, and one that is never true turns the
    // function into a timed pause with a running event loop.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

struct Counter {
    int updated = 0;
    int started = 0;
    int finished = 0;
    int completed = 0;
};

// Counts completed updates and can run a callback inside the notice, which the store test uses to
// save the track at that moment.
class CountingClient : public PitchCache::Client
{
public:
    explicit CountingClient(std::function<void()> onUpdate = {}) : onUpdate_(std::move(onUpdate)) {}
    void pitchCacheUpdated() override
    {
        ++calls;
        // An empty function must not be called: std::function would throw.
        if (onUpdate_)
            onUpdate_();
    }
    int calls = 0;

private:
    std::function<void()> onUpdate_;
};

// The lambdas keep a reference to the counter. It must therefore outlive the cache, whose
// destructor can still emit updateFinished, and it can be reset by assignment without connecting
// again.
void connectCounter(PitchCache& cache, Counter& c)
{
    QObject::connect(&cache, &PitchCache::updatedPitchCache, [&c] { ++c.updated; });
    QObject::connect(&cache, &PitchCache::updateStarted, [&c] { ++c.started; });
    QObject::connect(&cache, &PitchCache::updateFinished, [&c] { ++c.finished; });
}

// Both conditions are needed for a finished state: no job left to report and no update still
// marked as running.
bool settled(PitchCache& cache)
{
    return cache.pendingJobCount() == 0 && !cache.isUpdateRunning();
}

// Returns a copy, so that a track can be compared with what a later recalculation leaves in the
// same cache.
std::vector<float> trackOf(const PitchCache& cache)
{
    return cache.sliceTracks().pitch;
}

TEST(PitchCache, GridFollowsTheSettingsAndTheSource)
{
    GeneratedSound sound(voice(1.0, [](double) { return 220.0; }), kRate);
    PitchCache cache(&sound, 2, nullptr);
    EXPECT_EQ(cache.expectedSliceCount(), 0); // no grid before the settings
    Options::AnalyzerData settings;
    const Options::VibratoDisplaySettings vibrato;
    // A third argument of true makes the call count as a change even if the settings are equal.
    // The same call with false returns false further down.
    ASSERT_TRUE(cache.applySettings(settings, vibrato, true));
    EXPECT_EQ(cache.hopFrames(), 480);
    EXPECT_DOUBLE_EQ(cache.sliceRate(), 100.0);
    EXPECT_GT(cache.frameLengthFrames(), 0);
    // The first slice whose analysis frame does not reach back before the sound: half a frame
    // length in whole hops.
    EXPECT_EQ(cache.firstValid(), cache.frameLengthFrames() / 2 / 480);
    EXPECT_EQ(cache.pitchWindowLength(), 1024);

    struct Case {
        int frames;
        int slices;
    };
    // The count is frames / 480 + 1 in whole numbers: 479 frames still give one slice, 480 give
    // two and 48000 give 101. An empty sound keeps one slice.
    for (const Case c : {Case{0, 1}, Case{479, 1}, Case{480, 2}, Case{48000, 101}}) {
        sound.setLength(c.frames);
        EXPECT_EQ(cache.expectedSliceCount(), c.slices) << c.frames;
    }
    sound.setLength(48000);

    EXPECT_FALSE(cache.applySettings(settings, vibrato, false)); // nothing changed
    settings.colorMapTop = -30.0;                                 // not a pitch setting
    EXPECT_FALSE(cache.applySettings(settings, vibrato, false));
    EXPECT_TRUE(cache.applySettings(settings, vibrato, true));
    settings.minimumClarity = 0.6;
    EXPECT_TRUE(cache.applySettings(settings, vibrato, false));
    Options::VibratoDisplaySettings other = vibrato;
    other.maxMeanStep = 50.0;
    EXPECT_TRUE(cache.applySettings(settings, other, false));

    // A time resolution beyond the sample rate would make the hop 0: it is one frame instead.
    settings.vibratoTimeResolution = 1e9;
    ASSERT_TRUE(cache.applySettings(settings, vibrato, false));
    EXPECT_EQ(cache.hopFrames(), 1);
    // With a hop of one frame, 48000 / 1 + 1 slices.
    EXPECT_EQ(cache.expectedSliceCount(), 48001);
    EXPECT_GE(cache.pitchAt(1000), 0.0);
}

TEST(PitchCache, GeneratedVibratoIsTrackedAndMeasured)
{
    GeneratedSound sound(voice(4.0, vibratoHz), kRate);
    Counter counter;
    CountingClient client;
    PitchCache cache(&sound, 3, &client);
    connectCounter(cache, counter);
    ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    cache.recalculateAll(false);
    ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
    // Three workers reported, yet the client hears of the update once, after the last of them.
    EXPECT_EQ(client.calls, 1);
    EXPECT_EQ(counter.started, 1);
    EXPECT_EQ(counter.finished, 1);
    // Reports are coalesced for the views, but the complete track is announced.
    EXPECT_GE(counter.updated, 1);

    double worst = 0.0;
    // Steps of 97 share no factor with the hop of 480, so the queries fall on many positions
    // between slices and test the interpolation too. A quarter of a second at each end is left
    // out.
    for (int frame = kRate / 4; frame < 4 * kRate - kRate / 4; frame += 97) {
        const double p = cache.pitchAt(frame);
        ASSERT_GT(p, 0.0) << frame;
        worst = std::max(worst, std::fabs(cents(p, vibratoHz(static_cast<double>(frame) / kRate))));
    }
    EXPECT_LT(worst, 5.0);

    cache.analyseVibrato({0, 4 * kRate});
    const PitchCurveProcessor& p = cache.curveProcessor();
    EXPECT_NEAR(p.meanRate, 5.5, 0.2);
    EXPECT_NEAR(p.meanExtent, 50.0, 5.0);
    // The range holds 2.5 seconds, or 13.75 vibrato cycles. Its upper and lower halves nearly
    // cancel, so the mean must lie close to the centre pitch.
    EXPECT_NEAR(cents(cache.meanPitch({kRate / 2, 3 * kRate}), 220.0), 0.0, 10.0);

    double rate = 0.0;
    double extent = 0.0;
    const int middle = 2 * kRate;
    ASSERT_TRUE(cache.vibratoAtFrame(middle, &rate, &extent, false));
    // Receives the first and last frame of the connected stretch around the middle. It must begin
    // within the first second and end after the third, so the vibrato may not have been cut into
    // pieces.
    int run[2] = {0, 0};
    ASSERT_TRUE(cache.segmentAtFrame(middle, run));
    EXPECT_LT(run[0], middle);
    EXPECT_GT(run[1], middle);
    EXPECT_LT(run[0], kRate);
    EXPECT_GT(run[1], 3 * kRate);
}

// Steady tones across the default pitch range, pure and with harmonics, at both common rates:
// every slice away from the edges reads the tone itself, never an octave below or above.
TEST(PitchCache, SteadyTonesReadTheirOwnOctave)
{
    struct Case {
        double hz;
        int rate;
        bool pure;
    };
    const Case cases[] = {
        {1000.0, 44100, true}, {1000.0, 48000, true}, {1000.0, 44100, false}, {1000.0, 48000, false},
        {440.0, 44100, true},  {440.0, 48000, true},  {880.0, 48000, true},   {1200.0, 44100, true},
        {1300.0, 48000, true}, {150.0, 48000, false}, {700.0, 44100, false},
        // At 16 kHz the upper harmonics of 1000 Hz lie past the top of the spectrum.
        {1000.0, 16000, true}, {1000.0, 16000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate << (c.pure ? " pure" : " harmonic"));
        const int n = c.rate;
        std::vector<float> samples = c.pure
                                         ? analysisTestSignals::harmonicSeries(c.hz, c.rate, n, {{1, 0.5}})
                                         : analysisTestSignals::harmonicSeries(c.hz, c.rate, n,
                                                                               {{1, 0.4}, {2, 0.25}, {3, 0.12}});
        GeneratedSound sound(std::move(samples), c.rate);
        PitchCache cache(&sound, 2, nullptr);
        ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
        cache.recalculateAll(false);
        ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
        int wrong = 0;
        int checked = 0;
        double firstWrong = 0.0;
        // Leaves out a tenth of a second at each end. At 48 kHz this checks 182 positions, from
        // frame 4800 on in steps of 211.
        for (int frame = c.rate / 10; frame < n - c.rate / 10; frame += 211) {
            const double p = cache.pitchAt(frame);
            ++checked;
            // Written as a negated comparison so that an unvoiced 0, which gives an infinite
            // distance, and a NaN both count as wrong.
            if (!(std::fabs(cents(p, c.hz)) < 10.0)) {
                // Keeps the first wrong reading for the message: half or double the tone's
                // frequency there shows an octave error at once.
                if (wrong++ == 0)
                    firstWrong = p;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << checked << ", first read " << firstWrong << " Hz";
    }
}

TEST(PitchCache, SteadyToneHasNoCycles)
{
    GeneratedSound sound(voice(2.0, [](double) { return 196.0; }), kRate);
    PitchCache cache(&sound, 2, nullptr);
    ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    cache.recalculateAll(false);
    // Finishes the update without the event loop: the jobs are merged when it returns, so the
    // track can be read directly.
    cache.waitForUpdate();
    EXPECT_EQ(cache.pendingJobCount(), 0);
    EXPECT_NEAR(cents(cache.pitchAt(kRate), 196.0), 0.0, 2.0);
    EXPECT_TRUE(cache.curveProcessor().cycleTimes.empty());
    cache.analyseVibrato({0, 2 * kRate});
    // -1 is the rate reported when no cycle was found, which keeps it apart from a measured value.
    EXPECT_EQ(cache.curveProcessor().meanRate, -1.0);
}

TEST(PitchCache, BackgroundResultEqualsSynchronousResult)
{
    // Vibrato, a pause and a glide, so that voiced and unvoiced slices meet the job borders.
    auto hz = [](double t) { return t < 1.2 ? vibratoHz(t) : 180.0 * std::pow(2.0, (t - 1.2) * 0.8); };
    auto samples = voice(2.5, hz);
    // Silences the sound from 1.0 to 1.1 seconds, around slices 100 to 110.
    std::fill(samples.begin() + kRate, samples.begin() + kRate + kRate / 10, 0.0f);
    GeneratedSound sound(std::move(samples), kRate);

    // The slices one after the other with the cache's own analyser.
    PitchCache reference(&sound, 1, nullptr);
    ASSERT_TRUE(reference.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    std::vector<float> expected(static_cast<size_t>(reference.expectedSliceCount()));
    // Each slice gets the pitch of the one before it, so the order of the loop matters. The chain
    // starts from 0, as after an unvoiced slice.
    float previous = 0.0f;
    for (size_t k = 0; k < expected.size(); ++k)
        previous = expected[k] = reference.computeSlicePitch(static_cast<int>(k), previous);

    // Different worker counts put the job borders at different slices, and none of these
    // placements may show in the result.
    for (int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        PitchCache queued(&sound, workers, nullptr);
        ASSERT_TRUE(queued.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
        queued.recalculateAll(false);
        ASSERT_TRUE(waitUntil([&] { return settled(queued); }));

        PitchCache waited(&sound, workers, nullptr);
        ASSERT_TRUE(waited.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
        waited.recalculateAll(false);
        waited.waitForUpdate();
        EXPECT_EQ(waited.pendingJobCount(), 0);
        // The queued reports of the waited update are dropped, not merged a second time.
        const auto afterWait = trackOf(waited);
        // Running the event loop here gives the leftover reports a chance to arrive. The track
        // must still be the same afterwards.
        ASSERT_TRUE(waitUntil([&] { return settled(waited); }));
        EXPECT_EQ(trackOf(waited), afterWait);

        const auto got = trackOf(queued);
        ASSERT_EQ(got.size(), expected.size());
        // For one worker count the two ways of finishing must agree to the bit. Against the
        // sequential reference a difference below one cent is allowed, but voiced and unvoiced
        // slices must match exactly.
        EXPECT_EQ(got, afterWait);
        EXPECT_EQ(queued.sliceTracks().jump, waited.sliceTracks().jump);
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(got[k] > 0.0f, expected[k] > 0.0f) << k;
            if (got[k] > 0.0f) {
                ASSERT_LT(std::fabs(cents(got[k], expected[k])), 1.0) << k;
            }
        }
        // The merged step curve is the one of the merged pitch, across job borders too.
        PitchSliceTracks check;
        check.resize(static_cast<int>(got.size()), true);
        check.pitch = got;
        // Rebuilds the whole step curve from the finished pitch in one go. The comparison starts
        // at slice 1, since slice 0 has no slice before it to step from.
        check.updateJumpsFrom(0);
        for (size_t k = 1; k < got.size(); ++k)
            ASSERT_NEAR(queued.sliceTracks().jump[k], check.jump[k], 0.01f + 1e-5f * check.jump[k]) << k;
    }
}

TEST(PitchCache, WorkersReadThroughTheirOwnReadCachesAndNeverStaleSound)
{
    auto steady = [](double) { return 330.0; };
    GeneratedSound sound(voice(8.0, vibratoHz), kRate);
    // The flag is static and so shared by all caches in the process. It is kept here and put back
    // after the loop so that later tests run with the usual setting.
    const bool before = PitchCache::workersUseReadCache;
    std::vector<float> tracks[2];
    int reads[2] = {0, 0};
    for (bool readCache : {false, true}) {
        SCOPED_TRACE(readCache);
        PitchCache::workersUseReadCache = readCache;
        sound.replace(voice(8.0, vibratoHz));
        PitchCache cache(&sound, 2, nullptr);
        ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
        // Reset after the settings are applied, so that the count holds the reads of the
        // recalculation alone.
        sound.reads.store(0);
        cache.recalculateAll(false);
        cache.waitForUpdate();
        // The flag doubles as the array index: entry 0 is without the read cache, entry 1 with it.
        reads[readCache] = sound.reads.load();
        tracks[readCache] = trackOf(cache);

        // The sound changes between two jobs over the same slices: what a worker read for the
        // first must not come back in the second.
        sound.replace(voice(8.0, steady));
        cache.recalculateAll(false);
        cache.waitForUpdate();
        const auto changed = trackOf(cache);
        int voiced = 0;
        for (size_t k = 0; k < changed.size(); ++k) {
            if (changed[k] <= 0.0f)
                continue;
            ++voiced;
            ASSERT_LT(std::fabs(cents(changed[k], 330.0)), 10.0) << k;
        }
        // Unvoiced slices are skipped above, so a lost track would pass unnoticed. Of the 801
        // slices more than 720 must be voiced.
        EXPECT_GT(voiced, static_cast<int>(changed.size()) * 9 / 10);
    }
    PitchCache::workersUseReadCache = before;
    // Reading in large windows may change how often the sound is read, but not a single value of
    // the track.
    EXPECT_EQ(tracks[0], tracks[1]);
    // A second of sound per read instead of a few slices per read: each of the two workers reads
    // its four seconds in at most five windows.
    EXPECT_GT(reads[0], 20);
    EXPECT_LE(reads[1], 10);
}

TEST(PitchCache, OverlappingRequestsMergeIntoOneUpdate)
{
    GeneratedSound sound(voice(3.0, vibratoHz), kRate);
    Counter counter;
    PitchCache cache(&sound, 3, nullptr);
    connectCounter(cache, counter);
    ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    cache.recalculateAll(false);
    ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
    const auto full = trackOf(cache);
    const unsigned before = cache.currentUpdateID();

    // The connected lambdas refer to this object, so assigning a fresh one sets the counts back to
    // zero.
    counter = Counter();
    cache.recalculateFrames({kRate / 2, kRate});
    cache.recalculateFrames({2 * kRate, 2 * kRate + kRate / 2});
    // The id moves on with each request at once, before any job has reported, so two requests make
    // two steps.
    EXPECT_EQ(cache.currentUpdateID(), before + 2);
    ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
    // Both ranges were cleared and recomputed: the first request is covered by the second.
    EXPECT_EQ(trackOf(cache), full);
    // The second request arrives while the first is still running, so outside observers see one
    // start and one end.
    EXPECT_EQ(counter.started, 1);
    EXPECT_EQ(counter.finished, 1);

    // Three range requests within the timer's delay: only the last one is served.
    counter = Counter();
    const unsigned id = cache.currentUpdateID();
    cache.scheduleRangeUpdate({0, kRate / 2});
    cache.scheduleRangeUpdate({kRate, 2 * kRate});
    cache.scheduleRangeUpdate({kRate / 4, kRate / 3});
    // The id has to be part of the condition: until the timer fires nothing is pending, and
    // settled alone would be true at once.
    ASSERT_TRUE(waitUntil([&] { return cache.currentUpdateID() != id && settled(cache); }));
    EXPECT_EQ(cache.currentUpdateID(), id + 1);
    EXPECT_EQ(trackOf(cache), full);

    // A range shorter than the worker count runs one job per slice.
    cache.recalculateRange({10, 12}, false);
    EXPECT_EQ(cache.pendingJobCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
    EXPECT_EQ(trackOf(cache), full);
}

TEST(PitchCache, FilterRangeRecomputesOnlyWhatMoved)
{
    GeneratedSound sound(voice(3.0, vibratoHz), kRate);
    PitchCache cache(&sound, 2, nullptr);
    ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    cache.setDataSource(&sound, true, false);
    cache.updateFilterRange({kRate / 2, kRate});
    ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
    const unsigned id = cache.currentUpdateID();
    // The same range again after its update has completed leaves the id unchanged.
    cache.updateFilterRange({kRate / 2, kRate}); // completed already: nothing to do
    EXPECT_EQ(cache.currentUpdateID(), id);
    EXPECT_EQ(cache.pendingJobCount(), 0);
    // The end has moved by a quarter of a second, so one new update is due.
    cache.updateFilterRange({kRate / 2, kRate + kRate / 4});
    EXPECT_EQ(cache.currentUpdateID(), id + 1);
    ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
}

TEST(PitchCache, DestroyingMidUpdateWaitsAndEmitsNothingAfterwards)
{
    // Long enough that the workers are still computing when the cache is destroyed; the pending
    // count is checked just before.
    GeneratedSound sound(voice(30.0, vibratoHz), kRate);
    std::atomic<int> emittedAfter{0};
    std::atomic<bool> gone{false};
    int finished = 0;
    auto cache = std::make_unique<PitchCache>(&sound, 4, nullptr);
    ASSERT_TRUE(cache->applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    // A lambda connected without a context object runs in the thread that emits the signal, so the
    // count and the flag are atomic.
    auto count = [&] {
        if (gone.load())
            emittedAfter.fetch_add(1);
    };
    QObject::connect(cache.get(), &PitchCache::updateThreadHasNewData, count);
    QObject::connect(cache.get(), &PitchCache::threadHasFinished, count);
    QObject::connect(cache.get(), &PitchCache::updatedPitchCache, count);
    QObject::connect(cache.get(), &PitchCache::updateFinished, [&] { ++finished; });
    cache->recalculateAll(false);
    // Every worker has begun: its first read (through its read cache, ten seconds of sound).
    ASSERT_TRUE(waitUntil([&] { return sound.reads.load() >= 4; }));
    ASSERT_GT(cache->pendingJobCount(), 0);
    cache.reset();
    // Set after the destructor has returned, so signals during the destruction itself are allowed
    // and later ones are counted.
    gone.store(true);
    EXPECT_EQ(finished, 1); // the destructor's own
    const int reads = sound.reads.load();
    // Gives a job that had outlived the cache time to read again. The events processed next would
    // deliver a report it had left in the queue.
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(sound.reads.load(), reads); // no job outlived the cache
    EXPECT_EQ(emittedAfter.load(), 0);
}

TEST(PitchCache, RecordingGrowsTheTrackSliceBySlice)
{
    GeneratedSound sound(voice(3.0, vibratoHz), kRate);
    PitchCache cache(&sound, 2, nullptr);
    ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    cache.recalculateAll(false);
    cache.waitForUpdate();
    const auto whole = trackOf(cache);
    // Copied, because the same cache goes on to be emptied and filled again below.
    const auto wholeCycles = cache.curveProcessor().cycleTimes;
    ASSERT_GT(wholeCycles.size(), 5u);

    // The same sound arriving in ticks of a few slices.
    sound.setLength(0);
    // Brings the track down to the empty sound's single slice, which is unvoiced, before the
    // growth begins.
    cache.recalculateFrom(0);
    cache.waitForUpdate();
    EXPECT_EQ(cache.sliceCount(), 1);
    EXPECT_EQ(cache.sliceTracks().pitch[0], 0.0f);
    // A tick of 1700 frames is about three and a half slices, so the ends fall at changing places
    // within a hop. The last tick stops at frame 143800, and the lines after the loop add the
    // rest.
    for (int n = 1000; n <= 3 * kRate; n += 1700) {
        sound.setLength(n);
        // No wait follows: the new slices have to be in the track when the call returns.
        cache.extendToSourceLength();
    }
    sound.setLength(3 * kRate);
    cache.extendToSourceLength();
    const auto grown = trackOf(cache);
    ASSERT_EQ(grown.size(), whole.size());
    for (size_t k = 0; k < whole.size(); ++k) {
        // Growing must not change which slices are voiced, even near the former ends, where the
        // frames were not yet complete when the sound was shorter.
        ASSERT_EQ(grown[k] > 0.0f, whole[k] > 0.0f) << k;
        if (whole[k] > 0.0f) {
            ASSERT_LT(std::fabs(cents(grown[k], whole[k])), 1.0) << k;
        }
    }
    // The incremental vibrato analysis found the same cycles.
    const auto& cycles = cache.curveProcessor().cycleTimes;
    ASSERT_EQ(cycles.size(), wholeCycles.size());
    for (size_t i = 0; i < cycles.size(); ++i)
        EXPECT_NEAR(cycles[i], wholeCycles[i], 0.05);
}

// ---- The cache file -------------------------------------------------------------------------

QByteArray settingsBytes(const Options::AnalyzerData& settings)
{
    // Produces the settings text as it stands in the file, one byte per character. Characters from
    // 256 up become a question mark.
    std::wstring text;
    Options::AnalyzerData copy(settings);
    copy.saveToString(text, false);
    QByteArray out;
    for (wchar_t c : text)
        out.append(static_cast<char>(c < 256 ? c : '?'));
    return out;
}

// Appends a number in little-endian order whatever the machine's own order is. Callers name the
// type, which fixes the width of the field.
template <class T>
void put(QByteArray& out, T v)
{
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
}

// Four 32-bit numbers fill bytes 0 to 15, the text length follows at byte 16 and the text at byte
// 24. Then come the slice count and the values. The count is passed apart from the values so that
// a file can claim more or fewer slices than it holds.
QByteArray pitchFile(int rate, int frameLength, int hop, const QByteArray& text, std::int64_t count,
                     const std::vector<float>& values, std::int32_t version = 2)
{
    QByteArray out;
    put<std::int32_t>(out, version);
    put<std::int32_t>(out, rate);
    put<std::int32_t>(out, frameLength);
    put<std::int32_t>(out, hop);
    put<std::int64_t>(out, text.size());
    out.append(text);
    put<std::int64_t>(out, count);
    for (float v : values)
        put<float>(out, v);
    return out;
}

// Truncation matters because one path is written repeatedly: the rest of a longer earlier file
// would otherwise follow the new bytes. A failed check in here ends this helper and not the
// calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The order of the members counts: the sound is built before the cache that reads it and destroyed
// after it. The settings are applied in the body, so the grid stands when a test begins.
struct FileFixture {
    FileFixture() : sound(voice(2.0, vibratoHz), kRate), cache(&sound, 2, nullptr)
    {
        cache.applySettings(settings, vibrato, true);
        path = dir.filePath(QStringLiteral("track.pc.bin"));
    }
    QTemporaryDir dir;
    QString path;
    GeneratedSound sound;
    Options::AnalyzerData settings;
    Options::VibratoDisplaySettings vibrato;
    PitchCache cache;
};

TEST(PitchCacheFile, RoundTripRestoresTheTrackAndItsAnalysis)
{
    FileFixture f;
    f.cache.recalculateAll(false);
    f.cache.saveCache(f.path); // jobs pending: nothing is written
    EXPECT_FALSE(QFile::exists(f.path));
    f.cache.waitForUpdate();
    f.cache.saveCache(f.path);
    ASSERT_TRUE(QFile::exists(f.path));
    const std::int64_t textBytes = settingsBytes(f.settings).size();
    // The fixed part is 4 * 4 + 2 * 8 = 32 bytes. Two seconds of sound give 201 slices of 4 bytes
    // each, 804 bytes after the text.
    EXPECT_EQ(QFileInfo(f.path).size(), 32 + textBytes + 4 * f.cache.sliceCount());

    PitchCache loaded(&f.sound, 2, nullptr);
    ASSERT_TRUE(loaded.applySettings(f.settings, f.vibrato, true));
    ASSERT_TRUE(loaded.loadCache(f.path));
    EXPECT_EQ(loaded.pendingJobCount(), 0); // same length: nothing recomputed
    EXPECT_EQ(trackOf(loaded), trackOf(f.cache));
    // Steps are rebuilt from the pitch (in single precision; the merge computes job borders in
    // double precision).
    const auto& a = loaded.sliceTracks().jump;
    const auto& b = f.cache.sliceTracks().jump;
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_NEAR(a[k], b[k], 1e-3 + 1e-5 * b[k]) << k;
    // Exact equality is expected, since the cycles are found again from the same pitch values.
    EXPECT_EQ(loaded.curveProcessor().cycleTimes, f.cache.curveProcessor().cycleTimes);

    // A non-pitch setting does not matter.
    Options::AnalyzerData display = f.settings;
    display.colorMapTop = -35.0;
    // The worker count is not part of the file: a cache with one worker accepts what a cache with
    // two has written.
    PitchCache other(&f.sound, 1, nullptr);
    ASSERT_TRUE(other.applySettings(display, f.vibrato, true));
    EXPECT_TRUE(other.loadCache(f.path));
}

TEST(PitchCacheFile, MismatchedOrBrokenFilesAreRejected)
{
    FileFixture f;
    // Applying the settings has already given the track its 201 slices, all of them 0. This is the
    // state each rejected file must leave behind.
    const int n = f.cache.sliceCount();
    const int N = f.cache.frameLengthFrames();
    const QByteArray text = settingsBytes(f.settings);
    const std::vector<float> values(static_cast<size_t>(n), 220.0f);
    Options::AnalyzerData otherPitch = f.settings;
    otherPitch.minimumClarity = 0.7;
    Options::AnalyzerData otherHop = f.settings;
    otherHop.vibratoTimeResolution = 50.0;
    const QByteArray good = pitchFile(kRate, N, 480, text, n, values);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray hugeText = good;
    // Byte 16 is where the text length starts. A length of 2^40 lies far beyond the file's end and
    // has to be refused before it is used as a size.
    qToLittleEndian<std::int64_t>(std::int64_t(1) << 40, hugeText.data() + 16);
    QByteArray negativeText = good;
    qToLittleEndian<std::int64_t>(-5, negativeText.data() + 16);
    // Each file differs from the good one in one respect. Cutting 2 bytes leaves half a value,
    // while cutting 4 leaves whole values but one fewer than the count says, so the file size has
    // to agree with the count exactly in both directions.
    const Case cases[] = {
        {"other version", pitchFile(kRate, N, 480, text, n, values, 3)},
        {"other rate", pitchFile(44100, N, 480, text, n, values)},
        {"other frame length", pitchFile(kRate, N * 2, 480, text, n, values)},
        {"other hop", pitchFile(kRate, N, 960, text, n, values)},
        {"other pitch settings", pitchFile(kRate, N, 480, settingsBytes(otherPitch), n, values)},
        {"other time resolution", pitchFile(kRate, N, 480, settingsBytes(otherHop), n, values)},
        {"truncated", good.left(good.size() - 2)},
        {"a slice short", good.left(good.size() - 4)},
        {"oversized", good + QByteArray(4, '\0')},
        {"negative count", pitchFile(kRate, N, 480, text, -1, values)},
        {"count beyond the data", pitchFile(kRate, N, 480, text, std::int64_t(1) << 40, values)},
        {"huge text length", hugeText},
        {"negative text length", negativeText},
        {"header only", good.left(12)},
        {"empty", QByteArray()},
        {"not settings", pitchFile(kRate, N, 480, QByteArray("<nonsense"), n, values)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(f.path, c.bytes);
        EXPECT_FALSE(f.cache.loadCache(f.path));
        // A rejected file must leave no trace: the length is unchanged and no value has been taken
        // over, not even from a file whose header was fine.
        EXPECT_EQ(f.cache.sliceCount(), n);
        const auto& p = f.cache.sliceTracks().pitch;
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](float v) { return v == 0.0f; }));
    }
    EXPECT_FALSE(f.cache.loadCache(f.dir.filePath(QStringLiteral("missing.pc.bin"))));

    // The hand-made good file is accepted.
    writeFile(f.path, good);
    EXPECT_TRUE(f.cache.loadCache(f.path));
    EXPECT_EQ(f.cache.sliceTracks().pitch[static_cast<size_t>(n) / 2], 220.0f);

    // Another slice count is accepted and recomputed in the background.
    writeFile(f.path, pitchFile(kRate, N, 480, text, 10, std::vector<float>(10, 100.0f)));
    // Ten slices do not fit the 201 of the sound, but the settings match, so the load succeeds and
    // jobs are started. After the wait the track has its full length.
    EXPECT_TRUE(f.cache.loadCache(f.path));
    EXPECT_GT(f.cache.pendingJobCount(), 0);
    f.cache.waitForUpdate();
    EXPECT_EQ(f.cache.sliceCount(), n);
}

TEST(PitchCacheFile, StoreBuildsTheTrackOnceAndLoadsItOnTheNextOpen)
{
    QTemporaryDir dir;
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("meta.db")).toStdWString()));
    CacheFileStore store(&db);
    store.setBaseFolder(dir.filePath(QStringLiteral("temp")));
    const QString soundPath = dir.filePath(QStringLiteral("aria.wav"));
    {
        QFile f(soundPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes are no audio. The samples come from the generated sound, and this file gives
        // the record a path that exists.
        f.write(QByteArray(4000, 's'));
    }
    GeneratedSound sound(voice(2.0, vibratoHz), kRate);
    std::vector<float> built;
    {
        CacheFileRecord record(soundPath, &store, &db);
        record.ensureNames();
        // The client has to exist before the cache it will save, so it reaches the cache through
        // this pointer. It is set before the first update can call back.
        PitchCache* self = nullptr;
        // The session saves the file when an update completes; the track's lock is free then.
        CountingClient client([&] { store.saveCache(record, *self); });
        PitchCache cache(&sound, 2, &client);
        self = &cache;
        ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
        EXPECT_FALSE(record.isKindValid(cache.kind()));
        // True although nothing has been computed yet: with no valid file the call starts the jobs
        // and returns.
        ASSERT_TRUE(store.loadOrBuild(record, cache, nullptr));
        EXPECT_GT(cache.pendingJobCount(), 0); // built in the background
        ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
        // One call means one save, made when the whole track was ready.
        EXPECT_EQ(client.calls, 1);
        EXPECT_TRUE(record.isPitchValid());
        EXPECT_TRUE(record.pitchPath().endsWith(QStringLiteral(".pc.bin")));
        built = trackOf(cache);
    }
    // The first record and cache are gone by now, so what is found here must come from the
    // database and the file on disk.
    CacheFileRecord record(soundPath, &store, &db);
    record.ensureNames();
    PitchCache cache(&sound, 2, nullptr);
    ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    ASSERT_TRUE(record.isKindValid(cache.kind()));
    ASSERT_TRUE(store.loadOrBuild(record, cache, nullptr));
    EXPECT_EQ(cache.pendingJobCount(), 0); // read, not computed
    EXPECT_EQ(trackOf(cache), built);
}

// ---- Queries over a known track ---------------------------------------------------------------

// A cache whose track is exactly `values` (loaded from a file made for it).
struct KnownTrack {
    // The silent sound has 480 * (count - 1) frames, so that its grid has as many slices as there
    // are values: 40 values need 18720 frames, and 18720 / 480 + 1 = 40. With another length the
    // load would start a recalculation and the planted values would be lost.
    explicit KnownTrack(const std::vector<float>& values)
        : sound(std::vector<float>(static_cast<size_t>(480 * (values.size() - 1)), 0.0f), kRate),
          cache(&sound, 1, nullptr)
    {
        cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true);
        const QString path = dir.filePath(QStringLiteral("known.pc.bin"));
        writeFile(path, pitchFile(kRate, cache.frameLengthFrames(), 480, settingsBytes(Options::AnalyzerData()),
                                  static_cast<std::int64_t>(values.size()), values));
        loaded = cache.loadCache(path);
    }
    // The frame at slice position s.
    int frameAt(double s) const { return static_cast<int>(std::lround(s * 480 - cache.frameLengthFrames() / 2)); }

    QTemporaryDir dir;
    GeneratedSound sound;
    PitchCache cache;
    bool loaded = false;
};

TEST(PitchCacheQueries, InterpolationRespectsBreaksAndUnvoicedSlices)
{
    std::vector<float> v(40, 0.0f);
    for (int k = 10; k < 20; ++k)
        v[static_cast<size_t>(k)] = 200.0f + 10.0f * (k - 10); // a ramp: Catmull-Rom stays on it
    v[25] = 150.0f; // unvoiced 24, voiced 25..26: the step into 25 is a break
    v[26] = 160.0f;
    v[29] = 100.0f;
    v[30] = 100.0f; // 31 lies more than 800 cents above 30
    v[31] = 300.0f;
    v[32] = 310.0f;
    v[33] = 320.0f;
    KnownTrack t(v);
    ASSERT_TRUE(t.loaded);
    // The lowest position asked below is 9.5, so none of the expected values is affected by the
    // limit at the start of the track.
    ASSERT_LE(t.cache.firstValid(), 5);
    auto& c = t.cache;

    struct Case {
        double slice;
        double pitch;
    };
    // At 30.5 the four neighbours are 100, 100, 300 and 310, and the cubic gives (-100 + 9 * 100 +
    // 9 * 300 - 310) / 16 = 199.375. At 18.25 slice 20 is unvoiced, so the value is linear between
    // 280 and 290: 282.5.
    const Case cases[] = {
        {12.5, 225.0}, // four voiced neighbours
        {18.25, 282.5},
        {19.5, 290.0},  // the next slice is unvoiced: the voiced value
        {9.5, 200.0},   // from unvoiced to voiced: the voiced neighbour's value
        {25.25, 150.0}, // the step from unvoiced 24 into 25 is a break: the nearer slice
        {25.5, 160.0},
        {29.5, 100.0},  // linear, since the slice before 29 is unvoiced
        {31.25, 300.0}, // break at 31: the nearer slice, no interpolation
        {31.75, 310.0},
        {30.5, 199.375}, // a break between 30 and 31 alone does not stop the interpolation
        {35.0, 0.0},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(c.pitchAt(t.frameAt(k.slice)), k.pitch, 1e-3) << k.slice;
        EXPECT_NEAR(c.interpolatePitch(t.frameAt(k.slice)), k.pitch, 1e-3) << k.slice;
    }
    // Position 12.7 lies in slice 12, whose value is 220. The query does not round to the nearer
    // slice 13, which has 230.
    EXPECT_EQ(c.slicePitchAt(t.frameAt(12.7)), 220.0);

    // Below the first valid slice the locked queries answer 0, pitchAtFrame still interpolates.
    KnownTrack early(std::vector<float>(40, 180.0f));
    ASSERT_TRUE(early.loaded);
    ASSERT_GT(early.cache.firstValid(), 0);
    // Half a slice below the limit, so the slice before the first valid one takes part in the
    // interpolation.
    const int before = early.frameAt(early.cache.firstValid() - 0.5);
    EXPECT_EQ(early.cache.pitchAt(before), 0.0);
    EXPECT_EQ(early.cache.slicePitchAt(before), 0.0);
    double pitch = 0.0;
    double mean = 0.0;
    EXPECT_TRUE(early.cache.pitchAtFrame(before, &pitch, &mean));
    EXPECT_FLOAT_EQ(pitch, 180.0);
}

TEST(PitchCacheQueries, MeanAndMedianTakeOnlyConnectedSlices)
{
    struct Case {
        const char* what;
        std::vector<float> values;
        double mean;
        double median;
    };
    // A voiced slice counts if it is connected to a voiced neighbour. From 120 to 200 is about 884
    // cents, a break, so the 200 is dropped and the mean is 330 / 3 = 110. In the last row the
    // lone 300 is dropped: 590 / 5 = 118, and the middle of 100, 100, 130, 130, 130 is 130.
    const Case cases[] = {
        {"isolated voiced slices", {0, 0, 0, 0, 0, 0, 200, 0, 210, 0, 220, 0, 0, 0}, 0.0, 0.0},
        {"a break isolates both sides", {0, 0, 0, 0, 0, 0, 100, 400, 0, 0, 0, 0, 0, 0}, 0.0, 0.0},
        {"four connected", {0, 0, 0, 0, 0, 0, 100, 110, 120, 150, 0, 0, 0, 0}, 120.0, 115.0},
        {"a break ends the run", {0, 0, 0, 0, 0, 0, 100, 110, 120, 200, 0, 0, 0, 0}, 110.0, 110.0},
        {"runs and strays", {0, 0, 0, 0, 0, 0, 100, 100, 0, 300, 0, 130, 130, 130}, 118.0, 130.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KnownTrack t(k.values);
        ASSERT_TRUE(t.loaded);
        // Runs from the centre of the first slice to the centre of the last, so the zeros at both
        // ends are included and must not pull the mean down.
        const FrameRange all(t.frameAt(0.0), t.frameAt(static_cast<double>(k.values.size()) - 1.0));
        EXPECT_NEAR(t.cache.meanPitch(all), k.mean, 1e-9);
        EXPECT_NEAR(t.cache.medianPitch(all), k.median, 1e-9);
    }
}

// Readers on other threads while the GUI thread recalculates, edits, grows and reconfigures.
TEST(PitchCache, ReadersDuringRecalculationAndEditsSeeAConsistentTrack)
{
    GeneratedSound sound(voice(4.0, vibratoHz), kRate);
    PitchCache cache(&sound, 3, nullptr);
    ASSERT_TRUE(cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true));
    std::atomic<bool> stop{false};
    std::atomic<long> readsDone{0};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        // The index is captured by value, because the loop variable changes while the thread is
        // starting.
        readers.emplace_back([&, r] {
            int frame = r * 1000;
            while (!stop.load()) {
                const double a = cache.pitchAt(frame);
                const double b = cache.slicePitchAt(frame);
                // The ranges are tested in negated form so that a NaN counts as bad as well. The
                // limit of 5000 catches values no pitch of this sound could give.
                if (!(a >= 0.0 && a < 5000.0) || !(b >= 0.0 && b < 5000.0) || cache.pitchWindowLength() <= 0)
                    bad.fetch_add(1);
                // Wraps at the original four seconds even while the sound is shorter, so positions
                // past the current end are queried too.
                frame = (frame + 977) % (4 * kRate);
                readsDone.fetch_add(1);
            }
        });
    }
    Options::AnalyzerData settings;
    cache.recalculateAll(false);
    for (int round = 0; round < 4; ++round) {
        // The predicate never holds, so this is a pause of 60 ms in which reports are merged while
        // the readers go on.
        waitUntil([&] { return false; }, 60);
        cache.recalculateFrames({round * (kRate / 2), round * (kRate / 2) + kRate / 3});
        waitUntil([&] { return false; }, 40);
        // Lengths of 3, 3.25, 3.5 and 3.75 seconds. The first is shorter than the track, the
        // others let it grow under the readers.
        sound.setLength(3 * kRate + round * kRate / 4);
        cache.extendToSourceLength();
        cache.recalculateAfter({2 * kRate, 3 * kRate});
        if (round == 2) {
            // Half the usual slice rate doubles the hop to 960 frames, so the grid itself changes
            // while other threads look up slices in it.
            settings.vibratoTimeResolution = 50.0;
            cache.applySettings(settings, Options::VibratoDisplaySettings(), false);
            cache.recalculateAll(false);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return settled(cache); }));
    // The readers are stopped and joined before the totals are checked, and before the cache they
    // refer to goes out of scope.
    stop.store(true);
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(readsDone.load(), 0);
}

} // namespace pitchCacheTest
