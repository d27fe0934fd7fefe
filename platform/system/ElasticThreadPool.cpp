#include "ElasticThreadPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "CallLoggingExceptions.h"
#include "SerialDispatchQueue.h"
#include "platform/core/Log.h"

namespace pellora::platform {
namespace {

// Like a utility quality of service: below the main thread, above idle work.
constexpr int kWorkerNiceness = 5;

void nameThisThread(const std::string& label) {
  // The kernel keeps 15 bytes of a thread's name.
  ::pthread_setname_np(::pthread_self(), label.substr(0, 15).c_str());
}

void runTask(const std::string& label, const std::function<void()>& task) {
  callLoggingExceptions("Dispatch queue " + label + ": a task", task);
}

}  // namespace

ElasticThreadPool::ElasticThreadPool(ThreadPoolLimits limits)
    : limits_{limits.maxThreads == 0 ? 1 : limits.maxThreads, limits.idleTimeout} {}

ElasticThreadPool::~ElasticThreadPool() { shutdown(); }

std::function<void()> ElasticThreadPool::enqueue(const std::shared_ptr<SerialDispatchQueue>& queue,
                                                 std::function<void()> task) {
  const std::lock_guard lock(mutex_);
  if (stopping_) {
    return task;
  }
  queue->tasks_.push_back(std::move(task));
  if (!queue->scheduled_) {
    queue->scheduled_ = true;
    ready_.push_back(queue);
    // Every waiting thread takes one ready queue; a queue beyond them needs a new thread.
    if (ready_.size() > idle_ && threads_.size() < limits_.maxThreads) {
      startThreadLocked();
    } else {
      workAvailable_.notify_one();
    }
  }
  return {};
}

void ElasticThreadPool::startThreadLocked() {
  // The new thread joins the threads that retired before it, so that whoever enqueues (the main
  // thread, often) never waits for a background thread to finish exiting.
  auto retired = std::make_shared<std::vector<std::thread>>(std::move(retired_));
  retired_.clear();
  try {
    std::thread thread([this, retired] {
      for (auto& finished : *retired) finished.join();
      retired->clear();
      work();
    });
    const std::thread::id id = thread.get_id();
    threads_.emplace(id, std::move(thread));
  } catch (const std::system_error& error) {
    // The retired threads wait for the next start or for shutdown; the task stays queued for a
    // thread that frees up (or the next that starts).
    for (auto& finished : *retired) retired_.push_back(std::move(finished));
    logLine(std::string("Dispatch: cannot start a worker thread: ") + error.what());
    workAvailable_.notify_one();
  }
}

void ElasticThreadPool::work() {
  // Background work yields the processor to the main thread, which draws the screen: a burst of
  // icon decodes on every core must not make the interface stutter.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNiceness);
  std::string threadName;
  std::unique_lock lock(mutex_);
  while (true) {
    const auto deadline = std::chrono::steady_clock::now() + limits_.idleTimeout;
    while (ready_.empty() && !stopping_) {
      ++idle_;
      const std::cv_status status = workAvailable_.wait_until(lock, deadline);
      --idle_;
      if (status == std::cv_status::timeout && ready_.empty() && !stopping_) {
        // Leave, handing this thread's handle to whoever joins retired threads next. A
        // thread still in the map at shutdown is joined there instead.
        const auto self = threads_.find(std::this_thread::get_id());
        if (self != threads_.end()) {
          retired_.push_back(std::move(self->second));
          threads_.erase(self);
        }
        return;
      }
    }
    if (stopping_) {
      return;
    }

    const std::shared_ptr<SerialDispatchQueue> queue = std::move(ready_.front());
    ready_.pop_front();
    std::function<void()> task = std::move(queue->tasks_.front());
    queue->tasks_.pop_front();
    lock.unlock();

    if (threadName != queue->label_) {
      threadName = queue->label_;
      nameThisThread(threadName);
    }
    runTask(queue->label_, task);
    task = nullptr;  // its captures go before the next task of the queue may run

    lock.lock();
    if (stopping_) {
      for (auto& left : queue->tasks_) {
        dropped_.push_back(std::move(left));
      }
      queue->tasks_.clear();
      queue->scheduled_ = false;
    } else if (queue->tasks_.empty()) {
      queue->scheduled_ = false;
    } else {
      ready_.push_back(queue);
    }
  }
}

void ElasticThreadPool::shutdown() {
  std::map<std::thread::id, std::thread> threads;
  std::vector<std::thread> retired;
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty() && retired_.empty()) {
      return;
    }
    stopping_ = true;
    for (const auto& queue : ready_) {
      for (auto& task : queue->tasks_) {
        dropped_.push_back(std::move(task));
      }
      queue->tasks_.clear();
      queue->scheduled_ = false;
    }
    ready_.clear();
    threads.swap(threads_);
    retired.swap(retired_);
    workAvailable_.notify_all();
  }
  for (auto& [id, thread] : threads) {
    thread.join();
  }
  for (auto& thread : retired) {
    thread.join();
  }
  std::vector<std::function<void()>> dropped;
  {
    const std::lock_guard lock(mutex_);
    dropped.swap(dropped_);
  }
  dropped.clear();
}

std::size_t ElasticThreadPool::threadCount() const {
  const std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace pellora::platform
