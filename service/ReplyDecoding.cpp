/*
 * Takes a reply body through a UTF-8 check, a log line and the JSON reader, in that order.
 */
#include "ReplyDecoding.h"

#include "platform/core/Log.h"
#include "platform/json/JSONReader.h"
#include "platform/json/UTF8.h"

namespace pellora::service {

std::optional<std::string_view> replyText(std::optional<std::string_view> body) {
  const std::string_view bytes = body.value_or(std::string_view());
  // The result views the caller's bytes, which must outlive it.
  if (!json::isValidUTF8(bytes)) return std::nullopt;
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
  // Logged before the check below, so a refused body still leaves its "(null)" line, while a
  // missing one logs as empty text.
  platform::logLine(replyTextLogLine(kind, text));
  if (!text) return std::nullopt;
  return json::read(*text);
}

}  // namespace pellora::service
