/*
 * Builds whole HTML replies as strings: an offer's page, the terms page and the 404 page. Each
 * builder makes its own content and hands it to page, which adds the shared head, style and
 * closing tags. Text from the store or the request goes through escapeHtml before it is joined to
 * markup, because page inserts what it gets as it stands. offerDetail looks the offer up first and
 * falls back to notFound, so the rest of it can rely on an offer.
 */
#include "standin/SitePages.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "standin/ServiceReplies.h"

namespace pellora::standin {

// Neither argument is escaped here. The callers pass titles that already hold entities such as
// &middot;, and escaping them again would show the entity's letters in the browser.
std::string SitePages::page(std::string_view title, std::string_view content) {
  std::string html;
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<title>";
  html += title;
  html +=
      "</title>\n<style>\n"
      "body{font-family:sans-serif;margin:0;background:#e4ebf3;color:#1d2a3a}\n"
      "main{max-width:40em;margin:2em auto;padding:1.5em;background:#fff;"
      "border-radius:12px;box-shadow:0 1px 4px rgba(0,0,0,.15)}\n"
      "h1{font-size:1.4em;margin-top:0}\n.offer img{float:left;margin:0 1em 1em 0;"
      "border-radius:14px}\n.muted{color:#5b6b80;font-size:.85em;clear:both}\n"
      "</style>\n</head>\n<body>\n<main>\n";
  html += content;
  html += "</main>\n</body>\n</html>\n";
  return html;
}

namespace {

// A text is returned unchanged and a number in decimal, so "25" and 25 read the same on the page.
// The result is not escaped; that is left to the caller.
std::string textForm(const TextOrNumber& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  return std::to_string(std::get<std::int64_t>(value));
}

}  // namespace

std::string SitePages::escapeHtml(std::string_view text) {
  std::string out;
  // A lower bound: the result grows past it when a character turns into an entity.
  out.reserve(text.size());
  // One pass over the input, so the "&" of an entity just written is not escaped again: "a<b"
  // becomes "a&lt;b". The bytes of a multi-byte UTF-8 character match no case and are copied as
  // they are.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string SitePages::unescapeHtml(std::string_view text) {
  // No entity is the start of another, so the order of the table does not matter.
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // Replaced text is not scanned again: "&amp;lt;" yields "&lt;", not "<", which is what makes
    // this the inverse of escapeHtml. An "&" that starts none of the five is copied like any other
    // character.
    const auto entity = std::find_if(kEntities.begin(), kEntities.end(),
                                     [text](const auto& e) { return text.starts_with(e.first); });
    if (entity == kEntities.end()) {
      out.push_back(text.front());
      text.remove_prefix(1);
    } else {
      out.push_back(entity->second);
      text.remove_prefix(entity->first.size());
    }
  }
  return out;
}

Reply SitePages::offerDetail(std::string_view offerId, std::string_view deviceId) const {
  const Offer* offer = store_.offerById(offerId);
  if (offer == nullptr) {
    return notFound();
  }
  // Escaped once here and reused in the heading, the paragraph and the title.
  const std::string name = escapeHtml(offer->name);
  const bool open = std::visit(
      [](const auto& status) {
        // The status can be a text or a number, and "0" and 0 both mean open. The branch is chosen
        // at compile time because a number compared with "0" would not compile.
        if constexpr (std::is_same_v<std::decay_t<decltype(status)>, std::string>) {
          return status == "0";
        } else {
          return status == 0;
        }
      },
      offer->downloadStatus);
  std::string content;
  content += "<div class=\"offer\">\n<img src=\"" +
             escapeHtml(ServiceReplies::iconPath(offer->number)) +
             "\" width=\"96\" height=\"96\" alt=\"\">\n";
  content += "<h1>" + name + "</h1>\n";
  content += "<p>Download " + name + " and earn " + escapeHtml(textForm(offer->credits)) +
             " credits.</p>\n";
  content += open ? "<p>This offer is open.</p>\n"
                  : "<p>You have already earned the credits of this offer.</p>\n";
  content += "</div>\n<p class=\"muted\">Offer " + escapeHtml(offer->id) + " &middot; device " +
             escapeHtml(deviceId) + "</p>\n";
  return Reply::html(200, page(name + " &middot; Pellora", content));
}

Reply SitePages::terms() {
  static constexpr std::string_view kContent =
      "<h1>Terms and Conditions</h1>\n"
      "<p>Pellora lists applications that you can download to earn credits. Credits are "
      "granted once per offer and device, after the offered application has been installed "
      "and opened.</p>\n"
      "<p>Credits have no cash value and cannot be transferred. Pellora may change or end an "
      "offer at any time; credits already granted stay yours.</p>\n"
      "<p>Pellora keeps your name, e-mail address, profile picture address and the identifier "
      "of your device in order to grant credits. It does not keep a password.</p>\n"
      "<p>By signing in you accept these terms.</p>\n";
  return Reply::html(200, page("Terms and Conditions &middot; Pellora", kContent));
}

// The reply carries a full page along with status 404. offerDetail uses it for an unknown offer,
// the server for unknown icons and unmatched addresses.
Reply SitePages::notFound() {
  return Reply::html(404, page("Not Found &middot; Pellora",
                               "<h1>Not Found</h1>\n<p>There is no page at this address.</p>\n"));
}

}  // namespace pellora::standin
