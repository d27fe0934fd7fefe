#pragma once
// The pages of the service's web site: an offer's detail page and the terms page.

#include <string>
#include <string_view>

#include "standin/Reply.h"
#include "standin/StandinStore.h"

namespace pellora::standin {

/// HTML pages. Every value that comes from a request or the store is escaped before it goes
/// into a page.
class SitePages {
 public:
  explicit SitePages(const StandinStore& store) : store_(store) {}

  /// "/site/OfferDetailView/<offerId>/<deviceId>": the offer's page, or a 404 page when no
  /// offer has this id.
  [[nodiscard]] Reply offerDetail(std::string_view offerId, std::string_view deviceId) const;
  /// "/site/termsandcondition".
  [[nodiscard]] static Reply terms();
  /// The 404 page of every address the stand-in does not serve.
  [[nodiscard]] static Reply notFound();

  /// Text made safe for HTML element content and quoted attribute values.
  [[nodiscard]] static std::string escapeHtml(std::string_view text);
  /// The text that escapeHtml made, back: its five entities become their characters again.
  [[nodiscard]] static std::string unescapeHtml(std::string_view text);
  /// A whole page in the site's style around content (HTML, already escaped) and a title
  /// (escaped too).
  [[nodiscard]] static std::string page(std::string_view title, std::string_view content);

 private:
  const StandinStore& store_;
};

}  // namespace pellora::standin
