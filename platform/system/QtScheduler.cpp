#include "QtScheduler.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace pellora::platform {
namespace {

/// Whole milliseconds, rounded up so a call never comes early; 0 for negative or NaN.
int toMilliseconds(double seconds) {
  if (!(seconds > 0.0)) {
    return 0;
  }
  const double milliseconds = std::ceil(seconds * 1000.0);
  if (milliseconds >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(milliseconds);
}

}  // namespace

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() = default;

void QtScheduler::sleepForTimeInterval(double seconds) {
  if (!(seconds > 0.0)) {
    return;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void QtScheduler::performAfterDelay(double seconds, std::function<void()> task) {
  const int milliseconds = toMilliseconds(seconds);
  QObject* context = context_.get();
  if (QThread::currentThread() == context->thread()) {
    startTimer(context, milliseconds, std::move(task));
    return;
  }
  // A timer belongs to the thread that starts it: start this one on the GUI thread.
  QMetaObject::invokeMethod(
      context,
      [context, milliseconds, task = std::move(task)]() mutable {
        startTimer(context, milliseconds, std::move(task));
      },
      Qt::QueuedConnection);
}

void QtScheduler::startTimer(QObject* context, int milliseconds, std::function<void()> task) {
  // The timer is the context's child, so the scheduler's end takes pending calls with it; the
  // task is let go as soon as it has run, not when Qt gets round to deleting the timer.
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  auto held = std::make_shared<std::function<void()>>(std::move(task));
  QObject::connect(timer, &QTimer::timeout, timer, [timer, held] {
    const std::function<void()> due = std::move(*held);
    *held = nullptr;
    timer->deleteLater();
    if (due) {
      due();
    }
  });
  timer->start(milliseconds);
}

}  // namespace pellora::platform
