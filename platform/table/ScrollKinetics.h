#pragma once
// Presses, drags, wheel steps and keys turned into scrolling, drag callbacks, taps and coasting.

#include <cstdint>
#include <memory>

#include "Coasting.h"
#include "ScrollTarget.h"
#include "VelocityTracker.h"
#include "platform/core/Geometry.h"

namespace pellora::platform {

/// How a view's content follows its input, and what the view is told of it.
///
/// A pointer (a mouse button or the finger that began a touch) pressed and let go without
/// moving the drag threshold is a tap, unless its press stopped a coast. Moved past the
/// threshold, it drags: the content follows it from there, between one willBeginDragging and
/// one didEndDragging. A release faster than 100 points a second coasts on (see Coasting),
/// when the content can move that way and there is a scheduler.
///
/// A wheel or trackpad gesture is a drag too, that never coasts: it ends at its end phase, or
/// once the wheel has been still for the idle interval; without a scheduler a step of a plain
/// wheel is a drag of its own. A key step is one drag. A gesture whose end never came ends when
/// the next one begins, so every willBeginDragging has its didEndDragging.
class ScrollKinetics {
 public:
  enum class WheelPhase { None, Begin, Update, End, Momentum };

  /// dragThreshold: how far (across plus along) a press moves before it drags, in points.
  ScrollKinetics(ScrollTarget& target, double dragThreshold);
  /// Idle waits and coasting frames still scheduled do nothing.
  ~ScrollKinetics() = default;
  ScrollKinetics(const ScrollKinetics&) = delete;
  ScrollKinetics& operator=(const ScrollKinetics&) = delete;

  /// Times are in milliseconds on the input events' clock.
  void press(Point at, std::uint64_t timeMs);
  void move(Point at, std::uint64_t timeMs);
  void release(Point at, std::uint64_t timeMs);
  /// The pointer was taken away: a drag ends without coasting, a press without a tap.
  void cancel();
  /// Whether a pointer is down (pressed or dragging).
  [[nodiscard]] bool isTracking() const;

  /// A wheel step of delta points, positive towards the end of the content. Ignored while a
  /// pointer is down; a momentum step (the system's own coasting) only scrolls.
  void wheel(double delta, WheelPhase phase);
  /// How long the wheel must be still before a gesture without an end phase counts as ended.
  void setWheelIdleInterval(double seconds) { wheelIdleSeconds_ = seconds; }

  /// A key's step of delta points (negative up the content). Ignored while a pointer is down.
  void step(double delta);

  [[nodiscard]] bool isCoasting() const { return coasting_.isRunning(); }

 private:
  enum class Gesture { None, Pressed, Dragging, Wheel };

  void endDrag(double velocity);
  void endWheelGesture();
  void waitForWheelStillness();

  ScrollTarget& target_;
  double dragThreshold_;
  Coasting coasting_;
  VelocityTracker velocity_;
  Gesture gesture_ = Gesture::None;
  Point pressPosition_;
  bool pressStoppedMotion_ = false;
  Point dragStartPosition_;
  double dragStartOffset_ = 0;
  double wheelIdleSeconds_ = 0.25;
  // Each wheel step waits anew: a wait of an earlier step does nothing, nor one that outlives
  // this object.
  std::uint64_t wheelGeneration_ = 0;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

}  // namespace pellora::platform
