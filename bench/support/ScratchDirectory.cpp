/*
 * Gives a run a directory of its own and lays out a private home beneath a given root. The
 * constructor makes the directory and the destructor removes it; an empty path_ marks that none
 * was made. isolatedHome only returns the variables, so this process's own environment stays as it
 * is.
 */
#include "ScratchDirectory.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace pellora::bench {

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
  std::error_code error;
  const auto base = std::filesystem::temp_directory_path(error);
  if (error) return;
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  // With an error_code a failed removal is reported, not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, std::string> isolatedHome(const std::filesystem::path& root) {
  const std::map<std::string, std::filesystem::path> places = {
      {"HOME", root / "home"},
      {"XDG_CONFIG_HOME", root / "home/.config"},
      {"XDG_CACHE_HOME", root / "home/.cache"},
      {"XDG_DATA_HOME", root / "home/.local/share"},
      {"XDG_STATE_HOME", root / "home/.local/state"},
      {"XDG_RUNTIME_DIR", root / "runtime"},
  };
  std::map<std::string, std::string> environment;
  for (const auto& [name, place] : places) {
    std::error_code ignored;
    std::filesystem::create_directories(place, ignored);
    environment[name] = place.string();
  }
  // Qt refuses a runtime directory that others may read.
  std::error_code ignored;
  // The umask shaped the mode at creation; replace sets exactly 0700.
  std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ignored);
  return environment;
}

}  // namespace pellora::bench
