#include "offers/OfferListLayout.h"

namespace pellora::offers {

namespace {

bool isPad(Idiom idiom) { return idiom == platform::UserInterfaceIdiom::Pad; }

}  // namespace

std::string_view cellInterfaceFileName(Idiom idiom) {
  return isPad(idiom) ? "Customcell_iPad" : "Customcell_iPhone";
}

std::string_view tableBackgroundImageName(Idiom idiom) {
  return isPad(idiom) ? "background_converted" : "background.png";
}

double rowHeight(Idiom idiom) { return isPad(idiom) ? 110.0 : 80.0; }

}  // namespace pellora::offers
