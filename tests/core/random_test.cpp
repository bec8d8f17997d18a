/*
 * Checks that integer draws stay below their upper bound, reach every value, and repeat for the
 * same seed.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>
#include <vector>

namespace toni {
namespace {

TEST(RandomTest, RangeExcludesItsUpperBound) {
    seed_random(7);
    std::vector<int> seen(6, 0);
    for (int i = 0; i < 6000; ++i) {
        const int r = random_range(0, 6);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 6);
        ++seen[r];
    }
    // 6000 draws over six values average 1000 each, so 800 leaves room for chance.
    for (int n : seen) EXPECT_GT(n, 800);
    // An empty or reversed range gives its lower bound.
    EXPECT_EQ(random_range(3, 3), 3);
    EXPECT_EQ(random_range(5, 2), 5);
}

TEST(RandomTest, SameSeedSameDraws) {
    seed_random(99);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(random_range(0, 1000));
    seed_random(99);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(random_range(0, 1000), a[i]);
}

} // namespace
} // namespace toni
