/*
 * Stores the time between successive timeouts of a timer in gaps_, which start empties.
 */
#include "Heartbeat.h"

namespace pellora::bench {

Heartbeat::Heartbeat() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(1);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    const auto now = Clock::now();
    // The first beat has no predecessor: beats at 5, 6 and 9 ms give gaps of 1 and 3.
    if (beating_) gaps_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
    beating_ = true;
  });
}

void Heartbeat::start() {
  gaps_.clear();
  gaps_.reserve(1 << 16);
  beating_ = false;
  timer_.start();
}

void Heartbeat::stop() { timer_.stop(); }

}  // namespace pellora::bench
