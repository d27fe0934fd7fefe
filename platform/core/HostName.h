#pragma once

#include <string_view>

namespace pellora::platform {

/// A DNS host name: labels of ASCII letters, digits, '-' and '_' (1 to 63 each, neither
/// beginning nor ending with '-') joined by dots, 253 characters at most, with an optional final
/// dot. Dotted IPv4 addresses pass too; IPv6 literals do not.
[[nodiscard]] bool isHostName(std::string_view text);

}  // namespace pellora::platform
