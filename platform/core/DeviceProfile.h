#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Geometry.h"

namespace pellora::platform {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

/// The device the application runs as: its model name, the interface idiom it reports (none for
/// a device too old to report one) and its main screen's size in points.
struct DeviceProfile {
  std::string name;  ///< the profile's setting value: "iphone", "ipad" or "iphone-legacy"
  std::string model;
  std::optional<UserInterfaceIdiom> userInterfaceIdiom;
  Size screenSize;

  /// The profile for a setting value; nothing for an unknown value.
  [[nodiscard]] static std::optional<DeviceProfile> named(std::string_view name);
  /// True only when the device reports the pad idiom.
  [[nodiscard]] bool isPadIdiom() const { return userInterfaceIdiom == UserInterfaceIdiom::Pad; }
};

}  // namespace pellora::platform
