/*
 * Maps a row number or JSON entry to its cell's text, image name or tap permission, without
 * keeping state.
 */
#include "offers/OfferCellContent.h"

#include <optional>

namespace pellora::offers {

std::string cellKey(int row) { return "Cell" + std::to_string(row); }

std::string nameText(const json::Value& name) { return json::textForm(name).value_or(""); }

std::string creditsSentence(const json::Value& credits) {
  const std::optional<std::string> amount = json::textForm(credits);
  if (!amount) return "Download and Earn Credits";
  return "Download and Earn " + *amount + " Credits";
}

bool acceptsTaps(const json::Value& downloadStatus) {
  // An empty optional never equals "0", so an entry without a text form refuses taps.
  return json::textForm(downloadStatus) == "0";
}

std::string_view rowBackgroundImageName(int row) { return row % 2 != 0 ? "bg1.png" : "bg2.png"; }

}  // namespace pellora::offers
