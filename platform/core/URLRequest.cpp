/*
 * Keeps header fields in the order they were first added, and finds them by a linear search that
 * ignores ASCII case, so adding and reading agree on the entry a name means.
 */
#include "URLRequest.h"

#include <algorithm>

namespace pellora::platform {

namespace {

// HTTP field names compare without regard to ASCII case.
bool sameFieldName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

void URLRequest::addValueForHTTPHeaderField(std::string_view value, std::string_view field) {
  for (auto& [name, existing] : headerFields) {
    if (sameFieldName(name, field)) {
      // The entry keeps its place and first spelling: "a" then "b" gives "a, b", and an empty
      // existing value still gets the comma.
      existing += ", ";
      existing += value;
      return;
    }
  }
  headerFields.emplace_back(std::string(field), std::string(value));
}

std::string URLRequest::valueForHTTPHeaderField(std::string_view field) const {
  for (const auto& [name, value] : headerFields) {
    if (sameFieldName(name, field)) return value;
  }
  return {};
}

}  // namespace pellora::platform
