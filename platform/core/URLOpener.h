#pragma once

#include <string_view>

namespace pellora::platform {

/// Hands URLs to the desktop's browser.
class URLOpener {
 public:
  virtual ~URLOpener() = default;
  [[nodiscard]] virtual bool canOpenURL(std::string_view url) = 0;
  /// Asks the browser to show url; gives whether it was handed over.
  virtual bool openURL(std::string_view url) = 0;
};

}  // namespace pellora::platform
