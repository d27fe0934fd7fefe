#pragma once
// The user's base directories as the XDG base-directory rules name them.

#include <filesystem>

namespace pellora::platform {

/// The directory in the environment variable (XDG_DATA_HOME, say) when it holds an absolute
/// path, else the fallback under the home directory ($HOME, or the user's entry in the password
/// database when HOME is unset or relative).
[[nodiscard]] std::filesystem::path xdgDirectory(const char* variable,
                                                 const std::filesystem::path& underHome);

}  // namespace pellora::platform
