/*
 * Hands out page starts, by default 5, 10, 15 and so on.
 */
#include "offers/PageCounter.h"

#include <limits>

namespace pellora::offers {

std::int32_t PageCounter::takeNextStart() {
  const std::int32_t start = next_;
  // Comparing against the maximum less kStep keeps the addition from overflowing.
  if (next_ <= std::numeric_limits<std::int32_t>::max() - kStep) next_ += kStep;
  return start;
}

}  // namespace pellora::offers
