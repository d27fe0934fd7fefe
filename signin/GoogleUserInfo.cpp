/*
 * Joins base, path and token into one string and then escapes that string in a single pass over
 * its bytes.
 */
#include "GoogleUserInfo.h"

namespace pellora::signin {

namespace {

bool staysAsItIs(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kKept = "-_.!~*'();/?:@&=+$,#";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string googleUserInfoURL(std::string_view base, std::string_view accessToken) {
  std::string text(base);
  text += "/oauth2/v1/userinfo?access_token=";
  text += accessToken;
  return addingPercentEscapes(text);
}

std::string addingPercentEscapes(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char raw : text) {
    // A plain char may be signed, so a byte beyond ASCII could turn negative and index outside
    // kHex.
    const auto c = static_cast<unsigned char>(raw);
    if (staysAsItIs(c)) {
      escaped += raw;
    } else {
      escaped += '%';
      // High four bits first: a blank, 0x20, becomes "%20".
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0x0F];
    }
  }
  return escaped;
}

}  // namespace pellora::signin
