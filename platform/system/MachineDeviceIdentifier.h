#pragma once
// The device identifier derived from this machine's identity with a key of the application.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DeviceIdentifier.h"

namespace pellora::platform {

/// 40 lowercase hexadecimal characters: HMAC-SHA1 of the machine id under the application's key,
/// so the identifier stays the same across launches and reinstalls on one machine while the
/// machine id itself never leaves this class (it is neither returned nor logged).
class MachineDeviceIdentifier final : public DeviceIdentifier {
 public:
  /// Where the machine's identity is looked for.
  struct Sources {
    /// Files that may hold the machine id (32 hexadecimal digits), read in this order.
    std::vector<std::filesystem::path> machineIdFiles;
    /// Where a random id is created once, readable by the user alone, when none of the files
    /// above holds a machine id; read again at every later launch.
    std::filesystem::path keptIdFile;

    /// /etc/machine-id, then /var/lib/dbus/machine-id, else $XDG_DATA_HOME/Pellora/device-id
    /// (~/.local/share when XDG_DATA_HOME is unset or not absolute).
    [[nodiscard]] static Sources system();
  };

  explicit MachineDeviceIdentifier(std::string key, Sources sources = Sources::system());

  /// The identifier, worked out at the first call and the same at every later call. When no
  /// machine id exists and none can be kept, the identifier holds for this object only (logged).
  [[nodiscard]] std::string identifier() override;

 private:
  [[nodiscard]] std::string machineId();

  std::string key_;
  Sources sources_;
  std::mutex mutex_;
  std::optional<std::string> identifier_;
};

}  // namespace pellora::platform
