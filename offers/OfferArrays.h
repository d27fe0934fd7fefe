#pragma once
// The offer list's five parallel arrays and the reading of one offer-page reply into them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Value.h"

namespace pellora::offers {

/// Entry i of every array belongs to the i-th offer read since the arrays were made, over all
/// replies in reading order. The arrays only grow, always together, so they keep one length.
class OfferArrays {
 public:
  /// reloadData is called once after each appended offer (the table's reload); it may be empty.
  explicit OfferArrays(std::function<void()> reloadData = {});

  /// Appends every offer of a decoded offer-page reply ("app_details", first to last), logging the
  /// per-offer lines and reloading after each. A reply that is nothing, not an object, or whose
  /// "app_details" is missing, null, not an array or empty appends nothing and reloads nothing.
  /// An offer's missing key appends the null value; an element that is not an object appends the
  /// null value to all five arrays, so they stay parallel.
  void appendReply(const std::optional<json::Value>& reply);

  [[nodiscard]] std::size_t count() const { return titles_.entries.size(); }

  /// Each offer's "app_name".
  [[nodiscard]] const std::vector<json::Value>& tblTitleArray() const { return titles_.entries; }
  /// Each offer's "app_image" (icon URL).
  [[nodiscard]] const std::vector<json::Value>& tblImageArray() const { return images_.entries; }
  /// Each offer's "app_credit_info".
  [[nodiscard]] const std::vector<json::Value>& tblDetailArray() const { return details_.entries; }
  /// Each offer's "app_id".
  [[nodiscard]] const std::vector<json::Value>& appOfferIDarray() const {
    return offerIDs_.entries;
  }
  /// Each offer's "app_download_status".
  [[nodiscard]] const std::vector<json::Value>& app_download_statusArray() const {
    return statuses_.entries;
  }

  /// The whole title array as a log line shows it (compact JSON), for the row-count log line,
  /// without serialising every entry again.
  [[nodiscard]] std::string describeTblTitleArray() const { return titles_.described(); }

 private:
  /// An array together with the compact JSON of its entries so far, kept up to date on each
  /// append, so that logging the whole array after every offer costs only the line itself.
  struct LoggedArray {
    std::vector<json::Value> entries;
    std::string text = "[";  ///< the JSON text without its closing bracket

    void append(json::Value value);
    [[nodiscard]] std::string described() const { return text + ']'; }
  };

  void appendOffer(const json::Value& offer);

  std::function<void()> reloadData_;
  LoggedArray titles_;
  LoggedArray images_;
  LoggedArray details_;
  LoggedArray offerIDs_;
  LoggedArray statuses_;
};

}  // namespace pellora::offers
