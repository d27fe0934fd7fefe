// Scroll kinetics on the manual clock: taps, drags, coasting after a flick, wheel gestures, keys.
#include "platform/table/ScrollKinetics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FakeScrollTarget.h"

namespace pellora::platform {
namespace {

using Calls = std::vector<std::string>;
using Phase = ScrollKinetics::WheelPhase;

// The distance that turns a press into a drag, taken as across plus along: a move by 5 and 4 is 9
// and stays a tap, while 10 begins a drag.
constexpr double kThreshold = 10;

// One kinetics object drives a fake target that records what it is told and how often it is
// scrolled. Event times are passed in by hand through t, while coasting frames and idle waits run
// on the target's own clock, which moves only when a test advances it. The two are independent of
// each other.
class ScrollKineticsTest : public ::testing::Test {
 protected:
  // Pressed at y 300, dragged to 200 in 50 ms (the content follows from the threshold, at 290),
  // let go after holdMs more: about 1700 points a second when let go at once.
  void drag(std::uint64_t holdMs = 10, double dy = -100) {
    kinetics.press({50, 300}, t);
    kinetics.move({50, 290}, t + 10);
    kinetics.move({50, 300 + dy}, t + 50);
    // With the default hold the pointer covered 100 points in 60 ms, which is 1666.7 points a
    // second. The second added to t below keeps the times of the next gesture after those of this
    // one.
    kinetics.release({50, 300 + dy}, t + 50 + holdMs);
    t += 1000;
  }
  // Runs the clock frame by frame until nothing is scheduled; the number of frames that moved
  // the content.
  int coastToAStop() {
    int frames = 0;
    // Counts scrolls and not clock steps, so a step that leaves the content in place adds nothing.
    // The loop ends only if the coast stops scheduling frames.
    while (target.clock.pendingCount() > 0) {
      const int before = target.scrolls;
      target.clock.advance(0.016);
      frames += target.scrolls - before;
    }
    return frames;
  }

  // Has to be declared before kinetics, which is built on it and is destroyed first.
  FakeScrollTarget target;
  ScrollKinetics kinetics{target, kThreshold};
  std::uint64_t t = 1000;
};

TEST_F(ScrollKineticsTest, APressLetGoWithinTheThresholdIsATap) {
  kinetics.press({10, 20}, t);
  kinetics.move({15, 24}, t + 5);  // 9 points across plus along
  EXPECT_TRUE(kinetics.isTracking());
  kinetics.release({15, 24}, t + 10);

  EXPECT_EQ(target.told, Calls{"tap 10,20"}) << "where it was pressed";
  EXPECT_EQ(target.scrolls, 0);
  EXPECT_FALSE(kinetics.isTracking());
}

TEST_F(ScrollKineticsTest, ADragFollowsThePointerFromTheThresholdBetweenOneBeginAndOneEnd) {
  target.offset = 100;
  kinetics.press({50, 300}, t);
  kinetics.move({50, 295}, t + 5);
  EXPECT_TRUE(target.told.empty());
  kinetics.move({50, 290}, t + 10);  // 10 points: a drag from here
  EXPECT_EQ(target.told, (Calls{"indicator on", "begin"}));
  // The movement that reaches the threshold is not applied. The content follows from y 290, so y
  // 250 gives 100 + 40 = 140 below.
  EXPECT_EQ(target.offset, 100);
  kinetics.move({50, 250}, t + 50);
  EXPECT_EQ(target.offset, 140);
  // From 290 to 400 is 110 points back, which would put the offset at 100 - 110 = -10.
  kinetics.move({50, 400}, t + 60);
  EXPECT_EQ(target.offset, 0) << "kept within the content";
  kinetics.release({50, 400}, t + 300);  // held still: no speed left

  EXPECT_EQ(target.told, (Calls{"indicator on", "begin", "end", "indicator off"}));
  EXPECT_EQ(target.clock.pendingCount(), 0u);
}

TEST_F(ScrollKineticsTest, AFlickCoastsOnInFramesSlowingDownUntilTheSpeedIsGone) {
  target.offset = 100;
  // The content moves by 90 and not 100, from offset 100 to 190, as the first 10 points went into
  // the threshold.
  drag();  // 1666.7 points a second
  // calls() leaves out the indicator entries that told holds.
  EXPECT_EQ(target.calls(), (Calls{"begin", "end+coast"}));
  EXPECT_TRUE(kinetics.isCoasting());
  const double released = target.offset;

  target.clock.advance(0.015);
  EXPECT_EQ(target.offset, released) << "the first frame comes after 16 ms";
  target.clock.advance(0.001);
  const double first = target.offset - released;
  target.clock.advance(0.016);
  const double second = target.offset - released - first;
  // The speed drops before the content moves: 1666.7 times 0.998 to the 16th is about 1614 points
  // a second, and 16 ms of that is 25.8 points.
  EXPECT_NEAR(first, 25.8, 0.1);
  EXPECT_LT(second, first);

  // Each frame keeps 0.998 of the speed a millisecond; under 20 points a second it stops.
  EXPECT_EQ(2 + coastToAStop(), 139);
  EXPECT_FALSE(kinetics.isCoasting());
  // Each step is about 0.9685 of the one before, and 139 of them add up to this distance. The
  // speed is still just over 20 after 138 frames and about 19.4 after 139, so the last frame moves
  // the content before the coast stops.
  EXPECT_NEAR(target.offset - released, 809.7, 0.1);
  EXPECT_EQ(target.told.back(), "indicator off");
  EXPECT_EQ(target.calls(), (Calls{"begin", "end+coast"})) << "a coast is no drag";
}

TEST_F(ScrollKineticsTest, ACoastStopsAtTheEndItReaches) {
  // The drag takes the offset to 990, so the first frame, worth about 25 points, already runs past
  // the end at 1000.
  target.offset = 900;
  drag();
  target.clock.advance(0.016 * 3);
  coastToAStop();
  EXPECT_EQ(target.offset, 1000);
  EXPECT_FALSE(kinetics.isCoasting());
  EXPECT_EQ(target.told.back(), "indicator off");
}

TEST_F(ScrollKineticsTest, AReleaseThatCannotCoastEndsTheDragWithoutDeceleration) {
  using Moves = std::vector<std::pair<std::uint64_t, double>>;
  struct Case {
    const char* name;
    double offset;
    Moves moves;  // (time in ms, y) after a press at y 300 at 0; let go at the last
    bool scheduler;
  };
  // As fast as the drag of the fixture, which does coast, so in the rows that use it only the end
  // of the content or the lack of a scheduler can prevent a coast.
  const Moves flick = {{10, 290}, {50, 200}, {60, 200}};
  // In the slow row, the samples of the last 100 ms run from 60 to 120 ms and cover 1 point: 16.7
  // points a second, under the limit of 20. In the second row the last movement, at 50 ms, is 101
  // ms old when the pointer is let go, so it no longer counts.
  const Case cases[] = {
      {"slow: 1 point in 60 ms", 500, {{10, 290}, {60, 289}, {110, 288}, {120, 288}}, true},
      {"held still for 100 ms", 500, {{10, 290}, {50, 200}, {151, 200}}, true},
      {"towards the top from the top", 0, {{10, 310}, {50, 400}, {60, 400}}, true},
      {"towards the end at the end", 1000, flick, true},
      {"no scheduler", 500, flick, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScrollTarget fake;
    fake.offset = c.offset;
    fake.hasScheduler = c.scheduler;
    ScrollKinetics kinetic(fake, kThreshold);
    kinetic.press({50, 300}, 0);
    // Stops one short, because the last entry is the release.
    for (std::size_t i = 0; i + 1 < c.moves.size(); ++i) {
      kinetic.move({50, c.moves[i].second}, c.moves[i].first);
    }
    kinetic.release({50, c.moves.back().second}, c.moves.back().first);
    EXPECT_EQ(fake.calls(), (Calls{"begin", "end"}));
    EXPECT_EQ(fake.told.back(), "indicator off");
    // No frame may be left waiting, or the content would still move after the end was told.
    EXPECT_EQ(fake.clock.pendingCount(), 0u);
  }
}

TEST_F(ScrollKineticsTest, APressStopsACoastAndIsNoTapButTheNextOneIs) {
  drag();
  target.clock.advance(0.1);
  const double stopped = target.offset;
  // Drops what the drag told, so that the check below sees only what the press and release add.
  target.told.clear();

  kinetics.press({20, 30}, t);
  EXPECT_FALSE(kinetics.isCoasting());
  kinetics.release({20, 30}, t + 50);
  // Long enough for many frames: one left over from the coast would change the offset.
  target.clock.advance(1.0);
  EXPECT_EQ(target.offset, stopped);
  EXPECT_EQ(target.told, Calls{"indicator off"});

  kinetics.press({20, 30}, t + 100);
  kinetics.release({20, 30}, t + 150);
  EXPECT_EQ(target.calls(), Calls{"tap 20,30"});
}

TEST_F(ScrollKineticsTest, ACancelEndsADragWithoutCoastingAndAPressWithoutATap) {
  kinetics.press({50, 300}, t);
  // 100 points in 10 ms would be a fast flick if it were released. The cancel has to give a plain
  // "end" all the same.
  kinetics.move({50, 200}, t + 10);
  kinetics.cancel();
  EXPECT_EQ(target.calls(), (Calls{"begin", "end"}));
  EXPECT_FALSE(kinetics.isCoasting());

  target.told.clear();
  kinetics.press({50, 300}, t + 100);
  kinetics.cancel();
  // The release belongs to a press that was already cancelled, so it must not turn into a tap.
  kinetics.release({50, 300}, t + 110);
  EXPECT_TRUE(target.told.empty());
}

TEST_F(ScrollKineticsTest, AWheelGestureEndsAtItsEndPhaseOrAfterTheWheelWasStill) {
  // A trackpad: its end phase ends it; the momentum after it only scrolls.
  kinetics.wheel(0, Phase::Begin);
  kinetics.wheel(30, Phase::Update);
  kinetics.wheel(30, Phase::Update);
  kinetics.wheel(0, Phase::End);
  kinetics.wheel(15, Phase::Momentum);
  // A wheel gesture hides the indicator before it tells the end, whereas a finished drag does it
  // the other way round.
  EXPECT_EQ(target.told, (Calls{"indicator on", "begin", "indicator off", "end"}));
  // 30 + 30 + 15: the momentum step moves the content although the gesture is over.
  EXPECT_EQ(target.offset, 75);
  target.clock.advance(10);
  EXPECT_EQ(target.calls(), (Calls{"begin", "end"})) << "no stillness ends it again";

  // A plain wheel: every step waits the idle interval anew.
  target.told.clear();
  kinetics.setWheelIdleInterval(0.1);
  // The three notches span 0.27 s, well over the interval of 0.1 s, but no single gap reaches it,
  // so they stay one gesture.
  for (int notch = 0; notch < 3; ++notch) {
    kinetics.wheel(20, Phase::None);
    target.clock.advance(0.09);
  }
  EXPECT_EQ(target.calls(), Calls{"begin"});
  // Completes 0.1 s since the last notch.
  target.clock.advance(0.01);
  EXPECT_EQ(target.calls(), (Calls{"begin", "end"}));
  EXPECT_EQ(target.offset, 135);
}

TEST_F(ScrollKineticsTest, WithoutASchedulerEachPlainWheelStepIsADragOfItsOwn) {
  // Without a scheduler no idle wait can run, so nothing later could end a plain wheel gesture.
  // Each step has to end itself.
  target.hasScheduler = false;
  kinetics.wheel(20, Phase::None);
  kinetics.wheel(20, Phase::None);
  EXPECT_EQ(target.calls(), (Calls{"begin", "end", "begin", "end"}));

  target.told.clear();
  kinetics.wheel(20, Phase::Begin);
  kinetics.wheel(20, Phase::Update);
  EXPECT_EQ(target.calls(), Calls{"begin"}) << "a phased gesture waits for its end";
  kinetics.wheel(0, Phase::End);
  EXPECT_EQ(target.calls(), (Calls{"begin", "end"}));
}

TEST_F(ScrollKineticsTest, AGestureWhoseEndNeverCameEndsWhenTheNextBegins) {
  kinetics.wheel(20, Phase::None);
  kinetics.press({50, 300}, t);  // the wheel ends first
  kinetics.move({50, 250}, t + 10);
  kinetics.press({50, 300}, t + 20);  // the drag's release went missing
  kinetics.release({50, 300}, t + 30);
  kinetics.wheel(20, Phase::Begin);
  kinetics.step(40);  // a key ends the wheel gesture first
  // In order: the wheel ended by the press, the drag ended by the second press, the tap, the
  // phased wheel ended by the key, and the key's own step. Four pairs and one tap make the 9
  // entries counted below.
  EXPECT_EQ(target.calls(),
            (Calls{"begin", "end", "begin", "end", "tap 50,300", "begin", "end", "begin", "end"}));
  target.clock.advance(10);
  EXPECT_EQ(target.calls().size(), 9u) << "the stillness of an ended gesture ends nothing";
}

TEST_F(ScrollKineticsTest, AKeyStepIsOneDragAndIsIgnoredWhileAPointerIsDown) {
  drag();
  target.told.clear();
  kinetics.step(40);
  EXPECT_FALSE(kinetics.isCoasting()) << "it stops a coast";
  EXPECT_EQ(target.calls(), (Calls{"begin", "end"}));
  const double after = target.offset;

  target.told.clear();
  kinetics.press({50, 300}, t);
  kinetics.step(40);
  // The wheel is ignored as well while the pointer is down, so neither 40 reaches the offset.
  kinetics.wheel(40, Phase::None);
  EXPECT_EQ(target.offset, after);
  EXPECT_TRUE(target.told.empty());
}

TEST(ScrollKineticsLifetimeTest, WaitsAndFramesOfAGoneKineticsDoNothing) {
  FakeScrollTarget target;
  // Held by pointer so that it can be destroyed while the target and its clock live on.
  auto kinetics = std::make_unique<ScrollKinetics>(target, kThreshold);
  kinetics->press({50, 300}, 0);
  kinetics->move({50, 200}, 10);
  kinetics->release({50, 200}, 20);  // coasting
  kinetics->wheel(20, Phase::None);  // stops it and waits for stillness
  // Makes sure that something is still waiting. Otherwise the advance below would run nothing and
  // prove nothing.
  ASSERT_GT(target.clock.pendingCount(), 0u);
  kinetics.reset();
  // Cleared after the kinetics is gone, so only what the clock sets off from here on counts.
  target.told.clear();
  target.clock.advance(10);
  EXPECT_TRUE(target.told.empty());
}

}  // namespace
}  // namespace pellora::platform
