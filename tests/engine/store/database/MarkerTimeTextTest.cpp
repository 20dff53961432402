/*
 * Checks the text made from frame ranges, where each time is the frame number times the seconds
 * per frame. One test passes that factor and a formatter directly, the other lets a file id select
 * them from a marker list.
 */
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerTimeText.h"
#include "foundation/FrameNumberFormatter.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkerTimeText, RangesAndPointsInEveryForm)
{
    FrameNumberFormatter seconds(30.0, true, true);
    const double spf = 1.0 / 100.0;
    // Filled beforehand so that a point, whose start equals its end, must visibly clear end and
    // length.
    QString start = "x", end = "x", length = "x";
    EXPECT_EQ(formatTimeRange(FrameRange(150, 150), spf, seconds, true, 2, &start, &end, &length), "1.50s");
    EXPECT_EQ(start, "1.50s");
    EXPECT_TRUE(end.isEmpty());
    EXPECT_TRUE(length.isEmpty());

    EXPECT_EQ(formatTimeRange(FrameRange(150, 1275), spf, seconds, true, 2, &start, &end, &length), "1.50s - 12.75s");
    EXPECT_EQ(end, "12.75s");
    EXPECT_EQ(length, "11.25s");
    EXPECT_EQ(formatTimeRange(FrameRange(150, 1275), spf, seconds, false, 1), "1.5 - 12.8");

    FrameNumberFormatter minutes(600.0, true, true);
    EXPECT_EQ(formatTimeRange(FrameRange(5999, 12550), spf, minutes, true, 3), "0:59.990m - 2:05.500m");
    EXPECT_EQ(formatTimeRangeWide(FrameRange(5999, 12550), spf, minutes, true), L"0:59.99m - 2:05.50m");
    // Without decimals the seconds round and carry: 59.99 gives 1:00 and 125.5 gives 2:06.
    EXPECT_EQ(formatTimeRangeWide(FrameRange(5999, 12550), spf, minutes, false), L"1:00m - 2:06m");
    EXPECT_EQ(formatTimeRangeWide(FrameRange(5999, 5999), spf, minutes, false, false), L"1:00");
}

TEST(MarkerTimeText, MarkerFormUsesItsFileRecord)
{
    FileMarkerData list;
    FileMarkerData::FileInfo info;
    info.secondsPerFrame = 0.5;
    info.timeFormat = 2;
    list.fileInfoMap[42] = info;
    EXPECT_EQ(formatMarkerTimeRange(list, 42, FrameRange(7200, 7201), true, 1), "1:00:00.0h - 1:00:00.5h");
    // Id 7 has no record, so both ends read 0 despite frames 10 and 20.
    EXPECT_EQ(formatMarkerTimeRange(list, 7, FrameRange(10, 20), false, 0), "0 - 0");
}

} // namespace
