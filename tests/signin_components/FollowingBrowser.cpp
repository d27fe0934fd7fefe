#include "FollowingBrowser.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace pellora::testing {

void FollowingBrowser::open(const std::string& url, std::function<void()> failed) {
  opened_.push_back(url);
  switch (mode_) {
    case Mode::Follows:
      get(url, 10);
      break;
    case Mode::NeverComesBack:
      break;
    case Mode::DoesNotStart:
      // Queued, so failed runs from the event loop, after open has returned.
      QMetaObject::invokeMethod(&network_, std::move(failed), Qt::QueuedConnection);
      break;
  }
}

void FollowingBrowser::visit(const std::string& url) { get(url, 10); }

void FollowingBrowser::get(const std::string& url, int hopsLeft) {
  QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(url)));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = network_.get(request);
  QObject::connect(reply, &QNetworkReply::finished, &network_, [this, reply, url, hopsLeft] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    // Starting from 10 hops, the eleventh response is kept as a page even if it redirects.
    if (status >= 300 && status < 400 && !location.isEmpty() && hopsLeft > 0) {
      std::string next =
          reply->url().resolved(QUrl::fromEncoded(location)).toEncoded().toStdString();
      if (next.starts_with("http://127.0.0.1:") && beforeReturn_) {
        if (auto instead = beforeReturn_(next)) next = *instead;
        // Ends the visit without a page.
        if (next.empty()) return;
      }
      get(next, hopsLeft - 1);
      return;
    }
    pages_.push_back({url, status, reply->readAll().toStdString()});
  });
}

}  // namespace pellora::testing
