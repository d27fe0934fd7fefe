#pragma once

#include <string_view>

namespace pellora::platform {

/// The standard reason phrase of an HTTP status code ("Not Found" for 404), for the status
/// lines that our own small servers write; "Unknown" for a code without one here.
[[nodiscard]] std::string_view httpReasonPhrase(int statusCode);

}  // namespace pellora::platform
