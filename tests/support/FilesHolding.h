#pragma once
// Looking for a text in the files of a directory tree: where a secret must never be.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace pellora::platform::testing {

/// Every regular file under root whose bytes hold needle; none when root does not exist.
inline std::vector<std::filesystem::path> filesHolding(const std::filesystem::path& root,
                                                       const std::string& needle) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error || !it->is_regular_file(error)) continue;
    std::ifstream file(it->path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.find(needle) != std::string::npos) found.push_back(it->path());
  }
  return found;
}

}  // namespace pellora::platform::testing
