#pragma once
// The one log function: "2026-12-18 17:41:23.456 Pellora[pid:tid] text" on standard error.

#include <string>
#include <string_view>

namespace pellora::platform {

/// Writes one log line, whole, even when several threads log at once.
void logLine(std::string_view text);

/// The line that logLine writes for text at this moment (used by logLine and its tests).
[[nodiscard]] std::string formatLogLine(std::string_view text);

}  // namespace pellora::platform
