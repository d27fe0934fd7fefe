#pragma once
// The Google sign-in component's shared sign-in object of the running application.

#include <optional>
#include <string_view>

#include "platform/signin/GoogleSignIn.h"

namespace pellora::platform {

class GoogleSignInComponent final : public GoogleSignIn {
 public:
  GoogleSignInComponent();

  void authenticate() override;
  bool handleURL(const URL& url, std::string_view sourceApplication,
                 const std::optional<json::Value>& annotation) override;
};

}  // namespace pellora::platform
