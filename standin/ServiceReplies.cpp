#include "standin/ServiceReplies.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "standin/FormFields.h"

namespace pellora::standin {
namespace {

using json = nlohmann::ordered_json;

json toJson(const TextOrNumber& value) {
  return std::visit([](const auto& v) { return json(v); }, value);
}

json failure(std::string_view response) {
  return json{{"status", texts::kFailure}, {"response", response}};
}

json userDetails(const User& user) {
  return json{{"user_id", user.id},
              {"user_device_id", user.deviceId},
              {"user_name", user.name},
              {"user_email", user.email}};
}

/// A count of the form's decimal digits only (no sign, no blanks), or nothing.
std::optional<std::uint64_t> parseCount(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 18) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc{} || ptr != end) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

ServiceReplies::ServiceReplies(StandinStore& store, std::string publicBaseUrl)
    : store_(store), publicBaseUrl_(std::move(publicBaseUrl)) {}

Reply ServiceReplies::deviceCheck(std::string_view body) const {
  const FormFields form = FormFields::parse(body);
  const std::string deviceId = form.valueOrEmpty("user_device_id");
  const User* user = deviceId.empty() ? nullptr : store_.userByDevice(deviceId);
  if (user == nullptr) {
    return Reply::json(200, failure(texts::kDeviceNotFound));
  }
  return Reply::json(200, json{{"status", texts::kSuccess},
                               {"response", texts::kUserFound},
                               {"user_details", userDetails(*user)}});
}

Reply ServiceReplies::offerPage(std::string_view body) const {
  const FormFields form = FormFields::parse(body);
  const auto start = parseCount(form.value("start"));
  if (!start) {
    return Reply::json(400, failure("Invalid start: a non-negative whole number is expected"));
  }
  const auto limit = parseCount(form.value("limit"));
  if (!limit) {
    return Reply::json(400, failure("Invalid limit: a non-negative whole number is expected"));
  }
  json offers = json::array();
  for (const Offer& offer : store_.offerPage(*start, *limit)) {
    offers.push_back(json{{"app_id", offer.id},
                          {"app_name", offer.name},
                          {"app_image", publicBaseUrl_ + iconPath(offer.number)},
                          {"app_credit_info", toJson(offer.credits)},
                          {"app_download_status", toJson(offer.downloadStatus)}});
  }
  return Reply::json(200, json{{"status", texts::kSuccess}, {"app_details", std::move(offers)}});
}

Reply ServiceReplies::signUp(std::string_view body) {
  const FormFields form = FormFields::parse(body);
  SignUpRequest request;
  request.name = form.valueOrEmpty("user_name");
  request.email = form.valueOrEmpty("user_email");
  request.deviceId = form.valueOrEmpty("user_device_id");
  request.socialProvider = form.valueOrEmpty("social_provider");
  request.socialProviderId = form.valueOrEmpty("social_provider_id");
  request.profilePicture = form.valueOrEmpty("user_profile_pic");
  if (request.deviceId.empty()) {
    return Reply::json(400, failure("Missing user_device_id"));
  }
  const SignUpResult result = store_.signUp(std::move(request));
  switch (result.outcome) {
    case SignUpResult::Outcome::EmailExists:
      return Reply::json(200, failure(texts::kUserAlreadyExists));
    case SignUpResult::Outcome::DeviceExists:
      return Reply::json(200, failure(texts::kDeviceAlreadyExists));
    case SignUpResult::Outcome::Created:
      break;
  }
  return Reply::json(200, json{{"status", texts::kSuccess},
                               {"response", texts::kSignupSuccessful},
                               {"user_details", userDetails(*result.user)}});
}

std::string ServiceReplies::iconPath(int number) {
  return "/icons/" + std::to_string(number) + ".png";
}

}  // namespace pellora::standin
