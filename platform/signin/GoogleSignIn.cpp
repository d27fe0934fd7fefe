#include "GoogleSignIn.h"

namespace pellora::platform {

bool GoogleSignIn::handleURL(const URL& url, std::string_view sourceApplication,
                             const std::optional<json::Value>& annotation) {
  (void)url;
  (void)sourceApplication;
  (void)annotation;
  return false;
}

}  // namespace pellora::platform
