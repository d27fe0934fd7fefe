#pragma once
// The sign-in screen, shown at start-up for a device the service does not know.

#include <string>

#include "platform/ui/ViewController.h"

namespace pellora {

class LoginViewController final : public platform::ViewController {
 public:
  /// nibName empty: the interface file "LoginViewController".
  explicit LoginViewController(std::string nibName = {});
};

}  // namespace pellora
