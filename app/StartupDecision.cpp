/*
 * Walks down the device-check reply and returns early with what is known so far, so a missing or
 * mistyped identifier gives an unrecognised device rather than an error.
 */
#include "app/StartupDecision.h"

namespace pellora::app {

StartupDecision decideStartup(std::string_view deviceIdentifier,
                              const std::optional<json::Value>& reply) {
  StartupDecision decision;
  if (!reply) return decision;

  const json::Value* userDetails = reply->find("user_details");
  if (userDetails == nullptr || !userDetails->isObject()) return decision;

  const json::Value* serviceIdentifier = userDetails->find("user_device_id");
  if (serviceIdentifier == nullptr || !serviceIdentifier->isString()) return decision;
  decision.serviceIdentifier = *serviceIdentifier->asString();

  // No trimming or case folding: any difference means another device.
  decision.recognised = *decision.serviceIdentifier == deviceIdentifier;
  // With "ab12" on the device and "AB12" in the reply, serviceIdentifier stays "AB12" and userID
  // stays empty.
  if (!decision.recognised) return decision;

  if (const json::Value* userID = userDetails->find("user_id")) decision.userID = *userID;
  return decision;
}

}  // namespace pellora::app
