// Normalisation of a float stretch onto 0 .. 1.
#include "kit/UnitRange.h"

#include <gtest/gtest.h>

#include <vector>

TEST(NormalizeToUnitRange, MapsOntoZeroToOneAndReportsMinimumAndSpan)
{
    const struct
    {
        std::vector<float> source;
        std::vector<float> expected;
        float minimum;
        float span;
    } cases[] = {
        {{2, 4, 6}, {0, 0.5f, 1}, 2, 4},
        {{3, 3, 3}, {0, 0, 0}, 3, 0},
        {{7}, {0}, 7, 0},
        {{-1, 1}, {0, 1}, -1, 2},
        {{5, -3, 1, 5}, {1, 0, 0.5f, 1}, -3, 8},
    };
    for (const auto& c : cases) {
        const int count = int(c.source.size());
        // A sentinel after the destination must stay untouched.
        std::vector<float> destination(c.source.size() + 1, -99.0f);
        float minimum = -1234.0f;
        float span = -1234.0f;
        EXPECT_EQ(qdk::normalizeToUnitRange(c.source.data(), destination.data(), count, &minimum, &span), 0);
        EXPECT_FLOAT_EQ(minimum, c.minimum);
        EXPECT_FLOAT_EQ(span, c.span);
        for (int i = 0; i < count; ++i)
            EXPECT_FLOAT_EQ(destination[std::size_t(i)], c.expected[std::size_t(i)]) << i;
        EXPECT_EQ(destination.back(), -99.0f);
    }
}

TEST(NormalizeToUnitRange, ScalesByTheRoundedReciprocalNotByDivision)
{
    // With span 3 the reciprocal rounds to a float; the largest value maps to span times that
    // float, the exact product of the kit's multiply.
    const float source[] = {0.0f, 3.0f};
    float destination[2];
    float minimum = 0.0f;
    float span = 0.0f;
    qdk::normalizeToUnitRange(source, destination, 2, &minimum, &span);
    const float factor = float(1.0 / 3.0);
    EXPECT_EQ(destination[1], 3.0f * factor);
    EXPECT_NEAR(destination[1], 1.0f, 1e-7f);
}
