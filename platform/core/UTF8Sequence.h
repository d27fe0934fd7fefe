#pragma once
// The one decoder of UTF-8 sequences, for the log and the JSON reader alike.

#include <cstddef>
#include <string_view>

namespace pellora::platform {

/// The length (1 to 4) of the well-formed UTF-8 sequence that text starts with (RFC 3629: no
/// overlong form, no surrogate, nothing above U+10FFFF, not cut short), or 0 when it starts with
/// none, or is empty.
[[nodiscard]] std::size_t utf8SequenceLength(std::string_view text);

}  // namespace pellora::platform
