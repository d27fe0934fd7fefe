#pragma once
// The two decisions of an icon fetch: what to fetch, and what to do with what came back.

#include <optional>
#include <string>

#include "platform/json/Value.h"

namespace pellora::offers {

/// The URL text to fetch a row's icon from: only a text entry that is a valid http or https URL
/// is fetched; anything else gives no icon.
[[nodiscard]] std::optional<std::string> iconURLForFetch(const json::Value& entry);

enum class HandBackAction {
  Drop,    ///< the cell now shows another row or none: the icon is dropped
  NoIcon,  ///< the cell still shows the row but no icon came: store nothing, no reload
  Store,   ///< store the icon under the cell key, set it on the icon view, reload the table
};

/// The decision on the main thread when a download for row hands back: shownRow is the row at
/// which the table shows the download's cell now (nothing when it shows it nowhere).
[[nodiscard]] HandBackAction handBackAction(std::optional<int> shownRow, int row, bool iconArrived);

}  // namespace pellora::offers
