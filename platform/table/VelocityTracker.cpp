#include "VelocityTracker.h"

#include <algorithm>

namespace pellora::platform {

namespace {

// The part of a drag that decides its release speed.
constexpr std::uint64_t kWindowMs = 100;

}  // namespace

void VelocityTracker::add(std::uint64_t timeMs, double y) {
  samples_[next_] = {timeMs, y};
  next_ = (next_ + 1) % samples_.size();
  count_ = std::min(count_ + 1, samples_.size());
}

const VelocityTracker::Sample& VelocityTracker::newest(std::size_t age) const {
  const std::size_t n = samples_.size();
  return samples_[(next_ + n - 1 - age) % n];
}

double VelocityTracker::velocity() const {
  if (count_ == 0) return 0;
  const Sample& last = newest(0);
  const Sample* oldest = &last;
  for (std::size_t age = 1; age < count_; ++age) {
    const Sample& sample = newest(age);
    // A clock that went back ends the window too.
    if (sample.time > last.time || last.time - sample.time > kWindowMs) break;
    oldest = &sample;
  }
  const auto elapsed = static_cast<double>(last.time - oldest->time);
  if (elapsed <= 0) return 0;
  return (oldest->y - last.y) / elapsed * 1000.0;
}

}  // namespace pellora::platform
