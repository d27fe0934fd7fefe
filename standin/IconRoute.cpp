/*
 * Reads the parts of an icon request strictly: text that breaks the expected form gives nothing
 * instead of a best guess. The digit checks run before std::from_chars, which is why its result is
 * not examined.
 */
#include "standin/IconRoute.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pellora::standin {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view withoutWeakPrefix(std::string_view tag) {
  if (tag.starts_with("W/")) {
    tag.remove_prefix(2);
  }
  return tag;
}

}  // namespace

std::optional<int> iconNumberFromFileName(std::string_view fileName) {
  constexpr std::string_view kSuffix = ".png";
  if (!fileName.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits = fileName.substr(0, fileName.size() - kSuffix.size());
  // Nine digits at most reach 999999999, which fits a 32-bit int. "0.png" and "007.png" are
  // refused, so each number has one file name.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

std::optional<int> parseDelayMs(std::string_view text) {
  // all_of holds for empty text, so emptiness needs its own test.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (text.size() > 18) {  // beyond what a 64-bit count holds for certain: far above the cap
    return kMaximumDelayMs;
  }
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  // Capped while still 64 bits wide, so the cast cannot overflow: "70000" gives 5000.
  return static_cast<int>(std::min<std::uint64_t>(value, kMaximumDelayMs));
}

bool ifNoneMatchHolds(std::string_view header, std::string_view etag) {
  const std::string_view wanted = withoutWeakPrefix(trimmed(etag));
  // An empty tag matches nothing, not even "*".
  if (wanted.empty()) {
    return false;
  }
  while (true) {
    const std::size_t comma = header.find(',');
    // For the tag "b" in quotes, a header listing "a" and then W/"b" fails in the first round and
    // matches in the second. Empty items, as between two commas, are passed over.
    const std::string_view candidate = trimmed(header.substr(0, comma));
    if (candidate == "*" || (!candidate.empty() && withoutWeakPrefix(candidate) == wanted)) {
      return true;
    }
    if (comma == std::string_view::npos) {
      return false;
    }
    header.remove_prefix(comma + 1);
  }
}

}  // namespace pellora::standin
