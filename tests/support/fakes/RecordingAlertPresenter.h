#pragma once
// An alert presenter for tests: keeps every alert shown, in order.

#include <vector>

#include "platform/core/AlertPresenter.h"

namespace pellora::fakes {

class RecordingAlertPresenter final : public platform::AlertPresenter {
 public:
  void show(const platform::Alert& alert) override { alerts_.push_back(alert); }
  [[nodiscard]] const std::vector<platform::Alert>& alerts() const { return alerts_; }

 private:
  std::vector<platform::Alert> alerts_;
};

}  // namespace pellora::fakes
