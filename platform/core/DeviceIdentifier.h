#pragma once

#include <string>

namespace pellora::platform {

/// The device's persistent identifier: 40 lowercase hexadecimal characters, the same at every
/// launch and after a reinstall on one machine.
class DeviceIdentifier {
 public:
  virtual ~DeviceIdentifier() = default;
  [[nodiscard]] virtual std::string identifier() = 0;
};

}  // namespace pellora::platform
