#pragma once
// The application object: the Qt event loop, the delegate and the lifecycle it is told about.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ApplicationDelegate.h"
#include "ApplicationLifecycle.h"
#include "platform/core/URL.h"

namespace pellora::platform {

/// One per process, run on the main thread.
class Application {
 public:
  /// Makes the delegate; called once the QApplication exists, so it may make widgets and
  /// register shutdown hooks.
  using DelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>(Application&)>;

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// Makes the QApplication from the arguments, then the delegate, and runs the event loop:
  /// didFinishLaunching on its first turn, then the lifecycle callbacks as Qt's application
  /// state and the windows change (see ApplicationLifecycle), memory warnings from the system's
  /// low-memory monitor, and willTerminate when the loop is about to end. The loop ends when the
  /// last window closes, or on SIGTERM or SIGINT (see onTerminationSignal). Afterwards runs the
  /// shutdown hooks and destroys the delegate, then the QApplication. Returns the loop's exit
  /// code (128 plus the signal's number after a signal), or 1 when the application cannot
  /// start (run called twice, no delegate made).
  int run(int argc, char** argv, const DelegateFactory& factory);

  /// Adds a hook run after the event loop has ended and before the delegate is destroyed, in
  /// the order added: where the URL-loading system and the dispatch queues stop.
  void onShutdown(std::function<void()> hook);

  /// Adds a hook run when SIGTERM or SIGINT comes, on a thread of its own and before the event
  /// loop is asked to end, in the order added: where what may block the main thread (a blocking
  /// load) is ended, so that the loop gets to end at all. Only while the loop may run; added by
  /// the delegate factory.
  void onTerminationSignal(std::function<void()> hook);

  /// Hands a URL returned to the application (by a sign-in redirect, say) to the delegate, with
  /// no annotation; the delegate's answer, false outside run. Main thread only.
  bool openURL(const URL& url, std::string_view sourceApplication);

 private:
  class Watcher;

  void deliver(const std::vector<LifecycleEvent>& events);
  void observe();
  [[nodiscard]] bool windowHidden();

  std::unique_ptr<ApplicationDelegate> delegate_;
  std::vector<std::function<void()>> shutdownHooks_;
  std::vector<std::function<void()>> signalHooks_;
  ApplicationLifecycle lifecycle_;
  bool windowWasShown_ = false;
  bool running_ = false;
};

}  // namespace pellora::platform
