#pragma once

#include <string_view>

#include "platform/core/URLOpener.h"

namespace pellora::platform {

/// Hands URLs to the desktop's handler for their scheme (the browser for web pages). Only
/// well-formed URLs of the schemes http, https, file and mailto are handed over, so a URL
/// cannot start an arbitrary program registered for some other scheme.
class DesktopURLOpener : public URLOpener {
 public:
  [[nodiscard]] bool canOpenURL(std::string_view url) override;
  bool openURL(std::string_view url) override;
};

}  // namespace pellora::platform
