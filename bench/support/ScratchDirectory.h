#pragma once
// Fresh directories for one benchmark run, removed afterwards.

#include <filesystem>
#include <map>
#include <string>

namespace pellora::bench {

/// A new empty directory under the system's temporary directory, removed with everything in it
/// when the object goes.
class ScratchDirectory {
 public:
  /// prefix names the directory ("pellora-startup-" gives "/tmp/pellora-startup-Ab12Cd").
  /// path() is empty when it could not be made.
  explicit ScratchDirectory(const std::string& prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Makes HOME and the XDG base directories under root and gives the environment entries that
/// point a program at them (HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME,
/// XDG_STATE_HOME, XDG_RUNTIME_DIR), so that it keeps nothing of other runs.
[[nodiscard]] std::map<std::string, std::string> isolatedHome(const std::filesystem::path& root);

}  // namespace pellora::bench
