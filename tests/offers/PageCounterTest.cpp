/*
 * Checks the counter that gives the start index of the next offer page: steps of five per
 * instance, and a stop at the top of the range.
 */
#include "offers/PageCounter.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace pellora::offers {
namespace {

TEST(PageCounterTest, GivesFiveTenFifteenAndEachCounterKeepsItsOwnCount) {
  PageCounter first;
  PageCounter second;
  EXPECT_EQ(first.takeNextStart(), 5);
  EXPECT_EQ(first.takeNextStart(), 10);
  EXPECT_EQ(second.takeNextStart(), 5);
  EXPECT_EQ(first.takeNextStart(), 15);
  EXPECT_EQ(second.takeNextStart(), 10);
}

TEST(PageCounterTest, StaysAtTheTopOfTheRangeInsteadOfWrappingNegative) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  // Adding 5 to top - 7 gives top - 2; another 5 would pass top, so top - 2 repeats.
  PageCounter counter(top - 7);
  EXPECT_EQ(counter.takeNextStart(), top - 7);
  EXPECT_EQ(counter.takeNextStart(), top - 2);
  EXPECT_EQ(counter.takeNextStart(), top - 2);
}

}  // namespace
}  // namespace pellora::offers
