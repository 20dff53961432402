// Transforms: the fade gains, normalisation gains and peaks, silence, and redo after undo.
#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/TransformCommands.h"
#include "engine/signal/dsp/FFT.h"
#include "fakes/FakeCommandSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TransformCommandsTestDetail {

using namespace FileManagerCommands;

// Checks the gain formulas first as plain functions, then the commands that apply such gains,
// silence or a filter to a real sound. The command tests share one path: sine() or a two-tone
// signal fills a FakeCommandSession, run() executes a command through its history, and readAll()
// fetches the result for comparison with a copy taken beforehand. Samples outside the edited range
// are compared exactly, computed ones with a tolerance. A session must report valid before
// anything else is done with it. The last test runs its commands in a forked child, which reports
// back through its exit code.
TEST(FadeGains, ThreeFramesOfFadeOutAndTheEndOfAFadeIn)
{
    float g[3];
    // The fade-out takes positions 0 to length - 1 and the fade-in length to 2 * length - 1, on
    // one cosine with a period of 2 * length - 1. For length 3 the period is 5, giving gains of 1,
    // about 0.655 and about 0.095.
    fadeGains(3, 0, 3, g);
    const double pi = std::numbers::pi;
    EXPECT_FLOAT_EQ(g[0], 1.0f);
    EXPECT_FLOAT_EQ(g[1], static_cast<float>(0.5 + 0.5 * std::cos(2 * pi / 5)));
    EXPECT_FLOAT_EQ(g[2], static_cast<float>(0.5 + 0.5 * std::cos(4 * pi / 5)));
    for (int length : {1, 2, 1000, 40000}) {
        float last = 0.0f;
        // The final position equals the period, so the cosine is back at 1 and the fade-in ends at
        // full gain. This holds even for length 1, where position 1 is divided by a period of 1.
        fadeGains(length, 2 * static_cast<std::int64_t>(length) - 1, 1, &last);
        EXPECT_FLOAT_EQ(last, 1.0f) << length;
        // The fade-in starts just past the cosine's lowest point, so its first gain is near zero
        // only for long fades: about 6e-7 for length 1000, but 0.25 for length 2.
        if (length >= 1000) {
            float first = 1.0f;
            fadeGains(length, length, 1, &first);
            EXPECT_LT(first, 1e-5f) << length;
        }
    }
}

// One row of inputs and expected results for normalizeGains. The gain is 10^(targetDb / 20)
// divided by a peak: the common one, or each channel's own when perChannel is set. With a target
// of 0 dB, peaks of 0.5 and 0.25 give gains of 2 and 4.
struct GainsCase
{
    double targetDb;
    bool perChannel;
    float peakFirst, peakSecond, peak;
    // False means that no gains come back; the expected values after it are then not compared.
    bool made;
    float gainFirst, gainSecond;
    bool perChannelAfter;
};

TEST(NormalizeGains, FromThePeaksOfTheRange)
{
    const float half = 0.5f;
    const GainsCase cases[] = {
        {0.0, false, 0, 0, half, true, 2.0f, 2.0f, false},
        {-6.0, false, 0, 0, half, true, static_cast<float>(std::pow(10.0, -0.3) / 0.5), static_cast<float>(std::pow(10.0, -0.3) / 0.5), false},
        {0.0, true, 0.5f, 0.25f, 0.5f, true, 2.0f, 4.0f, true},
        {0.0, true, 0.5f, 0.5f, 0.5f, true, 2.0f, 2.0f, false}, // equal peaks: one common gain
        {0.0, true, 0.5f, 0.0f, 0.5f, true, 2.0f, 0.0f, true},  // a silent channel gets 0
        {0.0, false, 0, 0, 0.0f, false, 0, 0, false},            // silence: no command
        {0.0, false, 0, 0, 1.0f, false, 0, 0, false},            // already at the target
        {0.0, true, 1.0f, 0.5f, 1.0f, false, 0, 0, false},       // the louder channel is at the target
        {-20.0, false, 0, 0, 0.1f + 5e-7f, false, 0, 0, false},  // within 1e-6 of it
    };
    for (const GainsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targetDb << " " << c.peakFirst << "/" << c.peakSecond << "/" << c.peak);
        const auto g = normalizeGains(c.targetDb, c.perChannel, c.peakFirst, c.peakSecond, c.peak);
        // Has to stop the test on a mismatch, because the lines below dereference the optional
        // whenever it holds a value.
        ASSERT_EQ(g.has_value(), c.made);
        if (!g)
            continue;
        EXPECT_FLOAT_EQ(g->gainFirst, c.gainFirst);
        EXPECT_FLOAT_EQ(g->gainSecond, c.gainSecond);
        EXPECT_EQ(g->perChannel, c.perChannelAfter);
    }
}

// Interleaved samples in which channel c has (c + 1) / channels of the amplitude, so that mixed-up
// channels show: a stereo amplitude of 0.4 gives 0.2 on the left and 0.4 on the right. The phase
// starts at 0, so frame 0 is silent in every channel.
std::vector<float> sine(int frames, int channels, float amplitude)
{
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i * channels + c)] =
                amplitude * (c + 1) / channels * static_cast<float>(std::sin(0.01 * i));
    return v;
}

// Bounds count samples, not frames, and to is exclusive. For one channel of stereo data, pass step
// 2 and the channel as offset. An empty range gives 0.
float peakOf(const std::vector<float>& v, size_t from, size_t to, size_t step = 1, size_t offset = 0)
{
    float p = 0.0f;
    for (size_t i = from + offset; i < to; i += step)
        p = std::max(p, std::fabs(v[i]));
    return p;
}

// Builds the command and hands its ownership to the history. The returned pointer is good only
// while the history keeps the command, so check the history's size before using it; a command that
// failed is dropped.
template <typename C, typename... Args>
C* run(FakeCommandSession& s, Args&&... args)
{
    auto command = std::make_unique<C>(s, std::forward<Args>(args)...);
    C* raw = command.get();
    s.commands.execute(std::move(command));
    return raw;
}

TEST(TransformCommands, NormalisingBringsThePeakToTheTargetAndRedoRecomputesIt)
{
    // Longer than two blocks, so that the block loop's last short block is covered.
    FakeCommandSession s(1, sine(40000, 1, 0.25f));
    ASSERT_TRUE(s.valid);
    const std::vector<float> original = s.readAll();
    // The peak is measured over the same frames that are then normalised. It is about 0.25 and -1
    // dB is about 0.891, so the gain comes to roughly 3.57.
    const auto gains = normalizeGains(-1.0, false, 0, 0, peakOf(original, 1000, 39000));
    ASSERT_TRUE(gains);
    run<AudioFileNormalizeCommand>(s, 1000, 39000, gains->gainFirst, gains->gainSecond, false);
    const std::vector<float> after = s.readAll();
    ASSERT_EQ(after.size(), original.size());
    EXPECT_NEAR(peakOf(after, 1000, 39000), std::pow(10.0, -0.05), 1e-6);
    EXPECT_EQ(std::vector<float>(after.begin(), after.begin() + 1000),
              std::vector<float>(original.begin(), original.begin() + 1000));
    // The range's end is exclusive: frame 39000 is not silent in the source, so a gain applied to
    // it would show here.
    EXPECT_EQ(after[39000], original[39000]);
    EXPECT_EQ(s.journal.back(), L"modify [1000,39000]");
    // The session's formatCommandName builds this text from a string id and the range, so it
    // doesn't depend on any translation.
    EXPECT_EQ(s.commands.undoNames(), std::vector<std::wstring>{L"26:1000-39000"});

    s.commands.undo();
    EXPECT_EQ(s.readAll(), original);
    s.commands.redo();
    // Exact equality, not a tolerance: redo has to give the same samples as the first run, bit for
    // bit.
    EXPECT_EQ(s.readAll(), after);
}

TEST(TransformCommands, StereoPerChannelGainsApplyToEachChannel)
{
    FakeCommandSession s(2, sine(20000, 2, 0.4f));
    ASSERT_TRUE(s.valid);
    const std::vector<float> original = s.readAll();
    const float left = peakOf(original, 0, original.size(), 2, 0);
    const float right = peakOf(original, 0, original.size(), 2, 1);
    // The channel peaks are about 0.2 and 0.4, so the gains are about 5 and 2.5. They differ,
    // which keeps perChannel set in the result; equal peaks would have cleared it.
    const auto gains = normalizeGains(0.0, true, left, right, std::max(left, right));
    ASSERT_TRUE(gains && gains->perChannel);
    run<AudioFileNormalizeCommand>(s, 0, 20000, gains->gainFirst, gains->gainSecond, true);
    const std::vector<float> after = s.readAll();
    EXPECT_NEAR(peakOf(after, 0, after.size(), 2, 0), 1.0f, 1e-6);
    EXPECT_NEAR(peakOf(after, 0, after.size(), 2, 1), 1.0f, 1e-6);
}

TEST(TransformCommands, SilenceAndFadesKeepTheLength)
{
    FakeCommandSession s(2, sine(20000, 2, 0.5f));
    ASSERT_TRUE(s.valid);
    const std::vector<float> original = s.readAll();

    run<AudioFileReplaceWithSilenceCommand>(s, 100, 17000);
    std::vector<float> silenced = s.readAll();
    ASSERT_EQ(silenced.size(), original.size());
    // Frames 100 to 16999 of a stereo sound are samples 200 to 33999. The neighbours checked
    // below, 199 and 34000, are the last sample before the range and the first one after it.
    for (size_t i = 200; i < 34000; ++i)
        ASSERT_EQ(silenced[i], 0.0f) << i;
    EXPECT_EQ(silenced[199], original[199]);
    EXPECT_EQ(silenced[34000], original[34000]);
    // Each part of this test compares with the untouched original, so the previous edit has to be
    // undone first.
    s.commands.undo();

    // Three frames are few enough to check each against fadeGains. Both samples of a frame must
    // get the same gain, or the stereo balance would shift during the fade.
    run<AudioFileFadeInOutCommand>(s, 1000, 1003, false);
    std::vector<float> faded = s.readAll();
    float g[3];
    fadeGains(3, 0, 3, g);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c)
            EXPECT_FLOAT_EQ(faded[static_cast<size_t>((1000 + k) * 2 + c)],
                            original[static_cast<size_t>((1000 + k) * 2 + c)] * g[k]);
    s.commands.undo();

    run<AudioFileFadeInOutCommand>(s, 0, 20000, true);
    faded = s.readAll();
    ASSERT_EQ(faded.size(), original.size());
    EXPECT_FLOAT_EQ(faded[39998], original[39998]);
    EXPECT_FLOAT_EQ(faded[39999], original[39999]);
    // Frame 0 of the sine is silent anyway and would prove nothing, so the start of the fade-in is
    // checked on frame 1. Its left sample is about 0.0025 before the fade, well above the limit
    // for the faded one.
    ASSERT_GT(std::fabs(original[2]), 1e-3f);
    EXPECT_LT(std::fabs(faded[2]), 1e-6f);
    // Only the last fade is listed, since the silence and the first fade were undone before it
    // ran.
    EXPECT_EQ(s.commands.undoNames(), std::vector<std::wstring>{L"28:0-20000"});
}

TEST(TransformCommands, TheSpectralFilterTakesTheFiltersAndSwitchesThemOffInTheSession)
{
    FakeCommandSession s(1, sine(8000, 1, 0.5f), 8000);
    ASSERT_TRUE(s.valid);
    FrequencyFilter f;
    f.lowerFrequency = 1000.0f;
    f.upperFrequency = 2000.0f;
    s.sliders.filters.filters.push_back(f);
    auto* command = run<AudioFileSpectralFilterCommand>(s, 0, 8000);
    // Guards the use of command below, which would dangle if the history had dropped it.
    ASSERT_EQ(s.commands.size(), 1);
    // The command holds its own filters, still enabled, while the session's are switched off after
    // the run; otherwise the already filtered sound would be filtered again on listening.
    EXPECT_TRUE(command->filters.filters.front().enabled);
    EXPECT_FALSE(s.sliders.filters.filters.front().enabled);
    EXPECT_EQ(s.filterPreviewUpdates, 1);
    EXPECT_EQ(s.readAll().size(), 8000u);
}

// The level in dB of a tone in frames [from, from + 4096) of a mono signal: the power of the
// tone's bin and its neighbours in a Hann-windowed transform of the program's own FFT.
double toneLevelDb(const std::vector<float>& v, size_t from, double frequency, int rate)
{
    constexpr int n = 4096;
    std::unique_ptr<FFT_s> fft(createFFT_s(n, 0, false));
    std::vector<float> in(n);
    std::vector<float> power(n + 2);
    for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] =
            v[from + static_cast<size_t>(i)] * static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
    fft->powerSpectrum(in.data(), power.data());
    // Both tones used here fall exactly on a bin: at 8000 Hz, 500 Hz is bin 256 and 2000 Hz is bin
    // 1024. The sum below reaches three bins to either side, so the frequency must lie at least
    // that far from the ends of the spectrum.
    const int bin = static_cast<int>(std::lround(frequency * n / rate));
    double sum = 0.0;
    for (int k = bin - 3; k <= bin + 3; ++k)
        sum += power[static_cast<size_t>(k)];
    // The tiny addend keeps the logarithm finite when the power is zero; the result is then -300
    // dB.
    return 10.0 * std::log10(sum + 1e-30);
}

// Two tones through a band filter: the tone the band takes away falls by far more than any
// preview would let through, the other stays, the frames outside the range are untouched, and
// undo gives back the original samples.
TEST(TransformCommands, TheSpectralFilterRemovesTheToneOutsideWhatItLetsThrough)
{
    constexpr int rate = 8000;
    std::vector<float> twoTones(16000);
    for (size_t i = 0; i < twoTones.size(); ++i)
        twoTones[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 500.0 * i / rate) +
                                         0.3 * std::sin(2 * std::numbers::pi * 2000.0 * i / rate));
    struct Case
    {
        const char* what;
        bool inclusive;
        float lower, upper, strength;
        // Frequencies of the tone that must fall and of the one that must stay. A removed value of
        // 0 means that neither may fall, and the 2000 Hz tone is then checked as well.
        double removed, kept;
    };
    const Case cases[] = {
        {"only the band passes", true, 1500.0f, 2500.0f, 1.0f, 500.0, 2000.0},
        {"the band is taken out", false, 300.0f, 700.0f, 0.0f, 500.0, 2000.0},
        {"a band above both tones is taken out", false, 3000.0f, 3500.0f, 0.0f, 0.0, 500.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCommandSession s(1, twoTones, rate);
        ASSERT_TRUE(s.valid);
        FrequencyFilter band;
        band.lowerFrequency = c.lower;
        band.upperFrequency = c.upper;
        band.strength = c.strength;
        s.sliders.filters.filters.push_back(band);
        s.sliders.filters.inclusive = c.inclusive;
        run<AudioFileSpectralFilterCommand>(s, 4000, 12000);
        ASSERT_EQ(s.commands.size(), 1);
        const std::vector<float> filtered = s.readAll();
        ASSERT_EQ(filtered.size(), twoTones.size());
        EXPECT_EQ(std::vector<float>(filtered.begin(), filtered.begin() + 4000),
                  std::vector<float>(twoTones.begin(), twoTones.begin() + 4000));
        EXPECT_EQ(std::vector<float>(filtered.begin() + 12000, filtered.end()),
                  std::vector<float>(twoTones.begin() + 12000, twoTones.end()));
        // The 4096 measured frames end before 10096, so they lie well inside the filtered range of
        // 4000 to 12000 and its edges don't affect the level.
        const size_t at = 6000;
        EXPECT_NEAR(toneLevelDb(filtered, at, c.kept, rate), toneLevelDb(twoTones, at, c.kept, rate), 0.5);
        // A drop of 40 dB is a factor of 100 in amplitude, so a tone of 0.3 has to end below
        // 0.003. The 0.5 dB allowed for a kept tone is about 6 percent.
        if (c.removed > 0.0)
            EXPECT_LT(toneLevelDb(filtered, at, c.removed, rate), toneLevelDb(twoTones, at, c.removed, rate) - 40.0);
        else
            EXPECT_NEAR(toneLevelDb(filtered, at, 2000.0, rate), toneLevelDb(twoTones, at, 2000.0, rate), 0.5);
        s.commands.undo();
        EXPECT_EQ(s.readAll(), twoTones);
    }
}

// A disk that fills up while a command writes its own frames: the command reports failure, the
// history drops it and the sound, markers and sliders stay as they were. In a child process with
// a file size limit, so the rest of the run is unaffected.
TEST(TransformCommands, ACommandThatRunsOutOfDiskChangesNothing)
{
    FakeCommandSession s(1, sine(40000, 1, 0.25f));
    ASSERT_TRUE(s.valid);
    s.markers.addMarker(0.1, 0.2, s.spf, L"m", kMarkerCodeAuto, s.fileIdValue);
    const std::vector<float> original = s.readAll();
    const FileMarkerSnapshot markers = s.markers.takeSnapshot();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the size limit. Ignored, it
        // lets the write fail with an error that the command can handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50000, 50000}; // each command needs 160000 bytes of float frames
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child can't report through the test macros, whose results would stay in its own copy
        // of the process. Each failed check sets one bit instead, so 3 means that the first
        // command was kept and the sound changed.
        int code = 0;
        s.commands.execute(std::make_unique<AudioFileNormalizeCommand>(s, 0, 40000, 2.0f, 2.0f, false));
        if (s.commands.size() != 0)
            code |= 1;
        if (s.readAll() != original)
            code |= 2;
        s.commands.execute(std::make_unique<AudioFileInsertSilenceCommand>(s, 40000, 50, true));
        if (s.commands.size() != 0)
            code |= 4;
        if (s.readAll() != original)
            code |= 8;
        // Entry 0 is the description marker put in by the session's constructor, so the marker
        // added above is entry 1. The sizes are compared first, so a lost marker is noticed before
        // the index is used.
        if (s.markers.takeSnapshot().size() != markers.size() || s.markers.markers[1].range != markers[1].range)
            code |= 16;
        // Leaves without running destructors or exit handlers. A normal return would carry on with
        // the remaining tests in the child and delete the temporary folder that the parent still
        // uses.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended by itself, so a crash is ruled out
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1/4: command kept, 2/8: sound changed, 16: markers changed";
}

} // namespace TransformCommandsTestDetail
