/*
 * Looks up three keys of the reply, tests them in a fixed order and returns the first outcome that
 * fits; its kind then selects the alert's text.
 */
#include "SignupOutcome.h"

namespace pellora::signin {

namespace {

bool holdsText(const json::Value* value, std::string_view text) {
  // An absent key and a value that is not a string both end as a null here and match nothing.
  const std::string* string = value != nullptr ? value->asString() : nullptr;
  return string != nullptr && *string == text;
}

}  // namespace

SignupOutcome decideSignupOutcome(const std::optional<json::Value>& reply) {
  const json::Value* status = reply ? reply->find("status") : nullptr;
  const json::Value* response = reply ? reply->find("response") : nullptr;
  const json::Value* details = reply ? reply->find("user_details") : nullptr;

  // Tested ahead of the status: a reply with this response and the status "Success" is still
  // AlreadyRegistered.
  if (holdsText(response, "User Already Exists")) {
    return {SignupOutcome::Kind::AlreadyRegistered, std::nullopt};
  }
  if (holdsText(status, "Success")) {
    SignupOutcome success{SignupOutcome::Kind::Success, std::nullopt};
    if (const json::Value* userID = details != nullptr ? details->find("user_id") : nullptr) {
      // Stored as a string value whatever type the reply used; without a text form the outcome
      // stays a success.
      if (auto text = json::textForm(*userID)) success.userID = json::Value(std::move(*text));
    }
    return success;
  }
  if (holdsText(response, "Device Already Exists")) {
    return {SignupOutcome::Kind::DeviceExists, std::nullopt};
  }
  return {SignupOutcome::Kind::SomethingWrong, std::nullopt};
}

std::string_view signupAlertMessage(SignupOutcome::Kind kind) {
  // With no default, compilers that check enum switches can point out a newly added kind.
  switch (kind) {
    case SignupOutcome::Kind::AlreadyRegistered:
      return "Your email id is already registered with Pellora.";
    case SignupOutcome::Kind::DeviceExists:
      return "Sorry, Device Already Exists.";
    case SignupOutcome::Kind::Success:
    case SignupOutcome::Kind::SomethingWrong:
      break;
  }
  return "Sorry, something went wrong. Please try using Google+ to log in.";
}

}  // namespace pellora::signin
