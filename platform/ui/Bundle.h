#pragma once
// The application bundle: the interface files and pictures under resources/, built into the
// binary and found by name at run time.

#include <string_view>
#include <vector>

namespace pellora::platform {

class NibOwner;
class View;

class Bundle {
 public:
  /// Loads the interface file name (".ui" added), makes its views with the platform's view
  /// classes, connects the owner's outlets and actions, and gives the top-level views, which
  /// the caller then owns. Empty when the bundle has no such file.
  static std::vector<View*> loadNibNamed(std::string_view name, NibOwner* owner);
  [[nodiscard]] static bool hasNibNamed(std::string_view name);
};

}  // namespace pellora::platform
