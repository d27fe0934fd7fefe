#pragma once
// How often the sign-in screen has loaded on this installation.

#include <cstdint>

namespace pellora::signin {

/// The process's launch count: 0 when the process starts, then the count that the sign-in
/// screen's latest load stored under "hasRun". One for the whole process; the application owns
/// it and hands it to each sign-in screen by reference.
class LaunchCounter {
 public:
  /// The user-defaults key of the count over all launches. Stored: do not rename.
  static constexpr const char* kDefaultsKey = "hasRun";

  [[nodiscard]] std::int32_t launchCount() const { return launchCount_; }
  /// Counts a load: stored + 1, kept here and given back to be stored. At the top of the
  /// 32-bit range the count stays there rather than wrap to a negative one.
  std::int32_t countLoad(std::int64_t stored);

 private:
  std::int32_t launchCount_ = 0;
};

}  // namespace pellora::signin
