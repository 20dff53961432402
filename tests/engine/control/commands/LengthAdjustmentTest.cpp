// Markers and time-bound sliders following a removed or an inserted range.
#include "engine/control/commands/LengthAdjustment.h"
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/TempIdProvider.h"
#include "options/SliderData.h"

#include <gtest/gtest.h>

#include <optional>

namespace LengthAdjustmentTestDetail {

using namespace LengthAdjustment;

struct RemovalCase
{
    FrameRange before;
    std::optional<FrameRange> after; // none: removed
};

TEST(LengthAdjustmentRules, ARemovalMovesShrinksAndRemoves)
{
    const FrameRange removed(100, 200);
    const RemovalCase cases[] = {
        {{300, 400}, FrameRange(200, 300)}, // after: moves back
        {{50, 150}, FrameRange(50, 100)},   // reaches in from before: end cut back
        {{150, 250}, FrameRange(100, 150)}, // starts inside, ends after
        {{100, 200}, std::nullopt},         // exactly the range
        {{200, 200}, std::nullopt},         // a point at its end
        {{120, 130}, std::nullopt},
        {{100, 100}, FrameRange(100, 100)}, // a point at its start stays
        {{20, 80}, FrameRange(20, 80)},
        {{20, 100}, FrameRange(20, 100)},
        {{50, 250}, FrameRange(50, 150)},   // spans it
        {{250, 250}, FrameRange(150, 150)},
    };
    for (const RemovalCase& c : cases) {
        FrameRange r = c.before;
        const Outcome outcome = applyRemoval(r, removed);
        SCOPED_TRACE(testing::Message() << "[" << c.before.start << "," << c.before.end << "]");
        if (c.after) {
            EXPECT_EQ(outcome, Outcome::Kept);
            EXPECT_EQ(r, *c.after);
        } else {
            EXPECT_EQ(outcome, Outcome::Removed);
        }
    }
}

struct InsertionCase
{
    FrameRange before;
    FrameRange after;
    std::optional<FrameRange> head;
};

TEST(LengthAdjustmentRules, AnInsertionMovesAndSplits)
{
    const FrameRange inserted(100, 150);
    const InsertionCase cases[] = {
        {{50, 150}, {150, 200}, FrameRange(50, 100)}, // split around the insertion point
        {{100, 100}, {150, 150}, std::nullopt},       // a point at the position moves
        {{99, 99}, {99, 99}, std::nullopt},           // a point before it stays
        {{20, 100}, {20, 100}, std::nullopt},         // a range ending at it stays
        {{100, 120}, {150, 170}, std::nullopt},       // a range starting at it moves
        {{300, 400}, {350, 450}, std::nullopt},
    };
    for (const InsertionCase& c : cases) {
        FrameRange r = c.before;
        FrameRange head;
        const Outcome outcome = applyInsertion(r, inserted, head);
        SCOPED_TRACE(testing::Message() << "[" << c.before.start << "," << c.before.end << "]");
        EXPECT_EQ(r, c.after);
        EXPECT_EQ(outcome, c.head ? Outcome::Split : Outcome::Kept);
        if (c.head) {
            EXPECT_EQ(head, *c.head);
        }
    }
}

class MarkerListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.idSource = &ids;
        list.markers.push_back(FileMarker::withRawColor(FrameRange(0, 1000), 7, -100, L"about", kMarkerCodeDescription, false));
        // Stored ids: the temporary ids the adjustment hands out cannot clash with them.
        add(1, 300, 400);
        add(2, 50, 150);
        add(3, 150, 250);
        add(4, 100, 200);
        add(5, 200, 200);
        add(6, 20, 100);
        list.sort();
    }
    void add(std::int64_t id, std::int32_t a, std::int32_t b)
    {
        list.markers.push_back(FileMarker::withRawColor(FrameRange(a, b), 7, id, L"m", 0x00ff00, false));
    }
    std::vector<std::pair<std::int64_t, FrameRange>> idsAndRanges() const
    {
        std::vector<std::pair<std::int64_t, FrameRange>> v;
        for (const FileMarker& m : list.markers)
            v.emplace_back(m.id, m.range);
        return v;
    }

    struct Ids : TempIdProvider
    {
    } ids;
    FileMarkerData list;
};

TEST_F(MarkerListFixture, ARemovalAppliesToEveryMarkerIncludingTheDescription)
{
    removeFromMarkers(list, FrameRange(100, 200));
    using P = std::pair<std::int64_t, FrameRange>;
    EXPECT_EQ(idsAndRanges(),
              (std::vector<P>{{-100, {0, 900}}, {6, {20, 100}}, {2, {50, 100}}, {3, {100, 150}}, {1, {200, 300}}}));
}

TEST_F(MarkerListFixture, RemovingEverythingPutsTheDescriptionBackAsItWas)
{
    removeFromMarkers(list, FrameRange(0, 1000));
    ASSERT_EQ(list.markers.size(), 1u);
    EXPECT_EQ(list.markers[0].id, -100);
    EXPECT_EQ(list.markers[0].range, FrameRange(0, 1000));
}

TEST_F(MarkerListFixture, AnInsertionSkipsTheDescriptionAndSplitsWithANewTemporaryId)
{
    insertIntoMarkers(list, FrameRange(100, 150));
    using P = std::pair<std::int64_t, FrameRange>;
    // The head of [50,150] is a copy under the provider's first temporary id, placed before the
    // moved rest; the list is sorted again (same start: the longer first).
    EXPECT_EQ(idsAndRanges(), (std::vector<P>{{-100, {0, 1000}}, {6, {20, 100}}, {-1, {50, 100}}, {4, {150, 250}},
                                              {2, {150, 200}}, {3, {200, 300}}, {5, {250, 250}}, {1, {350, 450}}}));
    EXPECT_EQ(list.findMarker(-1)->text, L"m");
}

TEST(SliderAdjustment, TemporalSlidersFollowTheChangeAndStaticOnesStay)
{
    const double spf = 0.01; // 100 frames per second
    // Variants: temporal removal of [100, 200) (the second slider cut back, the third removed,
    // the last moved), temporal insertion of [120, 170) (the second slider split around it) and
    // a removal with the static set active (nothing changes).
    for (int variant = 0; variant < 3; ++variant) {
        SliderData data;
        data.temporal = variant < 2;
        for (auto [a, b] : {std::pair{0.5f, 1.0f}, {0.5f, 1.5f}, {1.2f, 1.8f}, {4.0f, 5.0f}}) {
            OvertoneSlider s;
            s.start = a;
            s.end = b;
            data.activeSliders.push_back(s);
        }
        data.numSliders = 4;
        if (variant == 1)
            insertIntoSliders(data, FrameRange(120, 170), spf);
        else
            removeFromSliders(data, FrameRange(100, 200), spf);
        std::vector<std::pair<float, float>> got;
        for (const OvertoneSlider& s : data.activeSliders)
            got.emplace_back(s.start, s.end);
        const std::vector<std::pair<float, float>> expected[] = {
            {{0.5f, 1.0f}, {0.5f, 1.0f}, {3.0f, 4.0f}},
            {{0.5f, 1.0f}, {0.5f, 1.2f}, {1.7f, 2.0f}, {1.7f, 2.3f}, {4.5f, 5.5f}},
            {{0.5f, 1.0f}, {0.5f, 1.5f}, {1.2f, 1.8f}, {4.0f, 5.0f}},
        };
        SCOPED_TRACE(variant);
        ASSERT_EQ(got.size(), expected[variant].size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, expected[variant][i].first, 1e-5);
            EXPECT_NEAR(got[i].second, expected[variant][i].second, 1e-5);
        }
        EXPECT_EQ(data.numSliders, static_cast<int>(data.activeSliders.size()));
    }
}

} // namespace LengthAdjustmentTestDetail
