// The slider tones that follow the play position: which lines of which temporal slider sound on
// the slider channel as the time moves, what the channel's player gets, and what stop leaves.
#include "fakes/ToneRecorders.h"

#include "engine/audio-io/midi/SliderTonePlayback.h"
#include "options/SliderData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SliderTonePlaybackTestDetail {

using ToneRecorders::idsOf;

struct SliderTones : ::testing::Test
{
    ToneDispatcher dispatcher;
    ToneRecorders::Player keys, sliderChannel;
    ToneRecorders::Source view{&dispatcher};
    SliderData layout;

    void SetUp() override
    {
        dispatcher.setPlayer(0, &keys);
        dispatcher.setPlayer(1, &sliderChannel);
        // Two notes with a gap between them: 200 Hz with its third overtone line selected, then
        // 300 Hz with no selection.
        layout.setTemporal(true);
        ASSERT_TRUE(layout.insertSlider(0.0, 1.0, 200.0f, 4));
        ASSERT_TRUE(layout.insertSlider(1.5, 2.5, 300.0f, 4));
        OvertoneSlider* first = layout.slider(0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->findLine(3), nullptr);
        first->setLineSelected(*first->findLine(3), true);
    }

    std::vector<int> sounding() const { return idsOf(dispatcher.tonesOf(nullptr, 1)); }
};

TEST_F(SliderTones, TheLinesOfTheSliderUnderThePlayTimeSoundOnTheSliderChannel)
{
    struct Case {
        const char* name;
        bool bottom;
        bool top;
        double time;
        std::vector<int> ids;
    };
    // A line's tone: slider index x 1000 + line number + 1000.
    const Case cases[] = {
        {"fundamental of the first", true, false, 0.5, {1000}},
        {"and its selected overtone", true, true, 0.5, {1000, 1003}},
        {"the overtone alone", false, true, 0.5, {1003}},
        {"a slider with no overtone selected", true, true, 2.0, {2000}},
        {"nothing to play on it", false, true, 2.0, {}},
        {"between the sliders", true, true, 1.2, {}},
        {"at an edge", true, false, 1.5, {2000}},
        {"past the last", true, true, 3.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderTonePlayback follower(dispatcher, layout);
        layout.playBottomLabels = c.bottom;
        layout.playTopLabels = c.top;
        follower.follow(c.time);
        EXPECT_EQ(sounding(), c.ids);
        follower.stop();
        EXPECT_TRUE(sounding().empty());
    }
}

TEST_F(SliderTones, ThePlayerHearsAChangeOnceAndTheToneKeepsItsFrequency)
{
    layout.playBottomLabels = true;
    layout.playTopLabels = true;
    SliderTonePlayback follower(dispatcher, layout);
    follower.follow(0.1);
    follower.follow(0.2); // the same tones: nothing new reaches the player
    // Both tones in one hand-over.
    ASSERT_EQ(sliderChannel.lists, (std::vector<std::vector<int>>{{1000, 1003}}));
    const ToneList& tones = dispatcher.tonesOf(nullptr, 1);
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].frequency, 200.0f, 0.01f);
    EXPECT_NEAR(tones[1].frequency, 800.0f, 0.01f);
    EXPECT_TRUE(keys.lists.empty()) << "the keys' channel is left alone";

    // Onto the next slider: the old tones go, the new one comes, and the view is told.
    view.notices.clear();
    follower.follow(1.6);
    EXPECT_EQ(sliderChannel.lists.back(), std::vector<int>{2000});
    EXPECT_FALSE(view.notices.empty());
    // Into the gap: the channel is silent.
    sliderChannel.stops.clear();
    follower.follow(1.2);
    EXPECT_EQ(sliderChannel.stops, std::vector<bool>{true});
    EXPECT_TRUE(sounding().empty());
}

TEST_F(SliderTones, AStaticLayoutSoundsNothing)
{
    layout.setTemporal(false);
    layout.setNumSliders(2, true);
    SliderTonePlayback follower(dispatcher, layout);
    for (double t : {0.0, 0.5, 2.0})
        follower.follow(t);
    EXPECT_TRUE(sliderChannel.lists.empty());
    EXPECT_EQ(follower.toneA().id, -1);
}

} // namespace SliderTonePlaybackTestDetail
