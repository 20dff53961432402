// The set of views an image export captures.
#include "options/SourceWindowSet.h"

#include <gtest/gtest.h>

TEST(SourceWindowSet, AddAndRemoveAreIdempotentBitOperations)
{
    SourceWindowSet set;
    EXPECT_EQ(set.bits(), 0u);
    set.add(0x4);
    set.add(0x4);
    EXPECT_EQ(set.bits(), 0x4u);
    set.add(0x30);
    EXPECT_TRUE(set.contains(0x10));
    EXPECT_TRUE(set.contains(0x34));
    EXPECT_FALSE(set.contains(0x1));
    set.remove(0x1);  // not set: no change
    EXPECT_EQ(set.bits(), 0x34u);
    set.remove(0x10);
    EXPECT_EQ(set.bits(), 0x24u);
    set = 0xFFFFFFFFu;
    set.remove(0x80000000u);
    EXPECT_EQ(set.bits(), 0x7FFFFFFFu);
    EXPECT_EQ(SourceWindowSet(0x24), SourceWindowSet(0x20 | 0x4));
}
