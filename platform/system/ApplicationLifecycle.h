#pragma once
// Which lifecycle callbacks the application's delegate gets as the system's view of the
// application changes. Plain logic: the Qt side feeds it what Qt reports.

#include <vector>

namespace pellora::platform {

/// The application state the system reports (Qt's four states).
enum class SystemState { Active, Inactive, Hidden, Suspended };

/// The delegate's lifecycle callbacks, in the order they are to be called.
enum class LifecycleEvent {
  WillResignActive,
  DidEnterBackground,
  WillEnterForeground,
  DidBecomeActive,
  WillTerminate,
};

class ApplicationLifecycle {
 public:
  enum class Phase { Launching, Active, Inactive, Background, Terminated };

  /// The launch has finished: the application is inactive, and moves on to what the system
  /// reports now. windowHidden: a window was shown and none is on screen now (hidden or
  /// minimised).
  [[nodiscard]] std::vector<LifecycleEvent> didFinishLaunching(SystemState state,
                                                               bool windowHidden);
  /// A change reported by the system: the callbacks for the move from the current phase to
  /// the observed one, none while launching or after termination.
  [[nodiscard]] std::vector<LifecycleEvent> observe(SystemState state, bool windowHidden);
  /// The application is about to quit: WillTerminate, once.
  [[nodiscard]] std::vector<LifecycleEvent> terminate();

  [[nodiscard]] Phase phase() const { return phase_; }

 private:
  [[nodiscard]] std::vector<LifecycleEvent> moveTo(Phase target);

  Phase phase_ = Phase::Launching;
};

}  // namespace pellora::platform
