/*
 * Sorts pointer, wheel and key input into scrolling and drag callbacks on target_, with gesture_
 * holding the pointer or wheel gesture under way. A pointer goes from Pressed to Dragging in
 * move() and leaves a drag through endDrag(), which may hand the content to coasting_; wheel steps
 * hold Wheel until endWheelGesture(). Calls to target_ may come back into this object, so an
 * ending clears gesture_ before it tells the target.
 */
#include "ScrollKinetics.h"

#include <cmath>

namespace pellora::platform {

namespace {

constexpr double kMinFlickVelocity = 100.0;  // points a second from which a release coasts on

}  // namespace

ScrollKinetics::ScrollKinetics(ScrollTarget& target, double dragThreshold)
    : target_(target), dragThreshold_(dragThreshold), coasting_(target) {}

bool ScrollKinetics::isTracking() const {
  return gesture_ == Gesture::Pressed || gesture_ == Gesture::Dragging;
}

void ScrollKinetics::press(Point at, std::uint64_t timeMs) {
  if (gesture_ == Gesture::Wheel) {
    endWheelGesture();
  } else if (gesture_ == Gesture::Dragging) {
    endDrag(0);
  }
  // A press that stops the coasting content is not a tap.
  pressStoppedMotion_ = coasting_.isRunning();
  coasting_.stop();
  gesture_ = Gesture::Pressed;
  pressPosition_ = at;
  velocity_.reset();
  velocity_.add(timeMs, at.y);
}

void ScrollKinetics::move(Point at, std::uint64_t timeMs) {
  if (gesture_ == Gesture::Pressed) {
    // With a threshold of 10, a move by (4, 5) is still a press and one by (6, 5) a drag.
    const double moved = std::abs(at.x - pressPosition_.x) + std::abs(at.y - pressPosition_.y);
    if (moved < dragThreshold_) return;
    gesture_ = Gesture::Dragging;
    target_.showScrollIndicator(true);
    target_.willBeginDragging();
    // Read after the call: what it did to the offset is where the drag starts.
    dragStartPosition_ = at;
    dragStartOffset_ = target_.contentOffset();
  }
  if (gesture_ != Gesture::Dragging) return;
  velocity_.add(timeMs, at.y);
  // A pointer going from y 300 up to 250 adds 50 to the starting offset. The move that begins the
  // drag adds 0, so the content does not jump by the threshold.
  target_.scrollTo(dragStartOffset_ + (dragStartPosition_.y - at.y));
}

void ScrollKinetics::release(Point at, std::uint64_t timeMs) {
  if (gesture_ == Gesture::Pressed) {
    gesture_ = Gesture::None;
    if (!pressStoppedMotion_) target_.tapped(pressPosition_);
    return;
  }
  if (gesture_ != Gesture::Dragging) return;
  velocity_.add(timeMs, at.y);
  endDrag(velocity_.velocity());
}

void ScrollKinetics::cancel() {
  if (gesture_ == Gesture::Dragging) {
    endDrag(0);
  } else if (gesture_ == Gesture::Pressed) {
    gesture_ = Gesture::None;
  }
}

void ScrollKinetics::endDrag(double velocity) {
  gesture_ = Gesture::None;
  const double offset = target_.contentOffset();
  // At an end already, a flick towards it must not announce a deceleration: the coast would stop
  // on its first frame.
  const bool canMove = velocity > 0 ? offset < target_.maxContentOffset() : offset > 0;
  Scheduler* scheduler = target_.scheduler();
  const bool decelerate =
      std::abs(velocity) >= kMinFlickVelocity && canMove && scheduler != nullptr;
  target_.didEndDragging(decelerate);
  // The call may have begun another gesture; then that one moves the content.
  if (decelerate && gesture_ == Gesture::None) {
    coasting_.start(velocity, *scheduler);
  } else {
    target_.showScrollIndicator(false);
  }
}

void ScrollKinetics::wheel(double delta, WheelPhase phase) {
  if (isTracking()) return;
  switch (phase) {
    case WheelPhase::Momentum:
      // The system's coasting after the fingers left: scrolling, not dragging.
      target_.scrollTo(target_.contentOffset() + delta);
      return;
    case WheelPhase::End:
      // The last delta still belongs to the gesture, so it scrolls before the drag ends.
      target_.scrollTo(target_.contentOffset() + delta);
      if (gesture_ == Gesture::Wheel) endWheelGesture();
      return;
    case WheelPhase::None:
    case WheelPhase::Begin:
    case WheelPhase::Update:
      break;
  }
  if (gesture_ != Gesture::Wheel) {
    // Stopping a coast hides the indicator, so it comes before showing it.
    coasting_.stop();
    gesture_ = Gesture::Wheel;
    target_.showScrollIndicator(true);
    target_.willBeginDragging();
  }
  waitForWheelStillness();
  target_.scrollTo(target_.contentOffset() + delta);
  // Without a clock no stillness can be told: a plain wheel's step ends where it is.
  if (phase == WheelPhase::None && target_.scheduler() == nullptr && gesture_ == Gesture::Wheel) {
    endWheelGesture();
  }
}

void ScrollKinetics::waitForWheelStillness() {
  // With an interval of 0.25 s, steps at 0 and 0.1 s leave two waits: the one due at 0.25 s finds
  // a newer generation and does nothing, the one due at 0.35 s ends the gesture.
  const std::uint64_t generation = ++wheelGeneration_;
  Scheduler* scheduler = target_.scheduler();
  if (scheduler == nullptr) return;
  scheduler->performAfterDelay(wheelIdleSeconds_,
                               [this, alive = std::weak_ptr<const void>(lifetime_), generation] {
                                 if (alive.expired() || generation != wheelGeneration_) return;
                                 if (gesture_ == Gesture::Wheel) endWheelGesture();
                               });
}

void ScrollKinetics::endWheelGesture() {
  // Voids the wait still pending, which could otherwise end a later wheel gesture too early.
  ++wheelGeneration_;
  gesture_ = Gesture::None;
  target_.showScrollIndicator(false);
  target_.didEndDragging(false);
}

// A whole drag within one call, so gesture_ is not set for it. A wheel gesture under way is ended
// first, which keeps the target's begin and end calls paired.
void ScrollKinetics::step(double delta) {
  if (isTracking()) return;
  if (gesture_ == Gesture::Wheel) endWheelGesture();
  coasting_.stop();
  target_.willBeginDragging();
  target_.scrollTo(target_.contentOffset() + delta);
  target_.didEndDragging(false);
}

}  // namespace pellora::platform
