/*
 * Takes a reply apart offer by offer: each one goes into all five arrays, is logged, and triggers
 * a reload before the next is read. Each array's JSON text grows along with its entries.
 */
#include "offers/OfferArrays.h"

#include <utility>

#include "platform/core/Log.h"

namespace pellora::offers {

namespace {

json::Value valueOrNull(const json::Value& offer, std::string_view key) {
  const json::Value* value = offer.find(key);
  return value != nullptr ? *value : json::Value{};
}

}  // namespace

OfferArrays::OfferArrays(std::function<void()> reloadData) : reloadData_(std::move(reloadData)) {}

void OfferArrays::LoggedArray::append(json::Value value) {
  // The comma depends on the entries before this one, and the text must be made before value is
  // moved away. Appending 1 and 2 leaves "[1,2".
  if (!entries.empty()) text += ',';
  text += json::toCompactJSON(value);
  entries.push_back(std::move(value));
}

void OfferArrays::appendReply(const std::optional<json::Value>& reply) {
  if (!reply) return;
  const json::Value* details = reply->find("app_details");
  if (details == nullptr || !details->isArray()) return;
  const json::Array& offers = *details->asArray();

  // Counts this reply's offers only, and the same line is logged once for each.
  const std::string countLine = "app_detailsDic -->" + std::to_string(offers.size());
  for (const json::Value& offer : offers) {
    platform::logLine(countLine);
    appendOffer(offer);
    // Called once all five arrays hold the offer, so a callback that reads them finds equal
    // lengths.
    if (reloadData_) reloadData_();
  }
}

void OfferArrays::appendOffer(const json::Value& offer) {
  // valueOrNull gives null for every key of an element that is no object, so such an element
  // still takes one entry in each array.
  statuses_.append(valueOrNull(offer, "app_download_status"));
  titles_.append(valueOrNull(offer, "app_name"));
  images_.append(valueOrNull(offer, "app_image"));
  details_.append(valueOrNull(offer, "app_credit_info"));
  offerIDs_.append(valueOrNull(offer, "app_id"));

  // These lines show the arrays over all replies so far, not just this offer.
  platform::logLine("self.appOfferIDarray -->" + offerIDs_.described());
  platform::logLine("app_download_statusArray -->" + statuses_.described());
  platform::logLine("self.tblImageArray -->" + images_.described());
  platform::logLine("self.tblDetailArray -->" + details_.described());
}

}  // namespace pellora::offers
