#pragma once
// A scroll target over content of a fixed scroll range that records what it is told.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/ManualScheduler.h"
#include "platform/table/ScrollTarget.h"

namespace pellora::platform {

class FakeScrollTarget final : public ScrollTarget {
 public:
  double offset = 0;
  double maxOffset = 1000;
  bool hasScheduler = true;
  ManualScheduler clock;
  // "begin", "end", "end+coast", "tap x,y", "indicator on", "indicator off"; scrolls are not
  // listed, they count in scrolls.
  std::vector<std::string> told;
  int scrolls = 0;

  [[nodiscard]] double contentOffset() const override { return offset; }
  [[nodiscard]] double maxContentOffset() const override { return maxOffset; }
  void scrollTo(double y) override {
    offset = std::clamp(y, 0.0, maxOffset);
    ++scrolls;
  }
  void willBeginDragging() override { told.push_back("begin"); }
  void didEndDragging(bool willDecelerate) override {
    told.push_back(willDecelerate ? "end+coast" : "end");
  }
  void tapped(Point at) override {
    told.push_back("tap " + std::to_string(static_cast<int>(at.x)) + "," +
                   std::to_string(static_cast<int>(at.y)));
  }
  void showScrollIndicator(bool shown) override {
    told.push_back(shown ? "indicator on" : "indicator off");
  }
  [[nodiscard]] Scheduler* scheduler() const override {
    return hasScheduler ? const_cast<ManualScheduler*>(&clock) : nullptr;
  }

  /// What it was told, without the indicator.
  [[nodiscard]] std::vector<std::string> calls() const {
    std::vector<std::string> shown;
    for (const std::string& call : told) {
      if (!call.starts_with("indicator")) shown.push_back(call);
    }
    return shown;
  }
};

}  // namespace pellora::platform
