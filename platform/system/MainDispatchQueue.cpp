#include "MainDispatchQueue.h"

#include <utility>

#include <QMetaObject>
#include <QObject>

#include "CallLoggingExceptions.h"

namespace pellora::platform {

struct MainDispatchQueue::State {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  QObject* receiver = nullptr;  // valid until closed
  bool closed = false;
  bool posted = false;   // a call of runNext is on its way
  bool running = false;  // GUI thread only

  // With the lock held: asks the event loop for one turn.
  void postLocked(const std::shared_ptr<State>& self) {
    posted = true;
    QMetaObject::invokeMethod(
        receiver,
        [weak = std::weak_ptr<State>(self)] {
          if (const auto state = weak.lock()) {
            state->runNext(state);
          }
        },
        Qt::QueuedConnection);
  }

  void runNext(const std::shared_ptr<State>& self) {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex);
      posted = false;
      if (running || tasks.empty()) {
        return;  // a task is running further up this stack: it posts again when it ends
      }
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    running = true;
    callLoggingExceptions("Main queue: a task", task);
    task = nullptr;
    running = false;
    const std::lock_guard lock(mutex);
    if (!closed && !posted && !tasks.empty()) {
      postLocked(self);
    }
  }
};

MainDispatchQueue::MainDispatchQueue()
    : state_(std::make_shared<State>()), receiver_(std::make_unique<QObject>()) {
  state_->receiver = receiver_.get();
}

MainDispatchQueue::~MainDispatchQueue() { close(); }

void MainDispatchQueue::async(std::function<void()> task) {
  {
    const std::lock_guard lock(state_->mutex);
    if (!state_->closed) {
      state_->tasks.push_back(std::move(task));
      if (!state_->posted) {
        state_->postLocked(state_);
      }
      return;
    }
  }
  task = nullptr;
}

void MainDispatchQueue::close() {
  std::deque<std::function<void()>> pending;
  {
    const std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->receiver = nullptr;
    pending.swap(state_->tasks);
  }
  pending.clear();
}

}  // namespace pellora::platform
