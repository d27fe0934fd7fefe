#pragma once
// Waiting on the event loop for something that other threads or processes bring about.

#include <chrono>
#include <functional>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

/// Runs the calling thread's events until done() holds; false when it still does not after a
/// generous guard time (the test then fails instead of hanging).
inline bool runEventsUntil(const std::function<bool()>& done) {
  if (done()) return true;
  QEventLoop loop;
  QDeadlineTimer guard(std::chrono::seconds(30));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || guard.hasExpired()) loop.quit();
  });
  poll.start(5);
  loop.exec();
  return done();
}
