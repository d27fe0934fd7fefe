#include "FacebookSignIn.h"

#include "platform/ui/Bundle.h"
#include "platform/ui/View.h"

namespace pellora::platform {

void FacebookSignIn::prepareViewClasses() {
  if (viewClassesPrepared_) return;
  // The picture and login views are plain views until the sign-in flow gives them content.
  Bundle::registerViewClass("FBProfilePictureView",
                            [](QWidget* parent) { return new View(parent); });
  Bundle::registerViewClass("FBLoginView", [](QWidget* parent) { return new View(parent); });
  viewClassesPrepared_ = true;
}

bool FacebookSignIn::handleOpenURL(const URL& url, std::string_view sourceApplication) {
  (void)url;
  (void)sourceApplication;
  return false;
}

}  // namespace pellora::platform
