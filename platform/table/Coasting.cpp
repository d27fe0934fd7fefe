/*
 * Runs a coast as a chain of single frames: start() schedules the first, and step() slows the
 * speed, scrolls and schedules the next until the coast stops. Starting and stopping change
 * generation_, which voids the frames already scheduled.
 */
#include "Coasting.h"

#include <algorithm>
#include <cmath>

namespace pellora::platform {

namespace {

constexpr double kFrameMs = Coasting::kFrameSeconds * 1000.0;
constexpr double kStopVelocity = 20.0;        // points a second
constexpr double kDecelerationPerMs = 0.998;  // share of the speed kept after each millisecond

}  // namespace

void Coasting::start(double velocity, Scheduler& scheduler) {
  velocity_ = velocity;
  running_ = true;
  ++generation_;
  scheduler_ = &scheduler;
  scheduleFrame();
  target_.showScrollIndicator(true);
}

void Coasting::stop() {
  if (!running_) return;
  running_ = false;
  ++generation_;
  target_.showScrollIndicator(false);
}

void Coasting::scheduleFrame() {
  scheduler_->performAfterDelay(kFrameSeconds, [this, alive = std::weak_ptr<const void>(lifetime_),
                                                generation = generation_] {
    // The lifetime is checked first: generation_ is read through this, which may be gone.
    if (alive.expired() || generation != generation_) return;
    step();
  });
}

void Coasting::step() {
  const std::uint64_t generation = generation_;
  // 0.998^16 is about 0.968: from 1000 points a second, the first frame moves about 968 * 0.016 =
  // 15.5 points.
  velocity_ *= std::pow(kDecelerationPerMs, kFrameMs);
  const double target = target_.contentOffset() + velocity_ * kFrameSeconds;
  const double reached = std::clamp(target, 0.0, target_.maxContentOffset());
  // Stopped before scrollTo, so that a coast started within that call is not stopped here.
  if (std::abs(velocity_) < kStopVelocity || reached != target) stop();
  target_.scrollTo(reached);
  // What scrollTo told may have stopped this coast or started another.
  if (running_ && generation == generation_) scheduleFrame();
}

}  // namespace pellora::platform
