#pragma once

#include <functional>
#include <string>

namespace pellora::platform {

/// Where a sign-in sends the user: the system browser in the application, a client that
/// follows the provider's redirects in tests.
class SignInBrowser {
 public:
  virtual ~SignInBrowser() = default;

  /// Shows url and returns at once. Calls failed once, later, on the main thread, when no
  /// browser could be started; nothing is called when one was. The URL may carry an attempt's
  /// state: it is never logged or shown.
  virtual void open(const std::string& url, std::function<void()> failed) = 0;
};

}  // namespace pellora::platform
