#pragma once
// The plain rules of the icon address: its file name, its delay and its conditional request.

#include <optional>
#include <string_view>

namespace pellora::standin {

/// The longest delay a reply may be held back, in milliseconds.
inline constexpr int kMaximumDelayMs = 5000;

/// The offer number of an icon file name "<number>.png" (decimal digits without sign or
/// leading zero); nothing for any other name.
[[nodiscard]] std::optional<int> iconNumberFromFileName(std::string_view fileName);

/// A delay in milliseconds from its decimal text, capped at kMaximumDelayMs; nothing when the
/// text is not a non-negative whole number.
[[nodiscard]] std::optional<int> parseDelayMs(std::string_view text);

/// Whether an If-None-Match header value names this entity tag: "*", or a comma-separated
/// list of tags one of which equals it by the weak comparison (a "W/" prefix is ignored).
[[nodiscard]] bool ifNoneMatchHolds(std::string_view header, std::string_view etag);

}  // namespace pellora::standin
