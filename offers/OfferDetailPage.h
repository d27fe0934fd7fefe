#pragma once
// The address of an offer's detail page on the service's web site.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace pellora::offers {

/// siteBase + "/site/OfferDetailView/" + offer id + "/" + device identifier, or nothing (nothing
/// is opened). The id's text form goes in percent-encoded as one path segment, so whatever the
/// service sends cannot reach another path; an id without a text form (null, an array, an
/// object), an id that is "." or ".." (a browser would step up a level), and an address that is
/// not a valid URL give nothing.
[[nodiscard]] std::optional<std::string> offerDetailPageAddress(std::string_view siteBase,
                                                                const json::Value& offerID,
                                                                std::string_view deviceIdentifier);

}  // namespace pellora::offers
