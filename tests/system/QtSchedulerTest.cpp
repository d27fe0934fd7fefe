/*
 * Checks that QtScheduler runs delayed calls once, on the GUI thread, and drops those still
 * waiting when it is destroyed. Tasks note what they ran, while the use count of a captured shared
 * pointer tells whether a task still exists. The calls need the event loop, so a QCoreApplication
 * must exist and the tests turn it by hand.
 */
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "platform/system/QtScheduler.h"

namespace pellora::platform {
namespace {

template <typename Done>
bool processEventsUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(QtSchedulerTest, DelayedCallsRunOnceOnTheGuiThreadHoldingTheirTask) {
  QtScheduler scheduler;
  std::vector<int> ran;
  bool offGuiThread = false;
  const auto record = [&](int which) {
    return [&, which] {
      offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
      ran.push_back(which);
    };
  };
  auto held = std::make_shared<int>(0);
  scheduler.performAfterDelay(0.0, [held, task = record(1)] { task(); });
  scheduler.performAfterDelay(-1.0, record(2));
  // This thread has no Qt event loop and has ended before events are processed, yet its call must
  // still arrive on the GUI thread.
  std::thread worker([&] { scheduler.performAfterDelay(0.001, record(3)); });
  worker.join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(held.use_count(), 2);  // the timer holds the task

  ASSERT_TRUE(processEventsUntil([&] { return ran.size() == 3; }));
  EXPECT_FALSE(offGuiThread);
  EXPECT_EQ(held.use_count(), 1);  // let go once it ran
  // One more turn would show a call that fires twice.
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.size(), 3U);
}

TEST(QtSchedulerTest, CallsNotYetDueAreDroppedWithTheScheduler) {
  auto held = std::make_shared<int>(0);
  bool ran = false;
  {
    QtScheduler scheduler;
    // An hour keeps the call from coming due during the test.
    scheduler.performAfterDelay(3600.0, [held, &ran] { ran = true; });
    EXPECT_EQ(held.use_count(), 2);
  }
  // Qt deletes the timer later, as a deferred delete.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace pellora::platform
