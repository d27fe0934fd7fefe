#pragma once
// Where the stand-in's store keeps its users between runs.

#include <string_view>

namespace pellora::standin {

/// A place that holds one text, the store's users, and replaces it whole.
class UserArchive {
 public:
  virtual ~UserArchive() = default;
  /// Replaces the kept text with `text`. Either the new text is kept whole, or (false) the
  /// text kept before stays as it was: never a mix of both.
  [[nodiscard]] virtual bool replace(std::string_view text) = 0;
};

}  // namespace pellora::standin
