/*
 * Turns a model name into a pad flag, and that flag into an interface file and a frame.
 */
#include "LoginLayout.h"

namespace pellora::signin {

bool isPadModel(std::string_view model) { return model.starts_with("iPad"); }

std::string_view loginInterfaceFileName(bool pad) {
  return pad ? "LoginViewController_iPad" : "LoginViewController";
}

platform::Rect loginViewFrame(bool pad) {
  if (pad) return {{286, 420}, {196, 51}};
  return {{63, 240}, {195, 57}};
}

}  // namespace pellora::signin
