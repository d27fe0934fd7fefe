#include "standin/ProviderRequest.h"

#include <array>

#include "standin/FormFields.h"

namespace pellora::standin {

std::string ProviderRequest::accessToken() const {
  if (auto token = FormFields::parse(query).value("access_token")) {
    return *token;
  }
  const std::string_view header = authorization;
  for (const std::string_view scheme : std::array<std::string_view, 2>{"Bearer ", "OAuth "}) {
    if (header.size() > scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), header.begin(), [](char a, char b) {
          const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
          };
          return lower(a) == lower(b);
        })) {
      return std::string(header.substr(scheme.size()));
    }
  }
  return {};
}

}  // namespace pellora::standin
