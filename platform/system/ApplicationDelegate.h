#pragma once
// What the application object tells the application's own code: launch, returned URLs, memory
// warnings and lifecycle changes. Every call comes on the main thread.

#include <optional>
#include <string_view>

#include "platform/core/URL.h"
#include "platform/json/Value.h"

namespace pellora::platform {

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  /// Once, on the first turn of the event loop; nothing is on screen before the delegate shows
  /// it. The answer is not acted on.
  virtual bool applicationDidFinishLaunchingWithOptions() = 0;
  /// A URL handed back to the application (the end of a sign-in in the browser); whether the
  /// delegate took it.
  virtual bool applicationOpenURLSourceApplicationAnnotation(
      const URL& url, std::string_view sourceApplication,
      const std::optional<json::Value>& annotation) = 0;
  /// The system runs low on memory.
  virtual void applicationDidReceiveMemoryWarning() = 0;
  virtual void applicationWillResignActive() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void applicationDidBecomeActive() = 0;
  /// The event loop is about to end.
  virtual void applicationWillTerminate() = 0;
};

}  // namespace pellora::platform
