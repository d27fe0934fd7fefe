#pragma once

#include <string>

#include <QObject>

#include "platform/signin/SignInBrowser.h"

namespace pellora::platform {

/// The desktop's browser: the URL goes to the desktop's handler (QDesktopServices), and when
/// that fails, or on the offscreen platform where it does nothing, to "xdg-open URL", run
/// directly (no shell), which honours BROWSER. The browser could not be started when xdg-open
/// cannot be run or exits with an error. xdg-open's output is discarded: it may repeat the URL.
class SystemBrowser final : public SignInBrowser {
 public:
  SystemBrowser();
  ~SystemBrowser() override;
  SystemBrowser(const SystemBrowser&) = delete;
  SystemBrowser& operator=(const SystemBrowser&) = delete;

  void open(const std::string& url, std::function<void()> failed) override;

 private:
  void runXdgOpen(const std::string& url, std::function<void()> failed);

  // Parent of the xdg-open processes still running; a process's signals die with it.
  QObject processes_;
};

}  // namespace pellora::platform
