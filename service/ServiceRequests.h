#pragma once
// The three requests to the service: the device check, the offer page and the sign-up, each a
// form-encoded POST to an endpoint under the service base address.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/URLRequest.h"
#include "platform/json/Value.h"
#include "service/FormEncoding.h"
#include "service/Settings.h"

namespace pellora::service {

/// Sent as "device_type" by every request.
inline constexpr std::string_view kDeviceType = "iOS";
inline constexpr std::string_view kFormContentType =
    "application/x-www-form-urlencoded; charset=utf-8";
/// The device check's path ends in a slash; the service answers only there.
inline constexpr std::string_view kDeviceCheckPath = "/index.php/Api/UserInfo/";
inline constexpr std::string_view kOfferPagePath = "/index.php/Api/Dashboard";
inline constexpr std::string_view kSignupPath = "/index.php/Api/Signup";
/// Offers asked for per page.
inline constexpr std::int32_t kOfferPageLimit = 5;

/// A POST of the fields, in order, to the service base address followed by path, with the one
/// header value "Content-Type: application/x-www-form-urlencoded; charset=utf-8". Nothing else
/// is set, so the URL-loading system's defaults apply.
[[nodiscard]] platform::URLRequest makeServiceRequest(const Settings& settings,
                                                      std::string_view path,
                                                      std::span<const FormField> fields);

/// The text sent for a reply value: a string unchanged, a number in decimal, and the empty
/// text for anything without a text form (absent, null, an array or an object).
[[nodiscard]] std::string fieldText(const std::optional<json::Value>& value);

/// "user_device_id", "device_type".
[[nodiscard]] platform::URLRequest makeDeviceCheckRequest(const Settings& settings,
                                                          std::string_view deviceIdentifier);

/// "start", "limit" (5), "user_id" (the user id's text form), "device_type".
[[nodiscard]] platform::URLRequest makeOfferPageRequest(const Settings& settings,
                                                        std::int32_t start,
                                                        const std::optional<json::Value>& userID);

/// The values of a sign-up that come from the user record and the sign-in screen. Absent
/// values, and values without a text form, are sent as the empty text.
struct SignupValues {
  std::optional<json::Value> userName;
  std::optional<json::Value> userEmail;
  std::string deviceIdentifier;
  /// The network name: "Facebook" or "Googleplus".
  std::string socialProvider;
  std::optional<json::Value> socialProviderID;
  std::optional<json::Value> userProfilePic;
};

/// "user_name", "user_email", "user_password" (empty), "user_phone" (empty), "user_device_id",
/// "type" ("Social"), "social_provider", "social_provider_id", "user_profile_pic",
/// "device_type".
[[nodiscard]] platform::URLRequest makeSignupRequest(const Settings& settings,
                                                     const SignupValues& values);

}  // namespace pellora::service
