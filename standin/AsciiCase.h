#pragma once
// Comparisons without regard to ASCII letter case, as HTTP names and e-mail addresses want.

#include <algorithm>
#include <string_view>

namespace pellora::standin {

[[nodiscard]] constexpr char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(x) == asciiLower(y);
         });
}

[[nodiscard]] inline bool startsWithIgnoringAsciiCase(std::string_view text,
                                                      std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace pellora::standin
