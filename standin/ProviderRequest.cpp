/*
 * Finds a request's access token, looking in the query first and in the authorization value only
 * when the query has none.
 */
#include "standin/ProviderRequest.h"

#include <array>

#include "standin/AsciiCase.h"
#include "standin/FormFields.h"

namespace pellora::standin {

std::string ProviderRequest::accessToken() const {
  if (auto token = FormFields::parse(query).value("access_token")) {
    return *token;
  }
  const std::string_view header = authorization;
  for (const std::string_view scheme : std::array<std::string_view, 2>{"Bearer ", "OAuth "}) {
    // The size must exceed the scheme's, blank included, so "Bearer " with nothing after it gives
    // no token.
    if (header.size() > scheme.size() && startsWithIgnoringAsciiCase(header, scheme)) {
      return std::string(header.substr(scheme.size()));
    }
  }
  return {};
}

}  // namespace pellora::standin
