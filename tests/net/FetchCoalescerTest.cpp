// Overlapping fetches of one key share one load.
#include "platform/net/FetchCoalescer.h"

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using pellora::platform::FetchCoalescer;
using testing::Each;

TEST(FetchCoalescerTest, CallersThatComeDuringALoadShareItsResult) {
  FetchCoalescer coalescer;
  std::atomic<int> loads{0};
  std::promise<void> release;
  // A shared future, so that if several loads did run by mistake, each could wait on it and the
  // count would tell.
  std::shared_future<void> released = release.get_future().share();
  const auto load = [&]() -> FetchCoalescer::Result {
    ++loads;
    released.wait();
    return std::nullopt;  // a failure is shared like any result
  };

  auto first = std::async(std::launch::async, [&] { return coalescer.fetch("icon", load); });
  // Once the first caller's load runs, the key is in flight.
  std::vector<std::future<FetchCoalescer::Result>> later;
  while (loads.load() == 0) std::this_thread::yield();
  // The load is held until all five are counted as waiting. Released earlier, a late caller could
  // find no load in flight and start a second one.
  for (int i = 0; i < 5; ++i) {
    later.push_back(std::async(std::launch::async, [&] { return coalescer.fetch("icon", load); }));
  }
  while (coalescer.waitingCount("icon") < 5) std::this_thread::yield();
  // Fetched on this thread while "icon" is still held: if one key's load blocked other keys, the
  // test would hang here.
  const auto other = coalescer.fetch("other", [] { return FetchCoalescer::Result("other"); });
  release.set_value();

  std::vector<FetchCoalescer::Result> results{first.get()};
  for (auto& result : later) results.push_back(result.get());
  EXPECT_THAT(results, Each(std::nullopt));
  EXPECT_EQ(other, "other");
  EXPECT_EQ(loads.load(), 1);
  // Once the load is over, no waiters may be left on record for the key.
  EXPECT_EQ(coalescer.waitingCount("icon"), 0U);
}

// The load returns its own run number, so "2" shows that a finished result is not kept for the
// next caller.
TEST(FetchCoalescerTest, ACallerAfterTheLoadRunsItsOwn) {
  FetchCoalescer coalescer;
  int loads = 0;
  const auto load = [&] { return FetchCoalescer::Result(std::to_string(++loads)); };

  EXPECT_EQ(coalescer.fetch("icon", load), "1");
  EXPECT_EQ(coalescer.fetch("icon", load), "2");
}

}  // namespace
