#pragma once

#include <string>

namespace pellora::platform {

struct Alert {
  std::string title;
  std::string message;
  std::string cancelButtonTitle;
};

/// Shows alerts without blocking: show returns at once, and alerts shown while others are up
/// stack above them. Dismissing an alert does nothing more.
class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  virtual void show(const Alert& alert) = 0;
};

}  // namespace pellora::platform
