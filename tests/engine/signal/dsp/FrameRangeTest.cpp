// Frame range arithmetic, its XML and text forms, and the operations on range lists.
#include "engine/signal/dsp/FrameRange.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FR = FrameRange;
using FRList = FrameRangeList;

} // namespace

TEST(FrameRangeOps, ContainsAndIntersection)
{
    struct Case
    {
        FR a, b;
        // The overlaps flag means a partial overlap only, so it is false when b lies wholly inside
        // a. It is true when b reaches beyond a on both sides, as {0, 30} does for {10, 20}.
        bool contains, overlaps;
        FR intersection;
    };
    // Ranges are half-open, the end frame not being included. {10, 20} and {20, 30} therefore
    // share nothing, and the empty intersection is reported as {0, 0} rather than {20, 20}.
    const Case cases[] = {
        {{10, 20}, {10, 20}, true, false, {10, 20}},
        {{10, 20}, {12, 18}, true, false, {12, 18}},
        {{10, 20}, {15, 25}, false, true, {15, 20}},
        {{10, 20}, {5, 12}, false, true, {10, 12}},
        {{10, 20}, {20, 30}, false, false, {0, 0}},
        {{10, 20}, {0, 10}, false, false, {0, 0}},
        {{10, 20}, {0, 30}, false, true, {10, 20}},
        {{0, 10}, {10, 20}, false, false, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a.start << "," << c.a.end << " b=" << c.b.start << "," << c.b.end);
        // The flag starts with the opposite of the expected value, so a call that leaves it
        // unwritten fails.
        bool overlaps = !c.overlaps;
        EXPECT_EQ(c.a.contains(c.b, &overlaps), c.contains);
        EXPECT_EQ(overlaps, c.overlaps);
        EXPECT_EQ(FR::intersection(c.a, c.b), c.intersection);
        EXPECT_EQ(FR::intersection(c.b, c.a), c.intersection);
        EXPECT_EQ(c.a.intersection(c.b), c.intersection);
        // The out form must write its result even when the intersection is empty; a leftover {99,
        // 99} would show that it did not.
        FR out{99, 99};
        FR::intersection(c.a, c.b, out);
        EXPECT_EQ(out, c.intersection);
    }
    EXPECT_TRUE(FR::emptyRange().isEmpty());
    EXPECT_EQ(FR::emptyRange(), FR(0, 0));
}

TEST(FrameRangeOps, SubtractAndSplit)
{
    struct Case
    {
        FR self, r;
        bool keepSides;
        // The range r is cut by self: i is the part they share, left and right are what remains of
        // r before and after self. With r = {0, 30} and self = {10, 20} that gives {10, 20}, {0,
        // 10} and {20, 30}.
        FR i, left, right;
    };
    const Case subtractCases[] = {
        {{10, 20}, {0, 30}, false, {10, 20}, {0, 10}, {20, 30}},
        {{10, 20}, {15, 30}, false, {15, 20}, {20, 30}, {0, 0}}, // lone right part moved to left
        {{10, 20}, {15, 30}, true, {15, 20}, {0, 0}, {20, 30}},
        {{10, 20}, {5, 15}, true, {10, 15}, {5, 10}, {0, 0}},
        {{10, 20}, {12, 18}, false, {12, 18}, {0, 0}, {0, 0}},
        {{10, 20}, {25, 30}, false, {0, 0}, {25, 30}, {0, 0}},
        {{10, 20}, {25, 30}, true, {0, 0}, {0, 0}, {25, 30}},
        {{10, 20}, {20, 30}, true, {0, 0}, {0, 0}, {20, 30}},
        {{10, 20}, {0, 5}, true, {0, 0}, {0, 5}, {0, 0}},
    };
    for (const Case &c : subtractCases) {
        SCOPED_TRACE(testing::Message() << "r=" << c.r.start << "," << c.r.end << " keep=" << c.keepSides);
        FR i, left, right;
        c.self.subtract(c.r, i, left, right, c.keepSides);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }

    FR i, left, right;
    std::int32_t offset = -1;
    // The split gives the same three pieces as subtract without keepSides, plus the offset of this
    // range's start from the start of the argument: 10 - 0 = 10 here, 10 - 15 = -5 below.
    FR(10, 20).split(FR(0, 30), i, offset, left, right);
    EXPECT_EQ(i, FR(10, 20));
    EXPECT_EQ(offset, 10);
    EXPECT_EQ(left, FR(0, 10));
    EXPECT_EQ(right, FR(20, 30));
    FR(10, 20).split(FR(15, 30), i, offset, left, right);
    EXPECT_EQ(i, FR(15, 20));
    EXPECT_EQ(offset, -5);
    EXPECT_EQ(left, FR(20, 30));
    EXPECT_EQ(right, FR(0, 0));
    FR(10, 20).split(FR(30, 40), i, offset, left, right);
    EXPECT_EQ(i, FR(0, 0));
    // Without a common part the offset is 0, not the difference 10 - 30 = -20, so an offset of 0
    // alone does not tell that the starts coincide.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(left, FR(30, 40));
    EXPECT_EQ(right, FR(0, 0));
}

TEST(FrameRangeOps, SymmetricDifferenceExtendAndMoves)
{
    FR first, second;
    FR::symmetricDifference({0, 10}, {5, 20}, first, second);
    EXPECT_EQ(first, FR(0, 5));
    EXPECT_EQ(second, FR(10, 20));
    FR::symmetricDifference({0, 10}, {0, 20}, first, second);
    EXPECT_EQ(first, FR(10, 20)); // empty first replaced by second
    EXPECT_EQ(second, FR(0, 0));
    // Disjoint inputs come back unchanged, while equal inputs cancel to two empty ranges. An empty
    // part is {0, 0} in each case.
    FR::symmetricDifference({0, 10}, {20, 30}, first, second);
    EXPECT_EQ(first, FR(0, 10));
    EXPECT_EQ(second, FR(20, 30));
    FR::symmetricDifference({0, 10}, {0, 10}, first, second);
    EXPECT_EQ(first, FR(0, 0));
    EXPECT_EQ(second, FR(0, 0));

    FR e{10, 20};
    // Extending takes the smaller start and the larger end, so the gap 20..30 between the two
    // ranges becomes part of the result.
    e.extend({30, 40});
    EXPECT_EQ(e, FR(10, 40));
    e.extend({0, 0}); // not special: pulls the range to 0
    EXPECT_EQ(e, FR(0, 40));

    // The moves keep the length of 10 and shift both ends. Moving the end to 5 therefore puts the
    // start at -5, below zero, without any clamping.
    FR m{10, 20};
    m.moveStartTo(-5);
    EXPECT_EQ(m, FR(0, 10));
    m.moveStartTo(100);
    EXPECT_EQ(m, FR(100, 110));
    m.moveEndTo(5);
    EXPECT_EQ(m, FR(-5, 5));
    // Clamping shifts the whole range up by 5 instead of cutting off its negative part, so the
    // length survives. A range that already starts at 0 stays put, as the second call shows.
    m.clampToZero();
    EXPECT_EQ(m, FR(0, 10));
    m.clampToZero();
    EXPECT_EQ(m, FR(0, 10));
    EXPECT_EQ(FR(3, -7).toString(), L"[3,-7]");
}

TEST(FrameRangeOps, XmlAttributesRoundTripAndAbsentOnesKeepTheField)
{
    AdvXMLParser::Document doc(L"Root");
    AdvXMLParser::Element *element = doc.getRootElement();
    FR(-12, 345).writeToNode(element);
    EXPECT_EQ(element->findAttribute(L"start")->getValue(), L"-12");
    EXPECT_EQ(element->findAttribute(L"end")->getValue(), L"345");
    FR read{1, 2};
    read.readFromNode(element);
    EXPECT_EQ(read, FR(-12, 345));

    AdvXMLParser::Document partial(L"Root");
    AdvXMLParser::Element *onlyStart = partial.getRootElement();
    setXmlInt(onlyStart->getOrAddAttribute(L"start"), 7);
    FR kept{1, 99};
    kept.readFromNode(onlyStart);
    EXPECT_EQ(kept, FR(7, 99));
    onlyStart->getOrAddAttribute(L"end"); // present but empty: also unchanged
    kept.readFromNode(onlyStart);
    EXPECT_EQ(kept, FR(7, 99));
}

TEST(FrameRangeLists, MergeAndNormalise)
{
    // This input is already in ascending order. Touching and overlapping neighbours are joined and
    // the empty {50, 50} is dropped; the unsorted list further down goes through normaliseRanges
    // instead.
    FRList merged{{0, 10}, {10, 20}, {25, 30}, {28, 40}, {50, 50}};
    mergeRanges(merged);
    EXPECT_EQ(merged, (FRList{{0, 20}, {25, 40}}));

    FRList normalised{{5, 5}, {20, 30}, {0, 10}, {8, 12}};
    normaliseRanges(normalised);
    EXPECT_EQ(normalised, (FRList{{0, 12}, {20, 30}}));

    // Array form: the freed tail is zeroed.
    FR array[6] = {{40, 50}, {0, 5}, {3, 3}, {4, 8}, {45, 60}, {70, 80}};
    // Sorting brings {0, 5} next to {4, 8} and {40, 50} next to {45, 60}. With the empty {3, 3}
    // gone, three ranges remain, and the returned count tells how much of the array is valid.
    const int count = normaliseRanges(array, 6);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(array[0], FR(0, 8));
    EXPECT_EQ(array[1], FR(40, 60));
    EXPECT_EQ(array[2], FR(70, 80));
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(array[i], FR(0, 0));
}

TEST(FrameRangeLists, FindContainingRange)
{
    const FRList list{{0, 10}, {20, 30}, {40, 50}};
    struct Case
    {
        FR r;
        bool contained, overlaps;
        FR containing;
    };
    // Containment needs a single list entry to hold all of r. {25, 45} touches two entries and
    // only overlaps, while {10, 20} exactly fills a gap and does neither.
    const Case cases[] = {
        {{0, 10}, true, false, {0, 10}},   {{2, 5}, true, false, {0, 10}},    {{22, 30}, true, false, {20, 30}},
        {{20, 25}, true, false, {20, 30}}, {{45, 50}, true, false, {40, 50}}, {{40, 50}, true, false, {40, 50}},
        {{12, 18}, false, false, {}},      {{5, 15}, false, true, {}},        {{15, 25}, false, true, {}},
        {{25, 45}, false, true, {}},       {{55, 60}, false, false, {}},      {{45, 60}, false, true, {}},
        {{-5, 0}, false, false, {}},       {{-5, 5}, false, true, {}},        {{10, 20}, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "r=" << c.r.start << "," << c.r.end);
        bool overlaps = !c.overlaps;
        FR containing{-1, -1};
        EXPECT_EQ(findContainingRange(list, c.r, &overlaps, &containing), c.contained);
        EXPECT_EQ(overlaps, c.overlaps);
        // The containing range is compared only on success, so callers should not rely on its
        // content after a false result.
        if (c.contained) {
            EXPECT_EQ(containing, c.containing);
        }
    }
    bool overlaps = true;
    EXPECT_FALSE(findContainingRange({}, {1, 2}, &overlaps));
    EXPECT_FALSE(overlaps);
    EXPECT_TRUE(findContainingRange({{0, 10}}, {3, 4}));
    EXPECT_FALSE(findContainingRange({{0, 10}}, {8, 14}, &overlaps));
    EXPECT_TRUE(overlaps);
}

TEST(FrameRangeLists, SplitByCoverage)
{
    const FRList covering{{0, 10}, {20, 30}, {35, 40}};
    const FRList ranges{{5, 25}, {28, 50}, {60, 70}};
    FRList covered, uncovered;
    // Each range is cut at the borders of the covering list. {28, 50} gives the covered pieces
    // 28..30 and 35..40 and the uncovered ones 30..35 and 40..50.
    splitByCoverage(covering, ranges, covered, uncovered, false);
    EXPECT_EQ(covered, (FRList{{5, 10}, {20, 25}, {28, 30}, {35, 40}}));
    EXPECT_EQ(uncovered, (FRList{{10, 20}, {30, 35}, {40, 50}, {60, 70}}));

    // Covered pieces that touch are joined only when asked for.
    splitByCoverage({{0, 100}}, {{0, 10}, {10, 20}}, covered, uncovered, false);
    // Both lists still held the pieces of the previous call, so this also shows that the outputs
    // are replaced and not appended to.
    EXPECT_EQ(covered, (FRList{{0, 10}, {10, 20}}));
    EXPECT_TRUE(uncovered.empty());
    splitByCoverage({{0, 100}}, {{0, 10}, {10, 20}}, covered, uncovered, true);
    EXPECT_EQ(covered, (FRList{{0, 20}}));
}

TEST(FrameRangeLists, ChainSplitIntoPartsAndShiftMap)
{
    FRList chained;
    // Chaining trims overlaps without joining: {5, 8} lies inside {0, 10} and disappears, {8, 20}
    // begins at 10 instead. The result tells whether anything had to be changed.
    EXPECT_TRUE(chainRanges({{0, 10}, {5, 8}, {8, 20}, {25, 30}}, chained));
    EXPECT_EQ(chained, (FRList{{0, 10}, {10, 20}, {25, 30}}));
    chained.clear();
    EXPECT_FALSE(chainRanges({{0, 10}, {10, 20}}, chained));
    EXPECT_EQ(chained, (FRList{{0, 10}, {10, 20}}));
    // The list is not cleared before this call, yet only {3, 4} is left in it, so a single range
    // replaces the old content.
    EXPECT_FALSE(chainRanges({{3, 4}}, chained));
    EXPECT_EQ(chained, (FRList{{3, 4}}));

    FRList parts;
    // The part length is 10 / 3 = 3 rounded down, and the last part takes the remainder, 6..10.
    splitIntoParts({0, 10}, 3, parts);
    EXPECT_EQ(parts, (FRList{{0, 3}, {3, 6}, {6, 10}}));
    // With more parts than frames each part gets one frame until they run out. The rest are empty,
    // so the list still has the four entries asked for.
    splitIntoParts({0, 2}, 4, parts);
    EXPECT_EQ(parts, (FRList{{0, 1}, {1, 2}, {0, 0}, {0, 0}}));
    splitIntoParts({100, 200}, 1, parts);
    EXPECT_EQ(parts, (FRList{{100, 200}}));

    // Insertions at 10 (length 5) and then at 40 (length 3) before the position 100.
    PositionShiftMap map;
    std::int32_t position = 100;
    shiftPositionMap(position, {10, 15}, map);
    EXPECT_EQ(position, 105);
    EXPECT_EQ(map, (PositionShiftMap{{10, 5}}));
    shiftPositionMap(position, {40, 43}, map);
    EXPECT_EQ(position, 108);
    // A pair holds an original frame and the total shift from that frame on. The insertion point
    // 40 already includes the earlier shift of 5, so it is original frame 35, and its total is 5 +
    // 3 = 8.
    EXPECT_EQ(map, (PositionShiftMap{{10, 5}, {35, 8}}));
    // An insertion at 20 (original frame 15): a new pair from there on.
    shiftPositionMap(position, {20, 22}, map);
    EXPECT_EQ(position, 110);
    EXPECT_EQ(map, (PositionShiftMap{{10, 5}, {15, 7}, {35, 10}}));
    // An insertion exactly where a pair's stretch begins reuses that pair.
    shiftPositionMap(position, {15, 16}, map);
    EXPECT_EQ(position, 111);
    // The stretch of the first pair begins at 10 + 5 = 15, the insertion point itself, so its
    // shift grows from 5 to 6 and no pair is added. The later pairs grow by the same 1.
    EXPECT_EQ(map, (PositionShiftMap{{10, 6}, {15, 8}, {35, 11}}));
    // An insertion at or after the position changes only the position.
    shiftPositionMap(position, {111, 121}, map);
    EXPECT_EQ(position, 121);
    EXPECT_EQ(map.size(), 3u);
}

// Frame numbers far apart (up to the ends of the 32-bit range) give saturated lengths and
// positions instead of wrapping round to negative ones.
TEST(FrameRangeOps, ArithmeticNearTheIntegerLimitsSaturates)
{
    constexpr std::int32_t kMax = INT32_MAX;
    constexpr std::int32_t kMin = INT32_MIN;
    // The true length of 4000000000 exceeds the largest 32-bit value, 2147483647, and is held
    // there. A reversed range saturates in the same way at the negative limit.
    EXPECT_EQ(FR(-2000000000, 2000000000).length(), kMax);
    EXPECT_EQ(FR(kMin, kMax).length(), kMax);
    EXPECT_EQ(FR(kMax, kMin).length(), kMin);
    EXPECT_EQ(FR(5, 12).length(), 7);

    FR moved(-2000000000, 2000000000);
    // The length kept by the move is the saturated one, and 10 plus that length saturates again.
    // The original length is lost, so moving back would not restore the range.
    moved.moveStartTo(10);
    EXPECT_EQ(moved, FR(10, kMax));
    moved = FR(-2000000000, 2000000000);
    moved.moveEndTo(-1000000000);
    EXPECT_EQ(moved, FR(kMin, -1000000000));
    moved = FR(-10, kMax - 5);
    moved.clampToZero();
    EXPECT_EQ(moved, FR(0, kMax));

    FR i, left, right;
    std::int32_t offset = 0;
    // The start difference of 4000000000 saturates, whereas the intersection stays exact because
    // its ends are taken from the inputs.
    FR(2000000000, kMax).split(FR(-2000000000, kMax), i, offset, left, right);
    EXPECT_EQ(offset, kMax);
    EXPECT_EQ(i, FR(2000000000, kMax));

    FRList parts;
    // Four parts of 1000000000 frames need the true length of 4000000000. Dividing the saturated
    // length() instead would give parts of about 536870911 frames.
    splitIntoParts({-2000000000, 2000000000}, 4, parts);
    EXPECT_EQ(parts, (FRList{{-2000000000, -1000000000}, {-1000000000, 0}, {0, 1000000000}, {1000000000, 2000000000}}));

    PositionShiftMap map;
    std::int32_t position = kMax - 5;
    shiftPositionMap(position, {10, 100}, map);
    EXPECT_EQ(position, kMax);
    EXPECT_EQ(map, (PositionShiftMap{{10, 90}}));
    // The position is already at its limit and stays there. The accumulated shift, 90 +
    // 4000000000, is also held at the limit instead of turning negative.
    shiftPositionMap(position, {-2000000000, 2000000000}, map);
    EXPECT_EQ(position, kMax);
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(map.back().second, kMax);
}
