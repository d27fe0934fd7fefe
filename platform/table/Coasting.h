#pragma once

#include <cstdint>
#include <memory>

#include "ScrollTarget.h"

namespace pellora::platform {

/// The content moving on by itself after a flick, slowing down, in frames on a scheduler.
///
/// Each frame of 16 ms keeps 0.998 of the speed for every millisecond and moves the content by
/// the speed over the frame. The coast stops once the speed falls under 20 points a second, or
/// when a frame would carry the content past either end: that frame stops at the end.
class Coasting {
 public:
  static constexpr double kFrameSeconds = 0.016;

  explicit Coasting(ScrollTarget& target) : target_(target) {}
  /// Frames still scheduled do nothing.
  ~Coasting() = default;
  Coasting(const Coasting&) = delete;
  Coasting& operator=(const Coasting&) = delete;

  /// Coasts at velocity (points a second, positive down the content) from the next frame on,
  /// with the scroll indicator shown; a coast under way is replaced.
  void start(double velocity, Scheduler& scheduler);
  /// Stops where the content is and hides the scroll indicator; nothing when not coasting.
  void stop();
  [[nodiscard]] bool isRunning() const { return running_; }

 private:
  void scheduleFrame();
  void step();

  ScrollTarget& target_;
  Scheduler* scheduler_ = nullptr;
  double velocity_ = 0;
  bool running_ = false;
  // A frame of a coast that has ended since does nothing, nor one that outlives this object.
  std::uint64_t generation_ = 0;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

}  // namespace pellora::platform
