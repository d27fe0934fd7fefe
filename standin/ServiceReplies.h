#pragma once
// The replies of the service's three endpoints, from the form body of each request.

#include <string>
#include <string_view>

#include "standin/Reply.h"
#include "standin/StandinStore.h"

namespace pellora::standin {

/// Texts of the replies. Clients compare some of them exactly: do not reword.
namespace texts {
inline constexpr std::string_view kSuccess = "Success";
inline constexpr std::string_view kFailure = "Failure";
inline constexpr std::string_view kUserFound = "User Found";
inline constexpr std::string_view kDeviceNotFound = "Device Not Found";
inline constexpr std::string_view kSignupSuccessful = "Signup Successful";
inline constexpr std::string_view kUserAlreadyExists = "User Already Exists";
inline constexpr std::string_view kDeviceAlreadyExists = "Device Already Exists";
inline constexpr std::string_view kSignupNotStored = "Signup Not Stored";
}  // namespace texts

/// The longest value a sign-up field may have, in bytes.
inline constexpr std::size_t kMaximumSignUpFieldBytes = 2048;

/// Builds each endpoint's JSON reply over the store. Outcomes of the service (device not
/// found, already registered) are 200 replies with "status" "Failure"; a request that lacks a
/// field or holds a malformed one gets 400 with "status" "Failure" and a "response" naming it;
/// a sign-up that the store could not keep gets 500.
class ServiceReplies {
 public:
  /// `publicBaseUrl` ("http://127.0.0.1:8080") prefixes the icon addresses of the offers.
  ServiceReplies(StandinStore& store, std::string publicBaseUrl);

  void setPublicBaseUrl(std::string publicBaseUrl) { publicBaseUrl_ = std::move(publicBaseUrl); }

  /// "/index.php/Api/UserInfo/": user_device_id (device_type is not looked at).
  [[nodiscard]] Reply deviceCheck(std::string_view body) const;
  /// "/index.php/Api/Dashboard": start and limit (non-negative decimal integers); user_id and
  /// device_type are not looked at.
  [[nodiscard]] Reply offerPage(std::string_view body) const;
  /// "/index.php/Api/Signup": the user and their device. The body must hold no broken percent
  /// escape; user_device_id must be 40 lowercase hexadecimal characters, social_provider
  /// "Facebook" or "Googleplus", social_provider_id not empty, and no value longer than
  /// kMaximumSignUpFieldBytes. Bytes that are not UTF-8 are kept as U+FFFD.
  Reply signUp(std::string_view body);

  /// "/icons/<number>.png".
  [[nodiscard]] static std::string iconPath(int number);

 private:
  StandinStore& store_;
  std::string publicBaseUrl_;
};

}  // namespace pellora::standin
