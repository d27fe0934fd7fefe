/*
 * Checks a URL's characters, syntax and scheme before passing it to the desktop. Both methods go
 * through openable, so openURL tries exactly what canOpenURL accepts, and no state is kept between
 * calls.
 */
#include "DesktopURLOpener.h"

#include <algorithm>
#include <optional>

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

namespace pellora::platform {

namespace {

std::optional<QUrl> openable(std::string_view text) {
  // Printable ASCII only: a blank or a control character is no part of a URL.
  const bool printable = !text.empty() && std::all_of(text.begin(), text.end(),
                                                      [](char c) { return c > ' ' && c < '\x7f'; });
  if (!printable) return std::nullopt;
  // Strict parsing refuses malformed text, such as a "%" without two hex digits, instead of
  // repairing it.
  const QUrl url = QUrl::fromEncoded(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                     QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"http" || scheme == u"https") {
    if (url.host().isEmpty()) return std::nullopt;
  } else if (scheme == u"file") {
    if (url.path().isEmpty()) return std::nullopt;
  } else if (scheme == u"mailto") {
    // The address is the path: "mailto:a@b" has the path "a@b", while a bare "mailto:" is refused.
    if (url.path().isEmpty()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return url;
}

}  // namespace

bool DesktopURLOpener::canOpenURL(std::string_view url) { return openable(url).has_value(); }

bool DesktopURLOpener::openURL(std::string_view url) {
  const std::optional<QUrl> target = openable(url);
  if (!target) return false;
  // Can still be false for a URL that canOpenURL accepts, when the desktop fails to open it.
  return QDesktopServices::openUrl(*target);
}

}  // namespace pellora::platform
