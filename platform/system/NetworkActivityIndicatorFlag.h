#pragma once
// The network-activity indicator as two flags, shown by the window.

#include <functional>

#include "platform/core/NetworkActivityIndicator.h"

namespace pellora::platform {

/// Main thread only.
class NetworkActivityIndicatorFlag final : public NetworkActivityIndicator {
 public:
  /// Called with the new visibility each time it changes (the window shows or hides the flag).
  using ChangeCallback = std::function<void(bool visible)>;

  void setChangeCallback(ChangeCallback callback) { onChange_ = std::move(callback); }

  void setManagerEnabled(bool enabled) override { managerEnabled_ = enabled; }
  [[nodiscard]] bool isManagerEnabled() const override { return managerEnabled_; }
  void setNetworkActivityIndicatorVisible(bool visible) override;
  [[nodiscard]] bool isNetworkActivityIndicatorVisible() const override { return visible_; }

 private:
  ChangeCallback onChange_;
  bool managerEnabled_ = false;
  bool visible_ = false;
};

}  // namespace pellora::platform
