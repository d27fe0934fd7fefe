#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pellora::platform {

/// The speed of a drag at its release, from the pointer's last positions.
class VelocityTracker {
 public:
  /// Forgets every position: a new drag begins.
  void reset() { count_ = 0; }
  /// The pointer was at y at timeMs (milliseconds on the input events' clock).
  void add(std::uint64_t timeMs, double y);
  /// Points per second, from the oldest position of the last 100 ms before the newest to the
  /// newest one; positive when the pointer moves up, so that the content offset grows. 0 when no
  /// time passed between them (a pointer held still for 100 ms before its release).
  [[nodiscard]] double velocity() const;

 private:
  struct Sample {
    std::uint64_t time = 0;
    double y = 0;
  };
  [[nodiscard]] const Sample& newest(std::size_t age) const;

  std::array<Sample, 16> samples_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

}  // namespace pellora::platform
