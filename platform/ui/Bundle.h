#pragma once
// The application bundle: the interface files and pictures under resources/, built into the
// binary and found by name at run time.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TopLevelViews.h"

class QWidget;

namespace pellora::platform {

class NibOwner;
class View;

class Bundle {
 public:
  /// Makes a new view of a class that interface files name, inside parent (may be null).
  using ViewFactory = std::function<View*(QWidget* parent)>;

  /// Loads the interface file name (".ui" added), makes its views with the platform's view
  /// classes, connects the owner's outlets and actions, and gives the top-level views, which
  /// the caller takes or drops (TopLevelViews). Empty when the bundle has no such file or the
  /// file cannot be read; a view of a class that is not known is left out, with its subviews
  /// (each logged).
  static TopLevelViews loadNibNamed(std::string_view name, NibOwner* owner);
  [[nodiscard]] static bool hasNibNamed(std::string_view name);

  /// Lets interface files make views of the class name (for classes outside the platform,
  /// such as the sign-in components' views); a later registration of a name replaces the
  /// earlier one. The platform's own classes (View, Label, ImageView, Button,
  /// ActivityIndicatorView, TableView, TableViewCell, TextField) are always known.
  static void registerViewClass(std::string name, ViewFactory factory);
};

}  // namespace pellora::platform
