#include "FormEncoding.h"

namespace pellora::service {
namespace {

bool isKept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string formURLEncode(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char character : text) {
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

std::string formBody(std::span<const FormField> fields) {
  std::string body;
  bool first = true;
  for (const FormField& field : fields) {
    if (!first) body += '&';
    first = false;
    body += formURLEncode(field.name);
    body += '=';
    if (field.value) body += formURLEncode(*field.value);
  }
  return body;
}

}  // namespace pellora::service
