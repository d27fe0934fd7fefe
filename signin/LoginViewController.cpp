#include "LoginViewController.h"

#include <utility>

namespace pellora {

LoginViewController::LoginViewController(std::string nibName)
    : ViewController("LoginViewController", std::move(nibName)) {}

}  // namespace pellora
