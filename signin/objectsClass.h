#pragma once
// The user record: the profile a sign-in gives, collected for one sign-up.

#include <optional>
#include <utility>

#include "platform/json/Value.h"

namespace pellora {

/// Five properties, each absent or the value the profile held under its key, stored as it came:
/// nothing checks it, and the sign-up sends its text form.
class objectsClass {
 public:
  [[nodiscard]] const std::optional<json::Value>& UseremailStr() const { return UseremailStr_; }
  void setUseremailStr(std::optional<json::Value> value) { UseremailStr_ = std::move(value); }
  [[nodiscard]] const std::optional<json::Value>& UsergenderStr() const { return UsergenderStr_; }
  void setUsergenderStr(std::optional<json::Value> value) { UsergenderStr_ = std::move(value); }
  /// The URL of the user's profile picture, as text.
  [[nodiscard]] const std::optional<json::Value>& UserimgStr() const { return UserimgStr_; }
  void setUserimgStr(std::optional<json::Value> value) { UserimgStr_ = std::move(value); }
  [[nodiscard]] const std::optional<json::Value>& UsernameStr() const { return UsernameStr_; }
  void setUsernameStr(std::optional<json::Value> value) { UsernameStr_ = std::move(value); }
  /// The user's identifier at the social network.
  [[nodiscard]] const std::optional<json::Value>& UseridStr() const { return UseridStr_; }
  void setUseridStr(std::optional<json::Value> value) { UseridStr_ = std::move(value); }

 private:
  std::optional<json::Value> UseremailStr_;
  std::optional<json::Value> UsergenderStr_;
  std::optional<json::Value> UserimgStr_;
  std::optional<json::Value> UsernameStr_;
  std::optional<json::Value> UseridStr_;
};

}  // namespace pellora
