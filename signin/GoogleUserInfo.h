#pragma once
// The address of the Google user info that a sign-in's access token reads.

#include <string>
#include <string_view>

namespace pellora::signin {

/// base + "/oauth2/v1/userinfo?access_token=" + token, then escaped as a whole by
/// addingPercentEscapes.
[[nodiscard]] std::string googleUserInfoURL(std::string_view base, std::string_view accessToken);

/// Escapes every character that may not stand in a URL as the percent escapes of its UTF-8
/// bytes, and keeps the URL's delimiters: letters, digits, "-_.!~*'()" and ";/?:@&=+$,#" stay,
/// everything else (blanks, controls, '%', '"', '<', '>', '[', ']', '\\', '^', '`', '{', '|',
/// '}' and every byte beyond ASCII) becomes "%XX".
[[nodiscard]] std::string addingPercentEscapes(std::string_view text);

}  // namespace pellora::signin
