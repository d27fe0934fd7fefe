/*
 * Reduces measured samples to single figures. median and quantile take their vector by value
 * because they reorder it.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>

namespace pellora::bench {

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const std::size_t middle = samples.size() / 2;
  // Everything before middle is now no larger than it, so the lower middle is the largest of that
  // part: {4, 1, 3, 2} gives 3 and 2, hence 2.5.
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(middle),
                   samples.end());
  const double upper = samples[middle];
  if (samples.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(middle));
  return (lower + upper) / 2;
}

double quantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const double clamped = std::clamp(q, 0.0, 1.0);
  // Ranks count from 1: ten samples at 0.95 give ceil(9.5) = 10, index 9. Only q = 0 gives rank 0.
  const auto rank =
      static_cast<std::size_t>(std::ceil(clamped * static_cast<double>(samples.size())));
  return samples[rank == 0 ? 0 : rank - 1];
}

std::size_t countAbove(const std::vector<double>& samples, double limit) {
  return static_cast<std::size_t>(
      std::count_if(samples.begin(), samples.end(), [limit](double s) { return s > limit; }));
}

}  // namespace pellora::bench
