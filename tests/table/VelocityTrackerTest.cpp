// The release speed of a drag from its last positions.
#include "platform/table/VelocityTracker.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

TEST(VelocityTrackerTest, SpeedOverTheLast100MillisecondsOfTheDrag) {
  using Samples = std::vector<std::pair<std::uint64_t, double>>;
  struct Case {
    const char* name;
    Samples samples;  // (time in ms, y)
    double velocity;
  };
  // The speed is the oldest position in the window minus the newest, over the time between them:
  // 300 to 200 in 100 ms is 1000 points a second. A sample exactly 100 ms old still counts, while
  // one 101 ms old leaves the last alone, and a single sample gives 0.
  const Case cases[] = {
      {"nothing", {}, 0},
      {"one position", {{5, 100}}, 0},
      {"moving up grows the offset", {{0, 300}, {50, 250}, {100, 200}}, 1000},
      {"moving down", {{0, 200}, {20, 210}}, -500},
      {"only the last 100 ms count", {{0, 900}, {200, 300}, {250, 250}, {300, 200}}, 1000},
      {"held still for 100 ms before the release", {{0, 300}, {50, 200}, {151, 200}}, 0},
      {"a clock that went back ends the window", {{500, 0}, {100, 300}, {150, 250}}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelocityTracker tracker;
    for (const auto& [time, y] : c.samples) tracker.add(time, y);
    EXPECT_DOUBLE_EQ(tracker.velocity(), c.velocity);
  }
}

TEST(VelocityTrackerTest, ResetForgetsTheDragBefore) {
  VelocityTracker tracker;
  tracker.add(0, 500);
  tracker.add(10, 100);
  tracker.reset();
  tracker.add(20, 100);
  tracker.add(70, 90);
  // (100 - 90) in 50 ms. Had the position 500 at 0 ms survived the reset, it would still be inside
  // the window.
  EXPECT_DOUBLE_EQ(tracker.velocity(), 200);
  for (std::uint64_t t = 80; t < 80 + 40; ++t) tracker.add(t, 90);  // more than it holds
  // The samples at 20 and 70 ms are less than 100 ms old here and would give a speed, so 0 shows
  // that the later ones pushed them out.
  EXPECT_DOUBLE_EQ(tracker.velocity(), 0);
}

}  // namespace
}  // namespace pellora::platform
