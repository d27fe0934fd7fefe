/*
 * Picks a base directory from the given variable, else builds it under a home taken from HOME, the
 * password database or, failing both, the root.
 */
#include "XdgDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace pellora::platform {

std::filesystem::path xdgDirectory(const char* variable, const std::filesystem::path& underHome) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value falls through to the home directory.
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  std::filesystem::path home;
  const char* homeVariable = std::getenv("HOME");
  if (homeVariable != nullptr && homeVariable[0] == '/') {
    home = homeVariable;
  } else if (const passwd* entry = ::getpwuid(::getuid());
             entry != nullptr && entry->pw_dir != nullptr) {
    home = entry->pw_dir;
  } else {
    home = "/";
  }
  return home / underHome;
}

}  // namespace pellora::platform
