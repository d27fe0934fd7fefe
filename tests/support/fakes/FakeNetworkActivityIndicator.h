/*
 * Stores the last value given to each setter for its getter to return; the flags are independent,
 * so the indicator can read visible while the manager is disabled.
 */
#pragma once
// The status bar's network-activity indicator for tests: two flags.

#include "platform/core/NetworkActivityIndicator.h"

namespace pellora::fakes {

class FakeNetworkActivityIndicator final : public platform::NetworkActivityIndicator {
 public:
  void setManagerEnabled(bool enabled) override { managerEnabled_ = enabled; }
  [[nodiscard]] bool isManagerEnabled() const override { return managerEnabled_; }
  void setNetworkActivityIndicatorVisible(bool visible) override { visible_ = visible; }
  [[nodiscard]] bool isNetworkActivityIndicatorVisible() const override { return visible_; }

 private:
  // Both flags start false, so reading true proves a setter ran.
  bool managerEnabled_ = false;
  bool visible_ = false;
};

}  // namespace pellora::fakes
