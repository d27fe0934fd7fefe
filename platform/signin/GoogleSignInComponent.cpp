#include "GoogleSignInComponent.h"

#include "platform/core/Log.h"

namespace pellora::platform {

GoogleSignInComponent::GoogleSignInComponent() {
  // Interface files may name the component's button, whichever is read first.
  prepareViewClasses();
}

void GoogleSignInComponent::authenticate() {
  noteAttemptStarted();
  logLine("Google sign-in is not available");
  if (auto target = delegate()) {
    target->finishedWithAuth(std::nullopt, SignInError{SignInError::Kind::BrowserUnavailable,
                                                       "Google sign-in is not available"});
  }
}

bool GoogleSignInComponent::handleURL(const URL& url, std::string_view sourceApplication,
                                      const std::optional<json::Value>& annotation) {
  (void)url;
  (void)sourceApplication;
  (void)annotation;
  return false;
}

}  // namespace pellora::platform
