/*
 * Follows one address over plain http until a page that is neither a redirect nor a consent page,
 * then hands that page's text to the caller. A visit is a loop through the event loop: request()
 * sends, finished() reads the reply and either calls request() again or calls end(). The hop count
 * and the callback are kept in the object between replies, so one object carries one visit at a
 * time. textOf() keeps no state and reduces the last page to plain lines.
 */
#include "standin/browser/BrowserStandin.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "standin/AsciiCase.h"
#include "standin/ConsentForm.h"
#include "standin/SitePages.h"

namespace pellora::standin {
namespace {

constexpr int kTransferTimeoutMs = 30000;

}  // namespace

BrowserStandin::BrowserStandin(QNetworkAccessManager& network, bool allow)
    : network_(network), allow_(allow) {}

void BrowserStandin::visit(const QUrl& url, std::function<void(const Outcome&)> done) {
  done_ = std::move(done);
  hops_ = 0;
  request(url, nullptr);
}

// A null formBody means GET, else POST. The scheme is checked here, not in visit(), so that a
// redirect to https or a consent form with such an action also ends the visit as a failure. For a
// refused address the callback runs before this returns.
void BrowserStandin::request(const QUrl& url, const std::string* formBody) {
  if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
    Outcome failed;
    failed.url = url;
    failed.error = "not an http address: " + url.toString().toStdString();
    end(std::move(failed));
    return;
  }
  // Redirects are left to finished(): if Qt followed them itself, they would be neither counted in
  // hops_ nor checked for their scheme.
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kTransferTimeoutMs);
  QNetworkReply* reply;
  if (formBody != nullptr) {
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The body is copied here, so the caller's string, a local in finished(), need not outlive the
    // call.
    reply = network_.post(request, QByteArray::fromStdString(*formBody));
  } else {
    reply = network_.get(request);
  }
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { finished(reply); });
}

void BrowserStandin::finished(QNetworkReply* reply) {
  reply->deleteLater();
  Outcome outcome;
  outcome.url = reply->url();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means that no HTTP response came, as when the connection is refused. A 404 does have
  // a status and counts as a reached page below.
  if (!status.isValid()) {
    outcome.error = reply->errorString().toStdString();
    end(std::move(outcome));
    return;
  }
  outcome.status = status.toInt();
  const std::string body = reply->readAll().toStdString();
  const QByteArray location = reply->rawHeader("Location");
  // A 3xx without a Location, such as a 304, leads nowhere and is treated as a page.
  const bool redirect = outcome.status >= 300 && outcome.status < 400 && !location.isEmpty();
  const auto consent = redirect ? std::nullopt : ConsentForm::find(body);
  if (redirect || consent) {
    // Redirects and consent answers share one count: the 20th is still followed, the 21st ends the
    // visit.
    if (++hops_ > kMaximumHops) {
      outcome.error = "more than " + std::to_string(kMaximumHops) + " redirects";
      end(std::move(outcome));
      return;
    }
    if (redirect) {
      const QUrl next =
          outcome.url.resolved(QUrl::fromEncoded(location)).adjusted(QUrl::RemoveFragment);
      request(next, nullptr);
    } else {
      const std::string answer = consent->answer(allow_);
      request(outcome.url.resolved(QUrl(QString::fromStdString(consent->action))), &answer);
    }
    return;
  }
  outcome.reachedPage = true;
  outcome.text = textOf(body);
  end(std::move(outcome));
}

void BrowserStandin::end(Outcome outcome) {
  if (done_) {
    // The callback is moved out and cleared before it runs, so it may start a new visit whose own
    // callback is not wiped afterwards.
    auto done = std::move(done_);
    done_ = nullptr;
    done(outcome);
  }
}

std::string BrowserStandin::textOf(std::string_view html) {
  std::string text;
  bool blank = false;
  // Blanks are only noted here and written before the next visible character, so no line starts or
  // ends with one: "a \n b" gives "a b".
  const auto emit = [&](char c) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = !text.empty() && text.back() != '\n';
      return;
    }
    if (blank) {
      text.push_back(' ');
      blank = false;
    }
    text.push_back(c);
  };
  // Text is gathered up to the next tag and its entities read only then, so "&lt;b&gt;" comes out
  // as "<b>" and is not taken for a tag.
  std::string raw;
  while (!html.empty()) {
    if (html.front() != '<') {
      raw.push_back(html.front());
      html.remove_prefix(1);
      continue;
    }
    for (const char c : SitePages::unescapeHtml(raw)) {
      emit(c);
    }
    raw.clear();
    for (const std::string_view hidden : {"<script", "<style", "<title", "<head"}) {
      if (startsWithIgnoringAsciiCase(html, hidden)) {
        const std::string close = "</" + std::string(hidden.substr(1));
        std::size_t end = std::string_view::npos;
        for (std::size_t i = 0; i + close.size() <= html.size(); ++i) {
          if (startsWithIgnoringAsciiCase(html.substr(i), close)) {
            end = i;
            break;
          }
        }
        // The closing tag itself stays in html and is dropped below like other tags; without one,
        // the rest of the page is hidden.
        html.remove_prefix(end == std::string_view::npos ? html.size() : end);
        break;
      }
    }
    const std::size_t tagEnd = html.find('>');
    const std::string_view tag = html.substr(0, tagEnd);
    // Matching is by prefix, so "<h" covers "<h1" and "<hr" too. A line break is added only after
    // text, so "</p><p>" makes one break, not two.
    for (const std::string_view block : {"<p", "<h", "<div", "<br", "<li", "<main", "</p", "</h"}) {
      if (startsWithIgnoringAsciiCase(tag, block) && !text.empty() && text.back() != '\n') {
        text.push_back('\n');
        blank = false;
        break;
      }
    }
    html.remove_prefix(tagEnd == std::string_view::npos ? html.size() : tagEnd + 1);
  }
  for (const char c : SitePages::unescapeHtml(raw)) {
    emit(c);
  }
  if (!text.empty() && text.back() != '\n') {
    text.push_back('\n');
  }
  return text;
}

}  // namespace pellora::standin
