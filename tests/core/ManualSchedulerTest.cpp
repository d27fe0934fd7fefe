/*
 * Drives a scheduler whose clock moves on command and checks which calls run, in what order and at
 * what reading of that clock. Calls go in with a delay, advance moves the clock and runs what has
 * come due, and the calls note now() as they run. Sleeping is separate: it adds to a total and
 * leaves the clock and the pending calls alone.
 */
#include "platform/core/ManualScheduler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

struct Call {
  std::string name;
  double at;
  friend bool operator==(const Call&, const Call&) = default;
};

TEST(ManualSchedulerTest, RunsDueCallsInDueThenSchedulingOrderEachAtItsMoment) {
  ManualScheduler scheduler;
  std::vector<Call> runs;
  const auto record = [&](std::string name) {
    return [&runs, &scheduler, name] { runs.push_back({name, scheduler.now()}); };
  };
  scheduler.performAfterDelay(10, record("ten"));
  scheduler.performAfterDelay(6, record("six-a"));
  scheduler.performAfterDelay(6, record("six-b"));
  scheduler.performAfterDelay(0.4, record("pause"));
  // A negative delay counts as due at once: the call runs first and sees 0, not -1.
  scheduler.performAfterDelay(-1, record("now"));

  scheduler.advance(6);
  EXPECT_EQ(runs, (std::vector<Call>{{"now", 0}, {"pause", 0.4}, {"six-a", 6}, {"six-b", 6}}));
  EXPECT_EQ(scheduler.now(), 6);
  EXPECT_EQ(scheduler.pendingCount(), 1U);

  scheduler.advance(3.9);
  EXPECT_EQ(runs.size(), 4U);
  scheduler.advance(0.1);
  EXPECT_EQ(runs.back(), (Call{"ten", 10}));
  EXPECT_EQ(scheduler.pendingCount(), 0U);
}

TEST(ManualSchedulerTest, CallsScheduledWhileAdvancingRunWhenDueWithinTheAdvance) {
  ManualScheduler scheduler;
  std::vector<Call> runs;
  scheduler.performAfterDelay(1, [&] {
    runs.push_back({"first", scheduler.now()});
    // Due at 1 like "second" but scheduled later, so it runs after it, still within the same
    // advance.
    scheduler.performAfterDelay(0, [&] { runs.push_back({"same moment", scheduler.now()}); });
    scheduler.performAfterDelay(2, [&] { runs.push_back({"inside", scheduler.now()}); });
    scheduler.performAfterDelay(5, [&] { runs.push_back({"beyond", scheduler.now()}); });
  });
  scheduler.performAfterDelay(1, [&] { runs.push_back({"second", scheduler.now()}); });

  scheduler.advance(4);
  EXPECT_EQ(runs,
            (std::vector<Call>{{"first", 1}, {"second", 1}, {"same moment", 1}, {"inside", 3}}));
  EXPECT_EQ(scheduler.now(), 4);
  EXPECT_EQ(scheduler.pendingCount(), 1U);
}

TEST(ManualSchedulerTest, SmallStepsReachTheDueTimeDespiteRounding) {
  ManualScheduler scheduler;
  bool ran = false;
  scheduler.performAfterDelay(1, [&] { ran = true; });
  // Ten steps of 0.1 added as doubles come to 0.9999999999999999, so a plain comparison with the
  // due time of 1 would miss the call.
  for (int i = 0; i < 9; ++i) scheduler.advance(0.1);
  EXPECT_FALSE(ran);
  scheduler.advance(0.1);
  EXPECT_TRUE(ran);
}

TEST(ManualSchedulerTest, SleepingOnlyCountsTheTime) {
  ManualScheduler scheduler;
  bool ran = false;
  scheduler.performAfterDelay(0.1, [&] { ran = true; });
  // Together the sleeps outlast the 0.1 delay, yet the call stays pending.
  scheduler.sleepForTimeInterval(0.4);
  scheduler.sleepForTimeInterval(0.4);
  EXPECT_DOUBLE_EQ(scheduler.sleptSeconds(), 0.8);
  EXPECT_EQ(scheduler.now(), 0);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace pellora::platform
