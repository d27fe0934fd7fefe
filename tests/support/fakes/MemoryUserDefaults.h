#pragma once
// User defaults held in memory, for tests.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/UserDefaults.h"
#include "platform/json/Value.h"

namespace pellora::fakes {

class MemoryUserDefaults final : public platform::UserDefaults {
 public:
  /// The integer under key: a whole number within 64 bits; 0 otherwise.
  std::int64_t integerForKey(std::string_view key) override {
    const auto found = values_.find(key);
    if (found == values_.end()) return 0;
    const json::Number* number = found->second.asNumber();
    if (number == nullptr) return 0;
    if (number->isInteger()) return number->integer();
    // As the real defaults do: a whole decimal within the 64-bit range, else 0.
    constexpr double kLimit = 9223372036854775808.0;
    const double decimal = number->decimal();
    if (!std::isfinite(decimal) || std::trunc(decimal) != decimal || decimal >= kLimit ||
        decimal < -kLimit) {
      return 0;
    }
    return static_cast<std::int64_t>(decimal);
  }
  void setIntegerForKey(std::int64_t value, std::string_view key) override {
    values_[std::string(key)] = json::Value(value);
  }
  std::optional<json::Value> objectForKey(std::string_view key) override {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void setObjectForKey(const json::Value& value, std::string_view key) override {
    values_[std::string(key)] = value;
  }
  bool synchronize() override {
    ++synchronizeCount_;
    return synchronizeSucceeds_;
  }

  [[nodiscard]] const std::map<std::string, json::Value, std::less<>>& values() const {
    return values_;
  }
  [[nodiscard]] int synchronizeCount() const { return synchronizeCount_; }
  /// With false, synchronize reports that the defaults could not be written.
  void setSynchronizeSucceeds(bool succeeds) { synchronizeSucceeds_ = succeeds; }

 private:
  std::map<std::string, json::Value, std::less<>> values_;
  int synchronizeCount_ = 0;
  bool synchronizeSucceeds_ = true;
};

}  // namespace pellora::fakes
