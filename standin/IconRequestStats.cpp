/*
 * Raises the total and one path's count together in record, so the total equals the sum of the
 * counts in the reply.
 */
#include "standin/IconRequestStats.h"

#include <nlohmann/json.hpp>

namespace pellora::standin {

void IconRequestStats::record(std::string_view path) {
  ++total_;
  const auto it = byPath_.find(path);
  if (it == byPath_.end()) {
    byPath_.emplace(std::string(path), 1);
  } else {
    ++it->second;
  }
}

std::uint64_t IconRequestStats::count(std::string_view path) const {
  const auto it = byPath_.find(path);
  return it == byPath_.end() ? 0 : it->second;
}

Reply IconRequestStats::reply() const {
  // Made an object explicitly: a default value is null, which is what would be sent before the
  // first request.
  nlohmann::ordered_json byPath = nlohmann::ordered_json::object();
  for (const auto& [path, count] : byPath_) {
    byPath[path] = count;
  }
  return Reply::json(200, {{"icon_requests", total_}, {"icon_requests_by_path", byPath}});
}

}  // namespace pellora::standin
