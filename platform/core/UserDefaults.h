#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/json/Value.h"

namespace pellora::platform {

/// The user's defaults: integers, strings and nested dictionaries under string keys.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  /// The integer under key; 0 when the key is absent or holds no integer.
  [[nodiscard]] virtual std::int64_t integerForKey(std::string_view key) = 0;
  virtual void setIntegerForKey(std::int64_t value, std::string_view key) = 0;
  /// The value under key, or nothing.
  [[nodiscard]] virtual std::optional<json::Value> objectForKey(std::string_view key) = 0;
  virtual void setObjectForKey(const json::Value& value, std::string_view key) = 0;
  /// Writes the defaults to storage now; false when they could not be written.
  virtual bool synchronize() = 0;
};

}  // namespace pellora::platform
