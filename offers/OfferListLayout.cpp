/*
 * Picks the offer list's interface file, pictures and row height from a single test of the
 * device's idiom.
 */
#include "offers/OfferListLayout.h"

#include "offers/OfferCellContent.h"

namespace pellora::offers {

namespace {

// An empty optional never equals Pad, so a device that reports no idiom falls through to the phone
// choices.
bool isPad(Idiom idiom) { return idiom == platform::UserInterfaceIdiom::Pad; }

}  // namespace

std::string_view cellInterfaceFileName(Idiom idiom) {
  return isPad(idiom) ? "Customcell_iPad" : "Customcell_iPhone";
}

std::string_view tableBackgroundImageName(Idiom idiom) {
  return isPad(idiom) ? "background_converted" : "background.png";
}

double rowHeight(Idiom idiom) { return isPad(idiom) ? 110.0 : 80.0; }

std::array<std::string_view, 5> offerListImageNames(Idiom idiom) {
  return {tableBackgroundImageName(idiom), kCellPatternImageName, kCoinImageName,
          rowBackgroundImageName(1), rowBackgroundImageName(0)};
}

}  // namespace pellora::offers
