#include "URL.h"

#include <algorithm>

namespace pellora::platform {

namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Printable ASCII that may not stand unescaped anywhere in a URL.
bool isExcluded(char c) {
  static constexpr std::string_view kExcluded = "<>\"{}|\\^`";
  return kExcluded.find(c) != std::string_view::npos;
}

bool mayStandAsURL(std::string_view text) {
  if (text.empty()) return false;
  if (std::count(text.begin(), text.end(), '#') > 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // Blanks, control bytes, DEL and every byte outside ASCII.
    if (byte <= 0x20 || byte >= 0x7F || isExcluded(c)) return false;
    if (c == '%' &&
        (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))) {
      return false;
    }
  }
  return true;
}

// The length of the scheme before its ':' (RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )),
// or 0 when the text is a relative reference.
std::size_t schemeLength(std::string_view text) {
  if (text.empty() || !isAlpha(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

}  // namespace

std::optional<URL> URL::withString(std::string_view text) {
  if (!mayStandAsURL(text)) return std::nullopt;
  return URL(std::string(text));
}

std::string URL::scheme() const {
  std::string scheme = text_.substr(0, schemeLength(text_));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

bool URL::isHTTP() const {
  const std::string name = scheme();
  if (name != "http" && name != "https") return false;
  const std::string_view rest = std::string_view(text_).substr(name.size() + 1);
  if (rest.substr(0, 2) != "//") return false;
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  // The host lies between any user information and any port.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    authority = authority.substr(0, colon);
  }
  return !authority.empty();
}

std::string percentEncodePathSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace pellora::platform
