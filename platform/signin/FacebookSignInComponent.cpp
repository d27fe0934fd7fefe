#include "FacebookSignInComponent.h"

#include "platform/core/Log.h"
#include "platform/signin/FacebookLoginView.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/ui/Bundle.h"

namespace pellora::platform {

FacebookSignInComponent::FacebookSignInComponent() {
  // Interface files may name the component's views, whichever is read first.
  prepareViewClasses();
}

FacebookSignInComponent::~FacebookSignInComponent() = default;

FacebookLoginView* FacebookSignInComponent::makeLoginView(
    std::vector<std::string> readPermissions) {
  auto* view = new FacebookLoginView();
  view->setReadPermissions(std::move(readPermissions));
  view->setTapHandler([](FacebookLoginView&) { logLine("Facebook sign-in is not available"); });
  return view;
}

bool FacebookSignInComponent::handleOpenURL(const URL& url, std::string_view sourceApplication) {
  (void)url;
  (void)sourceApplication;
  return false;
}

void FacebookSignInComponent::registerViewClasses() {
  Bundle::registerViewClass("FacebookProfilePictureView",
                            [](QWidget* parent) { return new FacebookProfilePictureView(parent); });
  Bundle::registerViewClass("FacebookLoginView",
                            [](QWidget* parent) { return new FacebookLoginView(parent); });
}

}  // namespace pellora::platform
