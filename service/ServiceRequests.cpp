/*
 * Builds the service's POST requests in two layers. Each request function lays out its form fields
 * in a fixed order in a local array and hands them, with its endpoint path, to makeServiceRequest,
 * which fills in address, method, header and body. Values of JSON type pass through fieldText
 * first, so a missing one goes out as an empty field instead of dropping out of the form. Nothing
 * here sends a request or keeps state.
 */
#include "ServiceRequests.h"

#include <string>

namespace pellora::service {

platform::URLRequest makeServiceRequest(const Settings& settings, std::string_view path,
                                        std::span<const FormField> fields) {
  platform::URLRequest request;
  request.url = settings.serviceBaseURL;
  request.url += path;
  request.method = "POST";
  request.addValueForHTTPHeaderField(kFormContentType, "Content-Type");
  request.body = formBody(fields);
  return request;
}

std::string fieldText(const std::optional<json::Value>& value) {
  // The absent case has to leave first, because the next line dereferences the optional.
  if (!value) return {};
  return json::textForm(*value).value_or(std::string());
}

platform::URLRequest makeDeviceCheckRequest(const Settings& settings,
                                            std::string_view deviceIdentifier) {
  const FormField fields[] = {
      {"user_device_id", std::string(deviceIdentifier)},
      {"device_type", std::string(kDeviceType)},
  };
  return makeServiceRequest(settings, kDeviceCheckPath, fields);
}

platform::URLRequest makeOfferPageRequest(const Settings& settings, std::int32_t start,
                                          const std::optional<json::Value>& userID) {
  const FormField fields[] = {
      {"start", std::to_string(start)},
      {"limit", std::to_string(kOfferPageLimit)},
      {"user_id", fieldText(userID)},
      {"device_type", std::string(kDeviceType)},
  };
  return makeServiceRequest(settings, kOfferPagePath, fields);
}

platform::URLRequest makeSignupRequest(const Settings& settings, const SignupValues& values) {
  const FormField fields[] = {
      {"user_name", fieldText(values.userName)},
      {"user_email", fieldText(values.userEmail)},
      {"user_password", std::string()},
      {"user_phone", std::string()},
      {"user_device_id", values.deviceIdentifier},
      {"type", "Social"},
      {"social_provider", values.socialProvider},
      {"social_provider_id", fieldText(values.socialProviderID)},
      {"user_profile_pic", fieldText(values.userProfilePic)},
      {"device_type", std::string(kDeviceType)},
  };
  return makeServiceRequest(settings, kSignupPath, fields);
}

}  // namespace pellora::service
