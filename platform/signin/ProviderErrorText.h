#pragma once
// What of a provider's error reply may go into an error's description: its error names, never
// its free text, which may quote the code or the token that it refuses.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace pellora::platform {

/// text when it is a short word of letters, digits and "_.-" ("access_denied"), else
/// "unknown error".
[[nodiscard]] std::string providerErrorWord(std::string_view text);

/// ", NAME" for a reply in either provider's error form: {"error":"invalid_grant"} gives
/// ", invalid_grant", {"error":{"type":"OAuthException","code":190}} ", OAuthException 190";
/// empty for anything else.
[[nodiscard]] std::string providerErrorSuffix(const std::optional<json::Value>& reply);

}  // namespace pellora::platform
