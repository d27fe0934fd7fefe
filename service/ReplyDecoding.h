#pragma once
// Reading a service reply: the body's bytes as UTF-8 text, the request's log line, then the
// application's JSON reader.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace pellora::service {

/// Which request a reply answers; it chooses the log line of the reply's text.
enum class ServiceRequestKind { DeviceCheck, OfferPage, Signup };

/// The body as text: nothing when the bytes are not valid UTF-8 (RFC 3629: no overlong form, no
/// surrogate, nothing above U+10FFFF, no cut sequence); a missing body reads as the empty text.
[[nodiscard]] std::optional<std::string_view> replyText(std::optional<std::string_view> body);

/// The line logged with a reply's text: "encodeData " and the text for the device check, the
/// bare text for the others; "(null)" stands for no text.
[[nodiscard]] std::string replyTextLogLine(ServiceRequestKind kind,
                                           std::optional<std::string_view> text);

/// Decodes a reply body (nothing when the request failed): logs the text's line, then reads the
/// text with the JSON reader, which logs a line of its own when it refuses it. Gives the one
/// object or array of the reply, or nothing for a body that is not UTF-8 or not such JSON.
[[nodiscard]] std::optional<json::Value> decodeReply(ServiceRequestKind kind,
                                                     std::optional<std::string_view> body);

}  // namespace pellora::service
