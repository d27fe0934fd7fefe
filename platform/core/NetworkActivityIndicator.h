#pragma once

namespace pellora::platform {

/// The status bar's network-activity indicator and the manager that can drive it.
class NetworkActivityIndicator {
 public:
  virtual ~NetworkActivityIndicator() = default;
  /// The manager shows the indicator for requests of its own HTTP client, which the application
  /// does not use; enabling it only arms it.
  virtual void setManagerEnabled(bool enabled) = 0;
  [[nodiscard]] virtual bool isManagerEnabled() const = 0;
  virtual void setNetworkActivityIndicatorVisible(bool visible) = 0;
  [[nodiscard]] virtual bool isNetworkActivityIndicatorVisible() const = 0;
};

}  // namespace pellora::platform
