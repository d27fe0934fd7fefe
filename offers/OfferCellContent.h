#pragma once
// What an offer row's cell shows and whether it takes taps, from the row's array entries.

#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace pellora::offers {

/// "Cell" and the row number in decimal ("Cell0", "Cell12"): the icon cache's key for the row
/// and the name of its icon download queues.
[[nodiscard]] std::string cellKey(int row);

/// The name label's text: the entry's text form, or empty for null, an array or an object.
[[nodiscard]] std::string nameText(const json::Value& name);

/// "Download and Earn %@ Credits" with the credits' text form in place of the placeholder. An
/// entry without a text form (null, an array, an object) gives "Download and Earn Credits", so
/// the user never reads a made-up amount or a placeholder.
[[nodiscard]] std::string creditsSentence(const json::Value& credits);

/// True exactly when the download status's text form is "0" (the string "0", the number 0 or
/// false); "00", " 0", other numbers, true and null refuse taps.
[[nodiscard]] bool acceptsTaps(const json::Value& downloadStatus);

/// The coin beside the credits sentence, and the pattern of every cell's own background.
inline constexpr std::string_view kCoinImageName = "coin_blue.png";
inline constexpr std::string_view kCellPatternImageName = "background.png";

/// "bg1.png" for odd rows, "bg2.png" for even ones (row 0 included).
[[nodiscard]] std::string_view rowBackgroundImageName(int row);

}  // namespace pellora::offers
