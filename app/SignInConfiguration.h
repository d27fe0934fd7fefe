#pragma once
// The sign-in components' configuration, from the application's settings.

#include "platform/signin/FacebookSignInConfig.h"
#include "platform/signin/GoogleSignInConfig.h"
#include "service/Settings.h"

namespace pellora {

[[nodiscard]] platform::FacebookSignInConfig facebookSignInConfig(
    const service::Settings& settings);
[[nodiscard]] platform::GoogleSignInConfig googleSignInConfig(const service::Settings& settings);

}  // namespace pellora
