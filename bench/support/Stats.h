#pragma once
// Order statistics of measured samples.

#include <cstddef>
#include <vector>

namespace pellora::bench {

/// The median of samples (the mean of the two middle ones for an even count); 0 for none.
[[nodiscard]] double median(std::vector<double> samples);

/// The sample at fraction q (0 to 1) of the sorted samples, by nearest rank; 0 for none.
[[nodiscard]] double quantile(std::vector<double> samples, double q);

/// How many samples lie above limit.
[[nodiscard]] std::size_t countAbove(const std::vector<double>& samples, double limit);

}  // namespace pellora::bench
