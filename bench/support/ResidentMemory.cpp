/*
 * Scans the status text line by line for the resident-set entry; a missing file, entry or figure
 * gives nullopt, never 0.
 */
#include "ResidentMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace pellora::bench {

std::optional<std::int64_t> residentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    std::int64_t kibibytes = 0;
    std::string unit;
    // "VmRSS: 2048 kB" gives 2097152; another unit counts as unreadable.
    if (fields >> kibibytes >> unit && unit == "kB") return kibibytes * 1024;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pellora::bench
