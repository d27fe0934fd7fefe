#pragma once
// The main dispatch queue: tasks posted to the GUI thread's event loop.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/DispatchQueue.h"

class QObject;

namespace pellora::platform {

/// Runs its tasks on the thread it was made on (the GUI thread), one at a time and in the order
/// submitted, each in its own turn of the event loop after the work that was running when it
/// was submitted. A task that spins an event loop of its own does not let the next task start
/// inside it.
class MainDispatchQueue final : public DispatchQueue {
 public:
  /// To be made on the GUI thread, with a QCoreApplication.
  MainDispatchQueue();
  ~MainDispatchQueue() override;
  MainDispatchQueue(const MainDispatchQueue&) = delete;
  MainDispatchQueue& operator=(const MainDispatchQueue&) = delete;

  /// Safe from any thread. After close the task is destroyed at once, on the calling thread.
  void async(std::function<void()> task) override;
  [[nodiscard]] std::string label() const override { return "main"; }

  /// Takes no more tasks and destroys, on the calling (GUI) thread, those not yet run.
  void close();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<QObject> receiver_;
};

}  // namespace pellora::platform
