#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Scheduler.h"

namespace pellora::platform {

/// What scroll kinetics moves and tells: a view that scrolls its content vertically.
class ScrollTarget {
 public:
  virtual ~ScrollTarget() = default;

  /// The vertical offset of the content now, and the largest it can be.
  [[nodiscard]] virtual double contentOffset() const = 0;
  [[nodiscard]] virtual double maxContentOffset() const = 0;
  /// Moves the content to offset y; the target keeps it within the content.
  virtual void scrollTo(double y) = 0;

  virtual void willBeginDragging() = 0;
  /// willDecelerate: the content coasts on from here.
  virtual void didEndDragging(bool willDecelerate) = 0;
  /// A press let go where it was, at a point of the view.
  virtual void tapped(Point at) = 0;
  /// Whether the view shows where it is in its content: while a drag or a coast moves it.
  virtual void showScrollIndicator(bool shown) = 0;

  /// The main thread's time, on which the content coasts and a wheel's stillness is told;
  /// null while there is none.
  [[nodiscard]] virtual Scheduler* scheduler() const = 0;
};

}  // namespace pellora::platform
