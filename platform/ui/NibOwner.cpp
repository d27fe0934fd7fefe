#include "NibOwner.h"

namespace pellora::platform {

bool NibOwner::connectOutlet(std::string_view name, View* view) {
  for (const Outlet& outlet : outlets_) {
    if (outlet.name == name) return outlet.connect(view);
  }
  return false;
}

bool NibOwner::sendAction(std::string_view name, View* sender) {
  for (const Action& action : actions_) {
    if (action.name == name) {
      // A copy, so the handler may declare further actions without pulling the rug out.
      const std::function<void(View*)> handler = action.handler;
      if (handler) handler(sender);
      return true;
    }
  }
  return false;
}

}  // namespace pellora::platform
