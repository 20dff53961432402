#include "foundation/FrameNumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct TypeChoiceCase
{
    double range;
    bool allowSeconds;
    int expected;
};

TEST(FrameNumberFormatterTest, ChoosesTypeFromRange)
{
    const TypeChoiceCase cases[] = {
        {59.9, true, 0}, {59.9, false, 1}, {60.0, true, 1}, {3599.0, true, 1},
        {3600.0, true, 2}, {0.0, true, 0}, {0.0, false, 1}, {7200.0, false, 2},
    };
    for (const auto& c : cases) {
        FrameNumberFormatter f(c.range, c.allowSeconds, true);
        EXPECT_EQ(f.typeIndex(), c.expected) << c.range << " allowSeconds " << c.allowSeconds;
    }
    FrameNumberFormatter f(10.0, true, false);
    f.chooseType(4000.0, true);
    EXPECT_EQ(f.typeIndex(), 2);
    EXPECT_FALSE(f.colonStyle);
}

struct TextCase
{
    int type;
    bool colon;
    double seconds;
    int decimals;
    bool withUnit;
    const wchar_t* expected;
};

TEST(FrameNumberFormatterTest, FormatsEveryTypeAndNotation)
{
    const TextCase cases[] = {
        // seconds: blank-padded to d + 3, unit letter only in the fractional form
        {0, true, 3.456, 2, true, L" 3.46s"},
        {0, true, 3.456, 2, false, L" 3.46"},
        {0, false, 12.345, 1, true, L"12.3s"},
        {0, true, 3.4, 0, true, L"3"},
        {0, true, 2.5, 0, false, L"3"},
        {0, true, -2.5, 0, false, L"-3"},
        {0, true, -1.25, 2, true, L"-1.25s"},
        // minutes
        {1, true, 125.3, 1, true, L"2:05.3m"},
        {1, true, 125.3, 1, false, L"2:05.3"},
        {1, false, 125.3, 1, true, L"2m05.3s"},
        {1, false, 125.3, 1, false, L"2m05.3"},
        {1, true, 125.3, 3, false, L"2:05.300"},
        {1, true, 125.0, 0, true, L"2:05m"},
        {1, true, 125.0, 0, false, L"2:05"},
        {1, true, 3725.0, 2, false, L"62:05.00"},
        // hours
        {2, true, 3725.5, 1, true, L"1:02:05.5h"},
        {2, true, 3725.5, 1, false, L"1:02:05.5"},
        {2, false, 3725.5, 1, true, L"1h02m05.5s"},
        {2, false, 3725.5, 1, false, L"1h02m05.5"},
        {2, true, 3725.0, 0, true, L"1:02:05"},
        {2, true, 3725.0, 0, false, L"1:02:05"},
        {2, true, 59.0, 0, false, L"0:00:59"},
    };
    for (const auto& c : cases) {
        FrameNumberFormatter f(0.0, true, c.colon);
        f.setType(c.type);
        EXPECT_EQ(f.format(c.seconds, c.decimals, c.withUnit), c.expected)
            << "type " << c.type << " seconds " << c.seconds << " decimals " << c.decimals;
    }
}

// A seconds part carries into the minutes exactly when its rounded text would read 60.
TEST(FrameNumberFormatterTest, CarriesOnlyWhenSecondsRoundToSixty)
{
    const TextCase cases[] = {
        {1, true, 59.996, 2, false, L"1:00.00"},
        {1, true, 59.98, 2, false, L"0:59.98"},
        {1, true, 59.994, 2, false, L"0:59.99"},
        {1, true, 119.97, 1, true, L"2:00.0m"},
        {1, true, 119.92, 1, true, L"1:59.9m"},
        {1, false, 119.96, 1, false, L"2m00.0"},
        {2, true, 3599.97, 1, false, L"1:00:00.0"},
        {2, true, 3599.94, 1, false, L"0:59:59.9"},
        {2, true, 7199.9996, 3, true, L"2:00:00.000h"},
        {2, true, 3659.99, 1, false, L"1:01:00.0"},
    };
    for (const auto& c : cases) {
        FrameNumberFormatter f(0.0, true, c.colon);
        f.setType(c.type);
        EXPECT_EQ(f.format(c.seconds, c.decimals, c.withUnit), c.expected) << c.seconds;
    }
}

TEST(FrameNumberFormatterTest, NegativeAndNonFiniteTimesGiveCleanTexts)
{
    const TextCase cases[] = {
        {1, true, -125.3, 1, true, L"-2:05.3m"},
        {1, true, -5.0, 1, false, L"-0:05.0"},
        {1, true, -65.0, 0, true, L"-1:05m"},
        {2, true, -3725.5, 1, true, L"-1:02:05.5h"},
        {2, true, -3725.0, 0, false, L"-1:02:05"},
        {1, true, -59.996, 2, false, L"-1:00.00"},
    };
    for (const auto& c : cases) {
        FrameNumberFormatter f(0.0, true, c.colon);
        f.setType(c.type);
        EXPECT_EQ(f.format(c.seconds, c.decimals, c.withUnit), c.expected) << c.seconds;
    }
    // NaN reads as 0; infinities and huge values stop at the largest 32-bit second count.
    FrameNumberFormatter f(0.0, true, true);
    f.setType(1);
    EXPECT_EQ(f.format(std::nan(""), 1, true), L"0:00.0m");
    EXPECT_EQ(f.format(std::numeric_limits<double>::infinity(), 0, false), L"35791394:07");
    EXPECT_EQ(f.format(-1e300, 0, false), L"-35791394:07");
    f.setType(2);
    EXPECT_EQ(f.format(1e300, 1, false), L"596523:14:07.0");
}

TEST(FrameNumberFormatterTest, FormatToCutsAtCapacityAndSetTypeIgnoresBadIndex)
{
    FrameNumberFormatter f(4000.0, true, true);
    wchar_t buffer[6];
    buffer[5] = L'#';
    f.formatTo(buffer, 5, 1, 3725.5, true);
    EXPECT_EQ(std::wstring(buffer), L"1:02");
    EXPECT_EQ(buffer[5], L'#');
    f.setType(7);
    EXPECT_EQ(f.typeIndex(), 2);
    f.setType(-1);
    EXPECT_EQ(f.typeIndex(), 2);
    // Negative decimals are whole seconds.
    EXPECT_EQ(f.format(3725.4, -3, false), L"1:02:05");
}

} // namespace
