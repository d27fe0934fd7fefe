#pragma once
// A browser for machines without one: it follows a sign-in from the provider's first page to
// the client's loopback listener, pressing the consent page's button on the way.

#include <functional>
#include <string>

#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace pellora::standin {

/// Visits an http address: follows every redirect (3xx with a Location, relative ones too, the
/// fragment dropped), answers the stand-in's consent page with Continue or Cancel, and ends on
/// the first other page. Plain http only. Callbacks come on the thread that made it.
class BrowserStandin {
 public:
  /// How a visit ended: the final page, or a failure that left no page.
  struct Outcome {
    bool reachedPage = false;
    int status = 0;
    QUrl url;
    /// The final page's text, without its markup.
    std::string text;
    /// Why no page was reached.
    std::string error;
  };

  /// At most this many redirects and consent answers before the visit fails.
  static constexpr int kMaximumHops = 20;

  /// `allow` chooses Continue (or Cancel) on a consent page; network must outlive this.
  BrowserStandin(QNetworkAccessManager& network, bool allow);

  /// Starts a visit; done hears how it ended, once.
  void visit(const QUrl& url, std::function<void(const Outcome&)> done);

  /// The text of an HTML page: its markup, scripts and styles dropped, entities read, blank
  /// runs made one space, one line per block.
  [[nodiscard]] static std::string textOf(std::string_view html);

 private:
  void request(const QUrl& url, const std::string* formBody);
  void finished(QNetworkReply* reply);
  void end(Outcome outcome);

  QNetworkAccessManager& network_;
  bool allow_;
  int hops_ = 0;
  std::function<void(const Outcome&)> done_;
};

}  // namespace pellora::standin
