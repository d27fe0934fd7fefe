#pragma once
// The Facebook sign-in component of the running application.

#include <string>
#include <string_view>
#include <vector>

#include "platform/signin/FacebookSignIn.h"

namespace pellora::platform {

class FacebookSignInComponent final : public FacebookSignIn {
 public:
  FacebookSignInComponent();
  ~FacebookSignInComponent() override;

  FacebookLoginView* makeLoginView(std::vector<std::string> readPermissions) override;
  bool activeSessionIsOpen() const override { return false; }
  std::vector<std::string> activeSessionPermissions() const override { return {}; }
  bool handleOpenURL(const URL& url, std::string_view sourceApplication) override;

 protected:
  void registerViewClasses() override;
};

}  // namespace pellora::platform
