#pragma once
// A device identifier for tests: a fixed identifier, and how often it was read.

#include <string>
#include <utility>

#include "platform/core/DeviceIdentifier.h"

namespace pellora::fakes {

inline constexpr const char* kFakeDeviceIdentifier = "0123456789abcdef0123456789abcdef01234567";

class FakeDeviceIdentifier final : public platform::DeviceIdentifier {
 public:
  explicit FakeDeviceIdentifier(std::string identifier = kFakeDeviceIdentifier)
      : identifier_(std::move(identifier)) {}

  std::string identifier() override {
    ++reads_;
    return identifier_;
  }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  [[nodiscard]] int reads() const { return reads_; }

 private:
  std::string identifier_;
  int reads_ = 0;
};

}  // namespace pellora::fakes
