#pragma once
// How many icon requests the stand-in has served, for benchmarks of the client's icon cache.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "standin/Reply.h"

namespace pellora::standin {

/// Counts served icon requests (a full reply or a 304), in total and per path.
class IconRequestStats {
 public:
  void record(std::string_view path);

  [[nodiscard]] std::uint64_t total() const { return total_; }
  [[nodiscard]] std::uint64_t count(std::string_view path) const;

  /// The reply of GET /stats: {"icon_requests":N,"icon_requests_by_path":{"/icons/1.png":n,…}}.
  [[nodiscard]] Reply reply() const;

 private:
  std::uint64_t total_ = 0;
  std::map<std::string, std::uint64_t, std::less<>> byPath_;
};

}  // namespace pellora::standin
