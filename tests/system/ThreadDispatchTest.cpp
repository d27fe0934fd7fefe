/*
 * Checks that ThreadDispatch runs serial queues on a pool of worker threads and the main queue on
 * the GUI thread's event loop. Tasks on workers report through atomics, Gate and Counter, or
 * through plain variables read after shutdown has ended the workers. Waiting for workers may block
 * the test thread; waiting for main-queue tasks must process events instead, or they would not
 * run. Gate, Counter and processEventsUntil give up after a limit, so a lost task fails a test
 * instead of hanging it.
 */
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "platform/system/ThreadDispatch.h"

namespace pellora::platform {
namespace {

// Guards against a hang when the code under test deadlocks; no test measures time with it.
constexpr auto kHangGuard = std::chrono::seconds(30);

/// A one-way gate threads wait at until it opens.
class Gate {
 public:
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Gives false if the gate is still shut after the guard time. The state is checked and not just
  // the notification, so a gate opened before the call lets the caller through at once.
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

/// Counts up to a number that a waiter waits for.
class Counter {
 public:
  void add() {
    const std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // Holds for any count at or above the number, so additions made while the waiter wakes do no
  // harm.
  bool waitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return count_ >= count; });
  }
  int count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

/// Runs the GUI thread's event loop until done() holds.
template <typename Done>
bool processEventsUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(ThreadDispatchTest, SerialQueueRunsItsTasksOneAtATimeInOrderOffTheMainThread) {
  ThreadDispatch dispatch;
  auto queue = dispatch.createSerialQueue("Cell0");
  std::vector<int> order;  // written by the queue's tasks alone, read after they all ran
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> onMainThread{false};
  Counter done;
  const auto mainThread = std::this_thread::get_id();
  std::string threadName;
  queue->async([&] {
    // Linux limits a thread name to 16 bytes with its closing null; "Cell0" fits.
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof(name));
    threadName = name;
  });

  for (int i = 0; i < 500; ++i) {
    queue->async([&, i] {
      // fetch_add gives the value before adding: 0 for a task alone, 1 or more if another has not
      // yet reached its fetch_sub.
      if (running.fetch_add(1) != 0) {
        overlapped = true;
      }
      onMainThread = onMainThread || std::this_thread::get_id() == mainThread;
      order.push_back(i);
      running.fetch_sub(1);
      done.add();
    });
  }

  ASSERT_TRUE(done.waitFor(500));
  // Ends the workers, so order and threadName can be read below without a lock.
  dispatch.shutdown();
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(onMainThread);
  ASSERT_EQ(order.size(), 500U);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(queue->label(), "Cell0");
  EXPECT_EQ(threadName, "Cell0");
}

TEST(ThreadDispatchTest, QueuesRunInParallelWhileTheirTasksBlock) {
  // Every task waits until all have started: this ends only if they all run at once.
  constexpr int kQueues = 20;
  ThreadDispatch dispatch;
  Counter started;
  Counter finished;
  for (int i = 0; i < kQueues; ++i) {
    auto queue = dispatch.createSerialQueue("Cell" + std::to_string(i));
    queue->async([&] {
      started.add();
      // With fewer than twenty threads the tasks that did start would hold them until the guard
      // time, and finished would stay short.
      if (started.waitFor(kQueues)) {
        finished.add();
      }
    });
    // The queue is let go here: its task keeps it alive until it has run.
  }

  EXPECT_TRUE(finished.waitFor(kQueues));
  EXPECT_GE(dispatch.threadCount(), static_cast<std::size_t>(kQueues));
}

TEST(ThreadDispatchTest, PoolStopsGrowingAtItsLimitAndWaitingQueuesRunLater) {
  // At most two threads; the long idle time keeps them from leaving in the middle of the test.
  ThreadDispatch dispatch(ThreadPoolLimits{2, std::chrono::milliseconds(5000)});
  Gate gate;
  Counter started;
  for (int i = 0; i < 3; ++i) {
    dispatch.createSerialQueue("q" + std::to_string(i))->async([&] {
      started.add();
      gate.wait();
    });
  }

  // Both threads are now held at the gate, so the third queue has none to run on until it opens.
  ASSERT_TRUE(started.waitFor(2));
  EXPECT_EQ(started.count(), 2);
  EXPECT_EQ(dispatch.threadCount(), 2U);
  gate.open();
  EXPECT_TRUE(started.waitFor(3));
}

TEST(ThreadDispatchTest, IdleWorkersLeaveAndLaterWorkGetsNewOnes) {
  // With an idle time of zero a worker leaves once it has no work, so each round needs a new
  // thread for the same queue.
  ThreadDispatch dispatch(ThreadPoolLimits{64, std::chrono::milliseconds(0)});
  auto queue = dispatch.createSerialQueue("short-lived");
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Counter done;
    queue->async([&] { done.add(); });
    ASSERT_TRUE(done.waitFor(1));
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (dispatch.threadCount() != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_EQ(dispatch.threadCount(), 0U);
  }
}

TEST(ThreadDispatchTest, TaskThatThrowsIsLoggedAndTheQueueGoesOn) {
  ThreadDispatch dispatch;
  auto queue = dispatch.createSerialQueue("throwing");
  Counter done;
  testing::internal::CaptureStderr();
  queue->async([] { throw std::runtime_error("broken icon"); });
  queue->async([] { throw 7; });
  // The queue is serial, so once this task has counted, both throwing tasks have been dealt with.
  queue->async([&] { done.add(); });

  const bool ran = done.waitFor(1);
  // The workers are gone before capturing ends, so no log line of theirs comes too late.
  dispatch.shutdown();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ran);
  EXPECT_NE(log.find("Dispatch queue throwing: a task ended with an exception: broken icon"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("unknown exception"), std::string::npos) << log;
}

TEST(ThreadDispatchTest, MainQueueRunsTasksOnTheGuiThreadInSubmissionOrder) {
  ThreadDispatch dispatch;
  std::vector<int> order;
  bool offGuiThread = false;
  std::thread submitter([&] {
    for (int i = 0; i < 100; ++i) {
      dispatch.mainQueue().async([&, i] {
        offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
        order.push_back(i);
      });
    }
  });
  submitter.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the event loop turns

  ASSERT_TRUE(processEventsUntil([&] { return order.size() == 100; }));
  EXPECT_FALSE(offGuiThread);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
  }
}

TEST(ThreadDispatchTest, MainQueueDoesNotStartATaskInsideAnother) {
  ThreadDispatch dispatch;
  std::vector<std::string> trace;
  dispatch.mainQueue().async([&] {
    trace.push_back("first begins");
    // The second task is already submitted when this runs. If the nested turn started it, "second"
    // would land between the two entries of the first task.
    QCoreApplication::processEvents();  // a nested event loop turn
    trace.push_back("first ends");
  });
  dispatch.mainQueue().async([&] { trace.push_back("second"); });

  ASSERT_TRUE(processEventsUntil([&] { return trace.size() == 3; }));
  EXPECT_EQ(trace, (std::vector<std::string>{"first begins", "first ends", "second"}));
}

TEST(ThreadDispatchTest, HandBackFromASerialQueueRunsOnTheMainQueue) {
  ThreadDispatch dispatch;
  bool handedBack = false;
  bool onGuiThread = false;
  dispatch.createSerialQueue("Cell3")->async([&] {
    dispatch.mainQueue().async([&] {
      onGuiThread = QThread::currentThread() == qApp->thread();
      handedBack = true;
    });
  });

  ASSERT_TRUE(processEventsUntil([&] { return handedBack; }));
  EXPECT_TRUE(onGuiThread);
}

/// Records on which thread the task holding it was destroyed.
struct DestroyedOn {
  DestroyedOn(std::atomic<bool>* destroyedFlag, std::thread::id* destroyingThread)
      : destroyed(destroyedFlag), thread(destroyingThread) {}
  DestroyedOn(const DestroyedOn&) = delete;
  DestroyedOn& operator=(const DestroyedOn&) = delete;
  ~DestroyedOn() {
    *thread = std::this_thread::get_id();
    *destroyed = true;
  }
  std::atomic<bool>* destroyed;
  std::thread::id* thread;
};

TEST(ThreadDispatchTest, ShutdownJoinsWorkersAndDropsPendingTasksOnTheCallingThread) {
  ThreadDispatch dispatch;
  auto busy = dispatch.createSerialQueue("busy");
  auto other = dispatch.createSerialQueue("other");
  Gate gate;
  Counter started;
  std::atomic<bool> firstFinished{false};
  std::atomic<bool> pendingRan{false};
  std::atomic<bool> mainRan{false};
  std::atomic<bool> pendingDestroyed{false};
  std::atomic<bool> mainDestroyed{false};
  std::thread::id pendingThread;
  std::thread::id mainThread;

  busy->async([&] {
    started.add();
    gate.wait();
    firstFinished = true;
  });
  {
    // The block ends the test's own references, which leaves each queued task as the last holder:
    // when the task goes, its mark reports the thread.
    auto pendingMark = std::make_shared<DestroyedOn>(&pendingDestroyed, &pendingThread);
    busy->async([&, pendingMark] { pendingRan = true; });
    auto mainMark = std::make_shared<DestroyedOn>(&mainDestroyed, &mainThread);
    dispatch.mainQueue().async([&, mainMark] { mainRan = true; });
  }
  ASSERT_TRUE(started.waitFor(1));

  // Opens the gate once the dispatch takes no more tasks, so the running task ends during
  // shutdown and the pending one can only be dropped.
  std::thread opener([&] {
    // Shutdown waits for the running task and that task waits for the gate, so another thread has
    // to open it while the test thread sits in shutdown().
    while (true) {
      auto ran = std::make_shared<std::atomic<bool>>(false);
      other->async([ran] { *ran = true; });
      // A count of 2 means the task is still held by the queue; a count of 1 with ran set means it
      // ran and was destroyed. In both cases the dispatch had still taken it, so the loop tries
      // again.
      if (ran.use_count() == 1 && !*ran) {  // refused: destroyed at once without running
        break;
      }
      std::this_thread::yield();
    }
    gate.open();
  });
  dispatch.shutdown();
  opener.join();

  EXPECT_TRUE(firstFinished);
  EXPECT_FALSE(pendingRan);
  // The mark writes the thread before the flag, so a set flag means the thread compared next is
  // known.
  EXPECT_TRUE(pendingDestroyed);
  EXPECT_EQ(pendingThread, std::this_thread::get_id());
  EXPECT_TRUE(mainDestroyed);
  EXPECT_EQ(mainThread, std::this_thread::get_id());
  EXPECT_EQ(dispatch.threadCount(), 0U);

  // Gives a main-queue task still posted to Qt its chance to run, so that mainRan shows it was
  // really dropped.
  QCoreApplication::processEvents();
  EXPECT_FALSE(mainRan);

  // After shutdown a task is destroyed at once without running.
  bool lateRan = false;
  dispatch.mainQueue().async([&] { lateRan = true; });
  busy->async([&] { lateRan = true; });
  QCoreApplication::processEvents();
  EXPECT_FALSE(lateRan);
}

}  // namespace
}  // namespace pellora::platform
