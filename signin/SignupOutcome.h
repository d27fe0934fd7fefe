#pragma once
// What a sign-up reply leads to.

#include <optional>
#include <string_view>

#include "platform/json/Value.h"

namespace pellora::signin {

/// Every outcome alert has this title and this one button.
inline constexpr std::string_view kSignupAlertTitle = "Pellora";
inline constexpr std::string_view kSignupAlertButton = "Ok";

struct SignupOutcome {
  enum class Kind { AlreadyRegistered, Success, DeviceExists, SomethingWrong };
  Kind kind = Kind::SomethingWrong;
  /// For a success: the text form of "user_details"/"user_id", or nothing when there is none
  /// (no such object or key, null, or a value without a text form).
  std::optional<json::Value> userID;
};

/// The first that holds: "response" is "User Already Exists"; "status" is "Success"; "response"
/// is "Device Already Exists"; anything else. Exact, case-sensitive comparisons of strings only;
/// a reply that is nothing or not an object holds none of the keys.
[[nodiscard]] SignupOutcome decideSignupOutcome(const std::optional<json::Value>& reply);

/// The alert's message of an outcome that is not a success.
[[nodiscard]] std::string_view signupAlertMessage(SignupOutcome::Kind kind);

}  // namespace pellora::signin
