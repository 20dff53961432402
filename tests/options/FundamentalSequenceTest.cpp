// The step sequences of stepwise tones and stepped gradients: the positions of each figure, their
// timing, and inputs that would never end the walk or divide by zero.
#include "options/FundamentalSequence.h"

#include "options/SliderData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace FundamentalSequenceTesting {

TEST(FundamentalSequence, FiguresAndTheirReturns)
{
    struct Case
    {
        const char* name;
        double from, to;
        bool back;
        int type;
        std::vector<double> positions;
    };
    const Case cases[] = {
        {"major scale up", 220, 440, false, 2, {0, 200, 400, 500, 700, 900, 1100, 1200}},
        {"major scale returning",
         220,
         440,
         true,
         2,
         {0, 200, 400, 500, 700, 900, 1100, 1200, 1200, 1100, 900, 700, 500, 400, 200, 0}},
        {"major scale down", 440, 220, false, 2, {0, -100, -300, -500, -700, -800, -1000, -1200}},
        {"minor triad returning", 220, 440, true, 5, {0, 300, 700, 1200, 700, 300, 0}},
        {"triad over 1900 cents", 110, 110 * std::exp2(1900.0 / 1200.0), false, 4, {0, 400, 700, 1200, 1600, 1900}},
        {"single step", 220, 220 * std::exp2(700.0 / 1200.0), false, 1, {0, 700}},
        {"fifth and fourth", 110, 440, false, 8, {0, 700, 1200, 1900, 2400}},
        {"interval figure ignores the range", 220, 230, false, 9,
         {0, 400, 700, 1200, 1600, 1900, 1700, 1400, 1100, 700, 500, 200, 0}},
        {"an interval below the first step stays", 220, 230, true, 2, {0}},
        {"unknown type as the major scale", 220, 440, false, 42, {0, 200, 400, 500, 700, 900, 1100, 1200}},
    };
    for (const Case& c : cases) {
        FundamentalSequence sequence;
        sequence.build(441000, c.from, c.to, c.back, c.type, 20.0, nullptr);
        EXPECT_EQ(sequence.positions, c.positions) << c.name;
        EXPECT_EQ(sequence.count, int(c.positions.size())) << c.name;
        EXPECT_EQ(sequence.baseFrequency, c.from) << c.name;
    }
}

TEST(FundamentalSequence, TimingSharesTheLengthBetweenTheSteps)
{
    FundamentalSequence single;
    single.build(88200, 220, 220 * std::exp2(700.0 / 1200.0), false, 1, 20.0, nullptr);
    EXPECT_EQ(single.stepLength, 44100); // divisor 2: no top hold, no tail slot
    EXPECT_EQ(single.transitionLength, 13230);
    EXPECT_EQ(single.holdLength, 30870);
    EXPECT_EQ(single.firstHold, 44100 - 13230 / 2);
    ASSERT_EQ(single.curve.size(), 13230u);
    EXPECT_EQ(single.curve.front(), 0.0);
    EXPECT_NEAR(single.curve.back(), 1.0, 1e-9);
    EXPECT_NEAR(single.startTimes[1], single.firstHold / 88199.0, 1e-15);

    // Eight positions with a top hold share the length in ten slots; returning doubles the first hold.
    FundamentalSequence scale;
    scale.build(100000, 220, 440, false, 2, 50.0, nullptr);
    EXPECT_EQ(scale.stepLength, 10000);
    EXPECT_EQ(scale.transitionLength, 7500);
    FundamentalSequence back;
    back.build(100000, 220, 440, true, 2, 50.0, nullptr);
    EXPECT_EQ(back.stepLength, 100000 / 18);
    EXPECT_EQ(back.firstHold, int(std::trunc(back.stepLength * 2 - back.transitionLength * 0.5)));

    // Smoothness above two thirds makes the whole step a transition with a gentler curve.
    FundamentalSequence smooth;
    smooth.build(100000, 220, 440, false, 2, 90.0, nullptr);
    EXPECT_EQ(smooth.holdLength, 0);
    EXPECT_EQ(smooth.transitionLength, smooth.stepLength);
}

TEST(FundamentalSequence, EvenStepsOfAGradient)
{
    FundamentalSequence even;
    even.buildEven(1000, 0, 10, false, 5, 20.0);
    EXPECT_EQ(even.positions, (std::vector<double>{0, 2, 4, 6, 8, 10}));
    even.buildEven(1000, 0, 10, true, 5, 20.0);
    EXPECT_EQ(even.positions, (std::vector<double>{0, 2, 4, 6, 8, 10, 8, 6, 4, 2, 0}));
    even.buildEven(1000, 3, 3, false, 0, 20.0);
    EXPECT_EQ(even.positions, (std::vector<double>{3}));
    even.buildEven(1000, 0, 1, false, 2000000000, 20.0);
    EXPECT_LE(even.count, FundamentalSequence::kMaxPositions);
}

TEST(FundamentalSequence, DegenerateInputsEndAtOnce)
{
    // A single step onto the same note: one position, no endless walk.
    FundamentalSequence same;
    same.build(44100, 220, 220, true, 1, 20.0, nullptr);
    EXPECT_EQ(same.positions, (std::vector<double>{0}));
    // Frequencies that are not positive give the same.
    same.build(44100, 0, 220, false, 2, 20.0, nullptr);
    EXPECT_EQ(same.positions, (std::vector<double>{0}));

    // A sound of one sample or none, and transitions of one sample, divide by nothing.
    for (int length : {0, 1, 2, 5}) {
        FundamentalSequence tiny;
        tiny.build(length, 220, 440, false, 10, 20.0, nullptr);
        for (double t : tiny.startTimes)
            EXPECT_TRUE(std::isfinite(t)) << length;
        for (double v : tiny.curve)
            EXPECT_TRUE(std::isfinite(v)) << length;
    }

    // Semitone steps over the whole range and back stay within the cap.
    FundamentalSequence wide;
    wide.build(44100 * 60, 0.1, 20000, true, 10, 20.0, nullptr);
    EXPECT_LE(wide.count, FundamentalSequence::kMaxPositions);
    EXPECT_GT(wide.count, 400);
}

TEST(FundamentalSequence, OvertoneSlidersGiveTheirIntervalsAndNotesCoverTheSound)
{
    SliderData sliders;
    sliders.activeSliders.resize(3);
    sliders.activeSliders[0].fundamental = 200.0f;
    sliders.activeSliders[1].fundamental = 300.0f;
    sliders.activeSliders[2].fundamental = 150.0f;
    sliders.numSliders = 3;
    FundamentalSequence sequence;
    sequence.build(30000, 1000, 2000, false, 11, 20.0, &sliders);
    ASSERT_EQ(sequence.count, 3);
    EXPECT_NEAR(sequence.positions[1], 1200.0 * std::log2(1.5), 1e-3);
    EXPECT_NEAR(sequence.positions[2], 1200.0 * std::log2(1.5) - 1200.0, 1e-3);
    EXPECT_EQ(sequence.baseFrequency, 200.0);

    SliderSnapshot notes;
    sequence.notes(notes, 200.0, 3.0, 10.0);
    ASSERT_EQ(notes.entries.size(), 3u);
    EXPECT_TRUE(notes.temporal);
    EXPECT_NEAR(notes.entries[0].fundamental, 200.0f, 1e-3f);
    EXPECT_NEAR(notes.entries[1].fundamental, 300.0f, 1e-2f);
    EXPECT_NEAR(notes.entries[2].fundamental, 150.0f, 1e-2f);
    EXPECT_EQ(notes.entries[0].start, 10.0f);
    EXPECT_EQ(notes.entries[2].end, 13.0f);
    // A note runs from the middle of the transition into it to the middle of the one out of it.
    for (std::size_t i = 0; i + 1 < notes.entries.size(); ++i)
        EXPECT_FLOAT_EQ(notes.entries[i].end, notes.entries[i + 1].start);
    EXPECT_EQ(notes.entries[0].numOvertones, 0);
}

} // namespace FundamentalSequenceTesting
