/*
 * Turns names and values into form-encoded text and back. Encoding goes byte by byte and accepts
 * any input. Decoding splits at the separators first and undoes the escapes afterwards, so an
 * escaped & or = stays part of its name or value; one broken escape makes the whole result empty.
 */
#include "FormURLEncoding.h"

namespace pellora::platform {
namespace {

bool isKept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> decodePiece(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // An escape cut off by the end of the text counts as broken: %4 leaves low at -1, while %41
      // gives 4 * 16 + 1 = 65, the letter A.
      const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string formURLEncode(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char character : text) {
    // Made unsigned so that bytes above 127 cannot give a negative index into the digits: 0xE9
    // splits into 14 and 9 and becomes %E9.
    const auto byte = static_cast<unsigned char>(character);
    if (isKept(byte)) {
      out += character;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    }
  }
  return out;
}

std::string formURLEncodePairs(std::span<const FormPair> pairs) {
  std::string text;
  for (const auto& [name, value] : pairs) {
    // Even a pair of empty strings adds an =, so the text is empty only before the first pair.
    if (!text.empty()) text += '&';
    text += formURLEncode(name);
    text += '=';
    text += formURLEncode(value);
  }
  return text;
}

std::optional<std::vector<FormPair>> formURLDecodePairs(std::string_view text) {
  std::vector<FormPair> pairs;
  while (!text.empty()) {
    const std::size_t end = text.find('&');
    const std::string_view piece = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (piece.empty()) continue;
    // Only the first = separates, so a=b=c gives the name a and the value b=c.
    const std::size_t equals = piece.find('=');
    auto name = decodePiece(piece.substr(0, equals));
    auto value = equals == std::string_view::npos ? std::optional<std::string>(std::string())
                                                  : decodePiece(piece.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    pairs.emplace_back(std::move(*name), std::move(*value));
  }
  return pairs;
}

}  // namespace pellora::platform
