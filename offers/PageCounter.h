#pragma once
// The start index of the next offer page asked for at the end of a drag.

#include <cstdint>

namespace pellora::offers {

/// One counter for the whole process: it is never reset, also not when another offer list is
/// made. The application owns the one instance and hands it to each offer list by reference.
class PageCounter {
 public:
  /// The first drag end asks for the page after the one the list loads with.
  static constexpr std::int32_t kFirstStart = 5;
  /// The page size, by which each drag end advances the counter.
  static constexpr std::int32_t kStep = 5;

  explicit PageCounter(std::int32_t first = kFirstStart) : next_(first) {}

  /// The current start, advancing the counter by kStep whether or not the page is then asked for
  /// or arrives. At the top of the 32-bit range the counter stays where it is rather than wrap to
  /// a negative start.
  [[nodiscard]] std::int32_t takeNextStart();

 private:
  std::int32_t next_;
};

}  // namespace pellora::offers
