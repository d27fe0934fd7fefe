#pragma once
// The one log function: "2026-12-18 17:41:23.456 Pellora[pid:tid] text" on standard error.

#include <cstddef>
#include <string>
#include <string_view>

namespace pellora::platform {

/// The most bytes of text that one log line carries; a longer text is cut there and the line
/// says how long the text was.
inline constexpr std::size_t kMaximumLogTextSize = 65536;

/// Writes one log line, whole, even when several threads log at once. The text goes through
/// logSafeText first, so that every call is one line whatever the text holds.
void logLine(std::string_view text);

/// The line that logLine writes for text at this moment (used by logLine and its tests).
[[nodiscard]] std::string formatLogLine(std::string_view text);

/// text as a log line carries it: URLs without their user information (withoutURLUserInfo), then
/// every byte that could end the line or act on a terminal written as an escape: LF as "\n", CR
/// as "\r", every other C0 control, DEL and every byte that is not part of well-formed UTF-8 as
/// "\xHH", and the C1 controls (U+0080 to U+009F) as "\u00HH". Tabs and every other character
/// stay as they are. At most kMaximumLogTextSize bytes, then " [... cut: N bytes in all]".
[[nodiscard]] std::string logSafeText(std::string_view text);

/// text with the user information (user name and password) of every URL in it left out:
/// "http://user:secret@host/x" becomes "http://host/x". A URL is a scheme followed by "://".
[[nodiscard]] std::string withoutURLUserInfo(std::string_view text);

}  // namespace pellora::platform
