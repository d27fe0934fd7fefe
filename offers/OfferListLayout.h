#pragma once
// The offer list's choices by kind of device: the pad idiom, or else the phone kind, which also
// covers a device that reports no idiom.

#include <array>
#include <optional>
#include <string_view>

#include "platform/core/DeviceProfile.h"

namespace pellora::offers {

using Idiom = std::optional<platform::UserInterfaceIdiom>;

/// The interface file a new cell is made from: "Customcell_iPad" or "Customcell_iPhone".
[[nodiscard]] std::string_view cellInterfaceFileName(Idiom idiom);

/// The pattern picture of the table and the list's view: "background_converted" or
/// "background.png".
[[nodiscard]] std::string_view tableBackgroundImageName(Idiom idiom);

/// Every picture the offer list shows on the kind of device: the table's pattern, the cells'
/// pattern, the coin and the two row backgrounds (so they can be decoded ahead of the list).
[[nodiscard]] std::array<std::string_view, 5> offerListImageNames(Idiom idiom);

/// Every row's height in points: 110.0 on the pad idiom, 80.0 otherwise.
[[nodiscard]] double rowHeight(Idiom idiom);

}  // namespace pellora::offers
