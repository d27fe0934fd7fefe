#pragma once
// A URL opener for tests: records what it was asked to open instead of starting a browser.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/URLOpener.h"

namespace pellora::fakes {

class RecordingURLOpener final : public platform::URLOpener {
 public:
  bool canOpenURL(std::string_view url) override {
    canOpenQueries_.emplace_back(url);
    return canOpen_;
  }
  bool openURL(std::string_view url) override {
    opened_.emplace_back(url);
    return opens_;
  }

  [[nodiscard]] const std::vector<std::string>& opened() const { return opened_; }
  [[nodiscard]] const std::vector<std::string>& canOpenQueries() const { return canOpenQueries_; }
  void setCanOpen(bool canOpen) { canOpen_ = canOpen; }
  /// With false, openURL reports that the URL was not handed over (it is still recorded).
  void setOpens(bool opens) { opens_ = opens; }

 private:
  std::vector<std::string> opened_;
  std::vector<std::string> canOpenQueries_;
  bool canOpen_ = true;
  bool opens_ = true;
};

}  // namespace pellora::fakes
