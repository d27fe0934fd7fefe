#pragma once
// Where the bundle's files live among the compiled-in resources (internal to the UI library).

#include <string_view>

#include <QString>

namespace pellora::platform::bundle_paths {

/// The resource path of the interface file name (".ui" added), or empty when there is none.
[[nodiscard]] QString interfacePath(std::string_view name);
/// The resource path of the picture name, given with or without ".png", or empty when none.
[[nodiscard]] QString imagePath(std::string_view name);

}  // namespace pellora::platform::bundle_paths
