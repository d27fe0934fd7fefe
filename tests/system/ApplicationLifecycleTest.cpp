/*
 * Checks how pairs of system state and window visibility turn into lists of lifecycle events. A
 * test first puts an ApplicationLifecycle into a starting phase through didFinishLaunching, then
 * feeds it observations and compares the returned events, order included. The object is a small
 * state machine: its answer depends on the phase reached so far, so each scenario starts from a
 * fresh one. Launch opens the reporting and terminate closes it.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/ApplicationLifecycle.h"

namespace pellora::platform {
namespace {

using Events = std::vector<LifecycleEvent>;
constexpr auto kResign = LifecycleEvent::WillResignActive;
constexpr auto kBackground = LifecycleEvent::DidEnterBackground;
constexpr auto kForeground = LifecycleEvent::WillEnterForeground;
constexpr auto kActive = LifecycleEvent::DidBecomeActive;
constexpr auto kTerminate = LifecycleEvent::WillTerminate;

// One reading of the system, in the argument order that didFinishLaunching and observe take.
struct Observation {
  SystemState state;
  bool windowHidden;
};
constexpr Observation kActiveShown{SystemState::Active, false};
constexpr Observation kInactiveShown{SystemState::Inactive, false};
constexpr Observation kInactiveHidden{SystemState::Inactive, true};
// Hidden and Suspended count as background by themselves, even with windowHidden false; Inactive
// needs windowHidden true for that.
constexpr Observation kHiddenState{SystemState::Hidden, false};
constexpr Observation kSuspended{SystemState::Suspended, false};

// A change that crosses two phases must give both callbacks, the nearer phase first: active to
// minimised gives kResign, then kBackground. Moves within one phase, such as hidden state to
// minimised, give none, and a hidden window outweighs a reported Active state.
TEST(ApplicationLifecycleTest, MapsEachChangeToTheCallbacksInOrder) {
  const struct {
    const char* name;
    Observation from;
    Observation to;
    Events events;
  } rows[] = {
      {"active to inactive", kActiveShown, kInactiveShown, {kResign}},
      {"active to minimised", kActiveShown, kInactiveHidden, {kResign, kBackground}},
      {"active to hidden state", kActiveShown, kHiddenState, {kResign, kBackground}},
      {"active to suspended", kActiveShown, kSuspended, {kResign, kBackground}},
      {"inactive to minimised", kInactiveShown, kInactiveHidden, {kBackground}},
      {"inactive to active", kInactiveShown, kActiveShown, {kActive}},
      {"minimised to shown", kInactiveHidden, kInactiveShown, {kForeground}},
      {"minimised to active", kInactiveHidden, kActiveShown, {kForeground, kActive}},
      {"suspended to active", kSuspended, kActiveShown, {kForeground, kActive}},
      {"hidden state to minimised", kHiddenState, kInactiveHidden, {}},
      {"active to active", kActiveShown, kActiveShown, {}},
      {"active reported while hidden", kInactiveHidden, {SystemState::Active, true}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new object for each row, since the phase left by one row would change the events of the
    // next.
    ApplicationLifecycle lifecycle;
    (void)lifecycle.didFinishLaunching(row.from.state, row.from.windowHidden);
    EXPECT_EQ(lifecycle.observe(row.to.state, row.to.windowHidden), row.events);
  }
}

TEST(ApplicationLifecycleTest, NothingIsReportedBeforeLaunchHasFinished) {
  ApplicationLifecycle lifecycle;
  // Observations before launch are dropped rather than queued: the hidden one below leaves no
  // trace in what didFinishLaunching returns.
  EXPECT_EQ(lifecycle.observe(SystemState::Active, false), Events{});
  EXPECT_EQ(lifecycle.observe(SystemState::Inactive, true), Events{});

  // Launch ends inactive, then moves to what the system reports by then.
  EXPECT_EQ(lifecycle.didFinishLaunching(SystemState::Active, false), Events{kActive});
  // A repeated launch call changes nothing, so kActive isn't reported twice.
  EXPECT_EQ(lifecycle.didFinishLaunching(SystemState::Active, false), Events{});

  ApplicationLifecycle inactiveLaunch;
  EXPECT_EQ(inactiveLaunch.didFinishLaunching(SystemState::Inactive, false), Events{});
  // Launch itself ends in Inactive, so an inactive system gives no event and the phase has to be
  // checked directly.
  EXPECT_EQ(inactiveLaunch.phase(), ApplicationLifecycle::Phase::Inactive);
}

TEST(ApplicationLifecycleTest, TerminationComesOnceAndEndsTheCallbacks) {
  ApplicationLifecycle lifecycle;
  (void)lifecycle.didFinishLaunching(SystemState::Active, false);

  EXPECT_EQ(lifecycle.terminate(), Events{kTerminate});
  EXPECT_EQ(lifecycle.terminate(), Events{});
  // From Active this observation would give kResign and kBackground; after termination it gives
  // nothing.
  EXPECT_EQ(lifecycle.observe(SystemState::Inactive, true), Events{});

  // Termination is reported even when launch never finished.
  ApplicationLifecycle neverLaunched;
  EXPECT_EQ(neverLaunched.terminate(), Events{kTerminate});
}

}  // namespace
}  // namespace pellora::platform
