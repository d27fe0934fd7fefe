#pragma once
// This process's resident memory, as the kernel reports it.

#include <cstdint>
#include <optional>

namespace pellora::bench {

/// VmRSS of /proc/self/status in bytes; nothing when it cannot be read.
[[nodiscard]] std::optional<std::int64_t> residentBytes();

}  // namespace pellora::bench
