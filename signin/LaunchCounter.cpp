/*
 * Turns the stored count into the next one and remembers it.
 */
#include "LaunchCounter.h"

#include <algorithm>
#include <limits>

namespace pellora::signin {

std::int32_t LaunchCounter::countLoad(std::int64_t stored) {
  constexpr std::int64_t kTop = std::numeric_limits<std::int32_t>::max();
  // Clamped before the addition: -5 gives 1.
  launchCount_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(stored, 0, kTop - 1) + 1);
  return launchCount_;
}

}  // namespace pellora::signin
