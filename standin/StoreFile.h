#pragma once
// The stand-in's users in a file that survives its restarts.

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "standin/StandinStore.h"
#include "standin/UserArchive.h"

namespace pellora::standin {

/// A file replaced whole at every change: the new text goes to a new file beside it, is synced
/// to disk and renamed over the old one, and the rename is synced too. A stop at any moment
/// leaves the old text or the new one, never part of either.
class StoreFile final : public UserArchive {
 public:
  explicit StoreFile(QString path) : path_(std::move(path)) {}

  /// Restores the store's users from the file. A missing file is an empty store, and the file
  /// is then written at once, so that a place that cannot be written shows now rather than at
  /// the first sign-up. An error, naming the file, when it cannot be read, is not a store of
  /// users, or cannot be written; the store's users then stay as they were.
  [[nodiscard]] std::optional<StoreError> load(StandinStore& store);

  [[nodiscard]] bool replace(std::string_view text) override;

  [[nodiscard]] const QString& path() const { return path_; }

 private:
  [[nodiscard]] StoreError error(std::string_view what) const;

  QString path_;
};

}  // namespace pellora::standin
