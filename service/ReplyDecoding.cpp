#include "ReplyDecoding.h"

#include <cstddef>

#include "platform/core/Log.h"
#include "platform/json/JSONReader.h"

namespace pellora::service {
namespace {

bool isValidUTF8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t size = bytes.size();
  const auto at = [&bytes](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
  while (i < size) {
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The range of the second byte narrows for the leads whose shortest forms start there:
    // E0 and F0 exclude overlong forms, ED the surrogates, F4 everything above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (size - i < length) return false;
    const unsigned char second = at(i + 1);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((at(i + k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> replyText(std::optional<std::string_view> body) {
  const std::string_view bytes = body.value_or(std::string_view());
  if (!isValidUTF8(bytes)) return std::nullopt;
  return bytes;
}

std::string replyTextLogLine(ServiceRequestKind kind, std::optional<std::string_view> text) {
  std::string line = kind == ServiceRequestKind::DeviceCheck ? "encodeData " : "";
  if (text) {
    line += *text;
  } else {
    line += "(null)";
  }
  return line;
}

std::optional<json::Value> decodeReply(ServiceRequestKind kind,
                                       std::optional<std::string_view> body) {
  const std::optional<std::string_view> text = replyText(body);
  platform::logLine(replyTextLogLine(kind, text));
  if (!text) return std::nullopt;
  return json::read(*text);
}

}  // namespace pellora::service
