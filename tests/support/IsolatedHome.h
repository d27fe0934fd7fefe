#pragma once
// Every test runs in a home of its own beside its executable, never in the user's: the user
// defaults, the URL cache, the settings file and the keyring are all found through these
// variables. Set before anything reads them, by the tests' mains.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pellora::testing {

/// HOME, the XDG directories and a private runtime directory under
/// "<executable's directory>/home-<executable's name>"; the session bus is forgotten, so that
/// nothing reaches the user's session, unless the suite runs inside a keyring session of its own
/// (support/keyring-session), whose bus it keeps.
inline void isolateHome() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::filesystem::path home =
      executable.parent_path() / ("home-" + executable.filename().string());
  const auto set = [](const char* name, const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    setenv(name, path.c_str(), 1);
  };
  set("HOME", home);
  set("XDG_CONFIG_HOME", home / "config");
  set("XDG_CACHE_HOME", home / "cache");
  set("XDG_DATA_HOME", home / "data");
  set("XDG_RUNTIME_DIR", home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all, error);
  if (std::getenv("PELLORA_TEST_KEYRING_SESSION") == nullptr) unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace pellora::testing
