/*
 * Builds the browser address for a tapped offer, testing the id before it joins any text and the
 * finished string afterwards.
 */
#include "offers/OfferDetailPage.h"

#include "platform/core/URL.h"

namespace pellora::offers {

std::optional<std::string> offerDetailPageAddress(std::string_view siteBase,
                                                  const json::Value& offerID,
                                                  std::string_view deviceIdentifier) {
  const std::optional<std::string> id = json::textForm(offerID);
  if (!id || *id == "." || *id == "..") return std::nullopt;

  std::string address(siteBase);
  address += "/site/OfferDetailView/";
  address += platform::percentEncodePathSegment(*id);
  address += '/';
  address += deviceIdentifier;
  // The site base and the device identifier went in unencoded, so this check of the whole string
  // is what covers them.
  if (!platform::URL::withString(address)) return std::nullopt;
  return address;
}

}  // namespace pellora::offers
