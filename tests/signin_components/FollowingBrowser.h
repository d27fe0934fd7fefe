#pragma once
// The browser for sign-in tests: a client in this process that follows the provider's redirects
// to the application's listener and keeps the page it ends on. It can also not start, never
// come back, or meddle with the way back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QNetworkAccessManager>

#include "platform/signin/SignInBrowser.h"

namespace pellora::testing {

class FollowingBrowser final : public platform::SignInBrowser {
 public:
  enum class Mode { Follows, NeverComesBack, DoesNotStart };
  /// Where a visit ended: the last URL asked for, its status and its body.
  struct Page {
    std::string url;
    int statusCode = 0;
    std::string body;
  };

  void open(const std::string& url, std::function<void()> failed) override;

  void setMode(Mode mode) { mode_ = mode; }
  /// Called with the URL back to the application before the browser goes there: the test's
  /// chance to send its own requests first. Give another URL to go there instead, or an empty
  /// one to go nowhere.
  void setBeforeReturn(std::function<std::optional<std::string>(const std::string& url)> hook) {
    beforeReturn_ = std::move(hook);
  }
  /// Visits url on its own, following redirects, as a second tab would.
  void visit(const std::string& url);

  /// Forgets the URLs opened and the pages visited.
  void clear() {
    opened_.clear();
    pages_.clear();
  }
  [[nodiscard]] const std::vector<std::string>& opened() const { return opened_; }
  [[nodiscard]] const std::vector<Page>& pages() const { return pages_; }

 private:
  void get(const std::string& url, int hopsLeft);

  Mode mode_ = Mode::Follows;
  std::function<std::optional<std::string>(const std::string&)> beforeReturn_;
  std::vector<std::string> opened_;
  std::vector<Page> pages_;
  QNetworkAccessManager network_;
};

}  // namespace pellora::testing
