/*
 * Checks a JSON entry before a download and, once it ends, compares rows to settle what becomes of
 * the icon.
 */
#include "offers/IconFetch.h"

#include "platform/core/URL.h"

namespace pellora::offers {

std::optional<std::string> iconURLForFetch(const json::Value& entry) {
  const std::string* text = entry.asString();
  if (text == nullptr) return std::nullopt;
  const std::optional<platform::URL> url = platform::URL::withString(*text);
  if (!url || !url->isHTTP()) return std::nullopt;
  return url->absoluteString();
}

HandBackAction handBackAction(std::optional<int> shownRow, int row, bool iconArrived) {
  // An empty shownRow equals no row, so it drops too; shownRow 3 with row 5 drops even an icon
  // that arrived.
  if (shownRow != row) return HandBackAction::Drop;
  return iconArrived ? HandBackAction::Store : HandBackAction::NoIcon;
}

}  // namespace pellora::offers
