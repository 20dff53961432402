/*
 * Runs the short-term wave model on synthetic stereo signals whose closing and opening instants
 * are known, then compares the measured pitch, contact quotient and marker positions with them.
 * The sources built here fix the channel format and the pitch, so that neither depends on
 * detection. A test initialises the model, sets a position and calls update before it reads
 * results, and options that change the analysis are set before that update. The last two tests
 * check the running cycle average by itself and the analyzer that packs the same measurements into
 * one column of a history display.
 */
#include "engine/signal/analysis/SpectrogramColumnRequest.h"
#include "engine/signal/pitch/PitchDataSource.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "fakes/MemorySource.h"
#include "options/AnalyzerData.h"
#include "options/EggVibratoSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Adds a fixed channel format to the in-memory source, which decides the channel the model
// analyses as EGG. The samples are taken by value and moved into the base, so a caller may hand
// over or keep its own vector.
class FormattedSource : public MemorySource
{
public:
    FormattedSource(std::vector<float> interleaved, int channels, int rate, ChannelFormat format)
        : MemorySource(std::move(interleaved), channels, rate), format_(format)
    {
    }
    ChannelFormat channelFormat() override { return format_; }

private:
    ChannelFormat format_;
};

// Answers the same pitch for every frame, so an error in the measured cycle cannot come from a
// wrong pitch estimate.
class FixedPitch : public PitchDataSource
{
public:
    explicit FixedPitch(double hz) : hz_(hz) {}
    double pitchAt(int) override { return hz_; }
    double slicePitchAt(int) override { return hz_; }
    int pitchWindowLength() override { return 1024; }

private:
    double hz_;
};

// 0 -> 1 raised-cosine step of width w centred at c.
double step(double phase, double centre, double width)
{
    const double d = phase - centre;
    // Both ends are clamped, so the cosine is evaluated only inside the width and the result stays
    // within 0 to 1. At the centre it is 0.5; a quarter of the way through it is 0.5 - 0.5 cos(45
    // degrees), about 0.15.
    if (d <= -width / 2)
        return 0.0;
    if (d >= width / 2)
        return 1.0;
    return 0.5 - 0.5 * std::cos(M_PI * (d + width / 2) / width);
}

// An EGG cycle: contact rises steeply at the closing phase, falls more slowly at the opening phase.
std::vector<float> eggWithAudio(int frames, int rate, double f0, double closing, double opening)
{
    std::vector<float> s(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // Phase measured from the middle of the open part, so both transitions lie inside [0, 1).
        const double middle = std::fmod((opening + closing + 1.0) / 2.0, 1.0);
        // Adding 2 keeps the argument of fmod positive, since fmod keeps the sign of its argument.
        // With closing 0.2 and opening 0.6 the middle is 0.9, so frame 0 has phase fmod(1.1, 1) =
        // 0.1.
        const double phase = std::fmod(i * f0 / rate - middle + 2.0, 1.0);
        const double rise = std::fmod(closing - middle + 1.0, 1.0);
        // The fall is placed relative to the rise, so their distance is exactly the contact
        // quotient. In the same example the rise is at 0.3 and the fall at 0.7. This needs opening
        // to be greater than closing.
        const double fall = rise + (opening - closing);
        // In contact after the closing rise and before the opening fall.
        const double contact = step(phase, rise, 0.06) * (1.0 - step(phase, fall, 0.15));
        s[2 * static_cast<std::size_t>(i)] = 0.3f * static_cast<float>(std::sin(2 * M_PI * f0 * i / rate));
        // Full contact maps to 0.6 and none to -0.2, so the EGG signal carries an offset that the
        // analysis has to cope with.
        s[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(0.8 * contact - 0.2);
    }
    return s;
}

} // namespace

// The two instants are fractions of a period, with closing before opening; their difference is the
// contact quotient the test expects.
struct CycleCase
{
    double f0;
    double closing;
    double opening;
    bool deggPeaks;
};

class ShortTermCycleTest : public ::testing::TestWithParam<CycleCase>
{
};

TEST_P(ShortTermCycleTest, ContactQuotientOfKnownInstants)
{
    const CycleCase c = GetParam();
    const int rate = 48000;
    // The first argument is the number of frames, so passing the rate makes exactly one second of
    // signal.
    FormattedSource source(eggWithAudio(rate, rate, c.f0, c.closing, c.opening), 2, rate,
                           ChannelFormat::AudioLeftEggRight);
    FixedPitch pitch(c.f0);
    ShortTermWaveViewModel2 model(&source, &pitch);
    Options::AnalyzerData analyzer;
    Options::QMOptions egg;
    egg.useDEGGPeaks = c.deggPeaks;
    Options::EggDisplaySettings display;
    model.initialise(rate, analyzer, egg, display);
    ASSERT_GT(model.bufferLength(), 0);

    // The offsets 37 and 101 make the positions fall at different points of the cycle: at 150 Hz a
    // period is 320 frames, and 12000, 24037 and 36101 lie 160, 37 and 261 frames into theirs.
    for (int position : {rate / 4, rate / 2 + 37, 3 * rate / 4 + 101}) {
        model.setPosition(position, true);
        model.update();
        ASSERT_GT(model.displayLength(), 0) << position;
        EXPECT_NEAR(model.f0(), c.f0, c.f0 * 0.01);
        ASSERT_TRUE(model.hasContactQuotient());
        // The contact runs from the closing instant (rise) to the opening instant (fall).
        EXPECT_NEAR(model.contactQuotient(), c.opening - c.closing, 0.02) << position;
        // The closing instant sits 0.2 periods from the display's left edge.
        EXPECT_NEAR(model.closingPos(), -1.0 + 2.0 * 0.2, 1e-3);
        EXPECT_GT(model.openingPos(), model.closingPos());
    }
}

// The expected quotients are 0.4, 0.55 and 0.35. At 150 Hz the period is a whole 320 frames, while
// 220 and 310 Hz give fractional periods, so rounding to whole frames gets exercised too.
INSTANTIATE_TEST_SUITE_P(Cycles, ShortTermCycleTest,
                         ::testing::Values(CycleCase{150.0, 0.2, 0.6, true}, CycleCase{220.0, 0.3, 0.85, true},
                                           CycleCase{310.0, 0.1, 0.45, true}, CycleCase{150.0, 0.2, 0.6, false},
                                           CycleCase{220.0, 0.3, 0.85, false}));

TEST(ShortTermWaveViewModel, MissingOpeningInstantGivesNoContactQuotient)
{
    // A sawtooth: a quick rise in uneven steps, then an exactly linear fall over the rest of the
    // period, whose derivative has no minimum to take as the opening.
    const int rate = 48000;
    const int period = 132;
    // Only the first four entries are read; the 1.0 at phase 4 comes from the falling formula, and
    // the last entry shows where the rise ends.
    const float rise[] = {0.0f, 0.125f, 0.5f, 0.875f, 1.0f};
    std::vector<float> s(2 * static_cast<std::size_t>(rate));
    for (int i = 0; i < rate; ++i) {
        const int p = i % period;
        // Steps of 1/128 are exact in a float, so the fall has a truly constant slope. It reaches
        // 1/128 at phase 131 and 0 at the next phase 0, so the slope stays the same over the
        // period's seam.
        const float egg = p < 4 ? rise[p] : 1.0f - static_cast<float>(p - 4) / 128.0f;
        s[2 * static_cast<std::size_t>(i)] = 0.0f;
        s[2 * static_cast<std::size_t>(i) + 1] = egg;
    }
    FormattedSource source(std::move(s), 2, rate, ChannelFormat::AudioLeftEggRight);
    FixedPitch pitch(static_cast<double>(rate) / period);
    ShortTermWaveViewModel2 model(&source, &pitch);
    Options::AnalyzerData analyzer;
    Options::QMOptions egg;
    // Smoothing here, like the EGG filter switched off below, would bend the straight fall near
    // its ends and could create the derivative minimum this test has to avoid.
    egg.smoothingRadius = 0.0;
    Options::EggDisplaySettings display;
    model.initialise(rate, analyzer, egg, display);
    model.setFilterEgg(false);
    model.setPosition(rate / 2, true);
    model.update();
    ASSERT_GT(model.displayLength(), 0);
    EXPECT_TRUE(model.singlePeak());
    EXPECT_FALSE(model.hasContactQuotient());
}

TEST(ShortTermWaveViewModel, SamePositionNeitherDirtiesNorTouchesAverage)
{
    const int rate = 48000;
    FormattedSource source(eggWithAudio(rate, rate, 200.0, 0.2, 0.6), 2, rate, ChannelFormat::AudioLeftEggRight);
    // Without a pitch source the model must still find a cycle, as the display length checked
    // below shows.
    ShortTermWaveViewModel2 model(&source, nullptr);
    Options::AnalyzerData analyzer;
    Options::QMOptions egg;
    Options::EggDisplaySettings display;
    model.initialise(rate, analyzer, egg, display);
    model.setPosition(rate / 2, true);
    model.update();
    ASSERT_GT(model.displayLength(), 0);
    EXPECT_EQ(model.eggAverage().columnsSummed(), 1);
    // Setting the same frame again must leave the finished result and its average alone.
    model.setPosition(rate / 2, false);
    EXPECT_FALSE(model.isDirty());
    EXPECT_EQ(model.eggAverage().columnsSummed(), 1);
    // A move of a single frame is enough to mark the model dirty, and the average is emptied at
    // once, before any update.
    model.setPosition(rate / 2 + 1, false);
    EXPECT_TRUE(model.isDirty());
    EXPECT_EQ(model.eggAverage().columnsSummed(), 0);
}

TEST(ShortTermWaveViewModel, SwappedFormatsAnalyseTheLeftChannelAsEgg)
{
    // EGG on the left, audio (a plain sine, no EGG cycle) on the right.
    const int rate = 48000;
    std::vector<float> s = eggWithAudio(rate, rate, 180.0, 0.25, 0.7);
    // Exchanging the samples pair by pair moves the EGG to the even indices and the sine to the
    // odd ones.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        std::swap(s[i], s[i + 1]);
    for (ChannelFormat format : {ChannelFormat::StereoRight, ChannelFormat::AudioRightEggLeft}) {
        FormattedSource source(s, 2, rate, format);
        ShortTermWaveViewModel2 model(&source, nullptr);
        Options::AnalyzerData analyzer;
        Options::QMOptions egg;
        Options::EggDisplaySettings display;
        model.initialise(rate, analyzer, egg, display);
        model.setPosition(rate / 2, true);
        model.update();
        ASSERT_GT(model.displayLength(), 0);
        EXPECT_NEAR(model.contactQuotient(), 0.45, 0.02);
        // The audio array holds the sine of the right channel.
        const int i = rate / 2 - model.bufferStart();
        // The model's array starts at its buffer start, whereas s counts from frame 0 in pairs, so
        // both indices name frame 24000. The comparison is exact to float precision, so the audio
        // has to arrive unfiltered.
        EXPECT_FLOAT_EQ(model.audio()[static_cast<std::size_t>(i)], s[2 * static_cast<std::size_t>(rate / 2) + 1]);
    }
}

TEST(CycleAverage, AveragesTheLastColumnsAndRestartsAtTheThousandthAddition)
{
    CycleAverage average;
    // The average spans 2 columns of 3 values. After a and b the middle value is (2 + 4) / 2 = 3;
    // adding c pushes a out and gives (4 + 6) / 2 = 5.
    average.reset(2, 3);
    const float a[3] = {1, 2, 3}, b[3] = {3, 4, 5}, c[3] = {5, 6, 7};
    average.add(a, 3);
    average.add(b, 3);
    EXPECT_FLOAT_EQ(average.average()[1], 3.0f);
    average.add(c, 3);
    EXPECT_FLOAT_EQ(average.average()[1], 5.0f);
    // Three columns are in already, so this loop brings the total to 999 additions.
    for (int i = 3; i < 999; ++i)
        average.add(a, 3);
    EXPECT_EQ(average.columnsSummed(), 2);
    // The thousandth addition starts over with c alone, so the first value is 5; a window that
    // simply moved on would give (1 + 5) / 2 = 3.
    average.add(c, 3);
    EXPECT_EQ(average.columnsSummed(), 1);
    EXPECT_FLOAT_EQ(average.average()[0], 5.0f);
}

TEST(ShortTermWavegramModel, FeedsTheEggHistoryAnalyzer)
{
    const int rate = 48000;
    // The source holds no samples because the analyzer receives its window directly in the call to
    // analyze.
    FormattedSource source({}, 2, rate, ChannelFormat::AudioLeftEggRight);
    auto model = std::make_unique<ShortTermWavegramModel>(&source, nullptr);
    Options::AnalyzerData analyzer;
    Options::QMOptions egg;
    Options::EggDisplaySettings display;
    display.eggWavegramHeight = 40;
    display.dEggWavegramHeight = 30;
    model->initialise(rate, analyzer, egg, display);
    // Ownership passes to the analyzer on the next line, so this pointer is valid only as long as
    // the analyzer lives.
    ShortTermWavegramModel* raw = model.get();
    EggHistoryAnalyzer history(std::move(model));
    // A column is the fixed record followed by the two wavegram parts, 40 + 30 = 70 values.
    ASSERT_EQ(history.columnLength(), EggHistoryAnalyzer::kRecordValues + 70);

    const int frames = raw->bufferLength();
    std::vector<float> window = eggWithAudio(frames, rate, 200.0, 0.2, 0.65);
    std::vector<float> out(static_cast<std::size_t>(history.columnLength()), -1.0f);
    SpectrogramColumnRequest request;
    request.start = 1000;
    request.end = 1000 + frames;
    request.valuesPerFrame = 2; // sound and EGG interleaved
    history.analyze(window.data(), out.data(), request);
    EXPECT_NEAR(out[0], 200.0, 2.0);
    EXPECT_NEAR(out[1], 0.45, 0.02);
    // The closing instant sits 0.2 periods into the column, the opening instant a contact
    // quotient later, both in the column's device units (-1 bottom, 1 top).
    EXPECT_NEAR(out[2], -0.6, 1e-3);
    // The expected position is 0.3. One period spans 2 device units, so the quotient's tolerance
    // of 0.02 doubles to 0.04.
    EXPECT_NEAR(out[3], -0.6 + 2 * 0.45, 0.04);
    // The EGG wavegram column is the normalised cycle: it spans 0..1.
    float lo = 1e9f, hi = -1e9f;
    // The 40 values right after the record are the EGG part, as high as eggWavegramHeight set
    // above.
    for (int i = 0; i < 40; ++i) {
        lo = std::min(lo, out[EggHistoryAnalyzer::kRecordValues + i]);
        hi = std::max(hi, out[EggHistoryAnalyzer::kRecordValues + i]);
    }
    EXPECT_NEAR(lo, 0.0f, 0.1f);
    EXPECT_NEAR(hi, 1.0f, 0.1f);
}
