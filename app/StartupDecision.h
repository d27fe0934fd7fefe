#pragma once
// The start-up choice between the offer list and the sign-in screen, from the device check's
// reply alone.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace pellora::app {

/// What start-up learns from the device check.
struct StartupDecision {
  /// The string the service holds under "user_details"/"user_device_id", or nothing when that is
  /// missing or not a string.
  std::optional<std::string> serviceIdentifier;
  /// True exactly when serviceIdentifier equals this device's identifier, byte for byte.
  bool recognised = false;
  /// For a recognised device, the value under "user_details"/"user_id" as the service sent it (a
  /// string, a number or null), or nothing when the key is absent. Always nothing for a device
  /// that is not recognised.
  std::optional<json::Value> userID;
};

/// Decides from the device's own identifier and the decoded device-check reply (nothing when the
/// check failed or its body could not be read). No side effects.
[[nodiscard]] StartupDecision decideStartup(std::string_view deviceIdentifier,
                                            const std::optional<json::Value>& reply);

}  // namespace pellora::app
