#pragma once
// A blocking HTTP GET to a server on 127.0.0.1, for reading a stand-in's counters.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellora::bench {

/// The body of a 200 reply to GET path on 127.0.0.1:port; nothing on any failure or when the
/// whole exchange takes longer than timeout.
[[nodiscard]] std::optional<std::string> loopbackGet(std::uint16_t port, std::string_view path,
                                                     std::chrono::milliseconds timeout);

}  // namespace pellora::bench
