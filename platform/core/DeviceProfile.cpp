#include "DeviceProfile.h"

namespace pellora::platform {

std::optional<DeviceProfile> DeviceProfile::named(std::string_view name) {
  if (name == "iphone")
    return DeviceProfile{"iphone", "iPhone", UserInterfaceIdiom::Phone, {320, 480}};
  if (name == "ipad") return DeviceProfile{"ipad", "iPad", UserInterfaceIdiom::Pad, {768, 1024}};
  // A phone whose system is too old to report an interface idiom.
  if (name == "iphone-legacy")
    return DeviceProfile{"iphone-legacy", "iPhone", std::nullopt, {320, 480}};
  return std::nullopt;
}

}  // namespace pellora::platform
