#pragma once
// The sign-in screen's choice of layout by the device's model name.

#include <string_view>

#include "platform/core/Geometry.h"

namespace pellora::signin {

/// An iPad exactly when the model name begins with "iPad" (case-sensitive); the interface
/// idiom is not asked.
[[nodiscard]] bool isPadModel(std::string_view model);
/// "LoginViewController_iPad" on an iPad, "LoginViewController" otherwise.
[[nodiscard]] std::string_view loginInterfaceFileName(bool pad);
/// Where the Facebook login view stands in the screen's view, in points.
[[nodiscard]] platform::Rect loginViewFrame(bool pad);

}  // namespace pellora::signin
