/*
 * Decodes a form body, checks its fields, asks the store and shapes the answer as JSON. The device
 * check and the offer page only look things up. Sign-up finishes its own checks before it calls
 * the store, so a 400 leaves the store untouched. Failures of all three endpoints share one shape,
 * and so do the user details that the device check and sign-up return.
 */
#include "standin/ServiceReplies.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/json/UTF8.h"
#include "standin/FormFields.h"

namespace pellora::standin {
namespace {

using json = nlohmann::ordered_json;

json toJson(const TextOrNumber& value) {
  // The alternative held decides the JSON type, so a number stays bare and a text gets quotes.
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
  // Up to 18 digits fit 64 bits without overflow; a longer text is refused even when it is all
  // zeros.
  if (!text || text->empty() || text->size() > 18) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, error] = std::from_chars(text->data(), end, value);
  // "12x" parses as 12 without an error but leaves ptr before the "x", so both tests are needed.
  if (error != std::errc{} || ptr != end) {
    return std::nullopt;
  }
  return value;
}

bool isDeviceIdentifier(std::string_view text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

/// The text with every byte that starts no well-formed UTF-8 sequence replaced by U+FFFD, so
/// that what the store keeps is what its archive and its replies show.
std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // For the bytes 'a', 0xFF, 'b' the first round copies "a", adds the mark and drops 0xFF; the
    // second finds nothing bad and copies "b".
    const std::size_t bad = ::pellora::json::firstInvalidUTF8(text);
    // Comes before the npos test because substr(0, npos) is the whole rest, which still has to be
    // copied.
    out.append(text.substr(0, bad));
    if (bad == std::string_view::npos) {
      break;
    }
    out.append("\xEF\xBF\xBD");
    text.remove_prefix(bad + 1);
  }
  return out;
}

}  // namespace

// Only a reference to the store is kept, so the store must outlive this object.
ServiceReplies::ServiceReplies(StandinStore& store, std::string publicBaseUrl)
    : store_(store), publicBaseUrl_(std::move(publicBaseUrl)) {}

Reply ServiceReplies::deviceCheck(std::string_view body) const {
  const FormFields form = FormFields::parse(body);
  const std::string deviceId = form.valueOrEmpty("user_device_id");
  // An empty id is not looked up, so a missing field gets the same reply as an unknown device.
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
  // Start is checked before limit, so when both are bad the reply names start. A missing field
  // counts as bad; there are no defaults.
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
    // Icon addresses are put together for each reply, so a changed base URL shows from the next
    // page on.
    offers.push_back(json{{"app_id", offer.id},
                          {"app_name", offer.name},
                          {"app_image", publicBaseUrl_ + iconPath(offer.number)},
                          {"app_credit_info", toJson(offer.credits)},
                          {"app_download_status", toJson(offer.downloadStatus)}});
  }
  return Reply::json(200, json{{"status", texts::kSuccess}, {"app_details", std::move(offers)}});
}

Reply ServiceReplies::signUp(std::string_view body) {
  // Has to look at the raw body: once decoded, the "%" of a proper "%25" could not be told from a
  // broken escape.
  if (!FormFields::escapesAreWellFormed(body)) {
    return Reply::json(400, failure("Malformed body: a '%' is not followed by two hex digits"));
  }
  const FormFields form = FormFields::parse(body);
  // Fields that sign-up does not use are measured too. The limit applies before the UTF-8 repair,
  // which can turn one bad byte into three.
  for (const auto& [name, value] : form.fields()) {
    if (value.size() > kMaximumSignUpFieldBytes) {
      return Reply::json(400, failure("Too long: " + validUtf8(name)));
    }
  }
  SignUpRequest request;
  request.name = validUtf8(form.valueOrEmpty("user_name"));
  request.email = validUtf8(form.valueOrEmpty("user_email"));
  // The device id and the provider go in unrepaired, because the checks below pass only plain
  // ASCII values for them.
  request.deviceId = form.valueOrEmpty("user_device_id");
  request.socialProvider = form.valueOrEmpty("social_provider");
  request.socialProviderId = validUtf8(form.valueOrEmpty("social_provider_id"));
  request.profilePicture = validUtf8(form.valueOrEmpty("user_profile_pic"));
  // Comes before the format check, which would otherwise report a missing id as an invalid one.
  if (request.deviceId.empty()) {
    return Reply::json(400, failure("Missing user_device_id"));
  }
  if (!isDeviceIdentifier(request.deviceId)) {
    return Reply::json(
        400, failure("Invalid user_device_id: 40 lowercase hexadecimal characters are expected"));
  }
  if (request.socialProvider != "Facebook" && request.socialProvider != "Googleplus") {
    return Reply::json(400, failure("Invalid social_provider: Facebook or Googleplus is expected"));
  }
  if (request.socialProviderId.empty()) {
    return Reply::json(400, failure("Missing social_provider_id"));
  }
  // The request is moved away here, so whatever needs its fields must come earlier.
  const SignUpResult result = store_.signUp(std::move(request));
  // Without a default case, a compiler can warn when a new outcome has no reply.
  switch (result.outcome) {
    case SignUpResult::Outcome::EmailExists:
      return Reply::json(200, failure(texts::kUserAlreadyExists));
    case SignUpResult::Outcome::DeviceExists:
      return Reply::json(200, failure(texts::kDeviceAlreadyExists));
    case SignUpResult::Outcome::NotStored:
      return Reply::json(500, failure(texts::kSignupNotStored));
    // Signing up again gets the same success reply as the first time, so a client may repeat the
    // request. Both outcomes rely on the store having set result.user, which is dereferenced below
    // without a test.
    case SignUpResult::Outcome::Created:
    case SignUpResult::Outcome::SignedUpBefore:
      break;
  }
  return Reply::json(200, json{{"status", texts::kSuccess},
                               {"response", texts::kSignupSuccessful},
                               {"user_details", userDetails(*result.user)}});
}

std::string ServiceReplies::iconPath(int number) {
  // Starts with a slash, so a base URL that ends in one would give "//icons/3.png" for offer 3.
  return "/icons/" + std::to_string(number) + ".png";
}

}  // namespace pellora::standin
