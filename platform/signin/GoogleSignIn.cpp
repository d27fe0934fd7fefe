/*
 * Gives an authentication's printable form, and registers a view factory so that sign-in buttons
 * created from interface files are bound to this sign-in object.
 */
#include "GoogleSignIn.h"

#include "platform/signin/GoogleSignInButton.h"
#include "platform/ui/Bundle.h"

namespace pellora::platform {

std::string GoogleAuthentication::description() const {
  return "<GoogleAuthentication userEmail=" + (userEmail.empty() ? "(null)" : userEmail) +
         " accessToken=<hidden>>";
}

void GoogleSignIn::prepareViewClasses() {
  if (viewClassesPrepared_) return;
  Bundle::registerViewClass("GoogleSignInButton",
                            [this, lifetime = lifetime()](QWidget* parent) -> View* {
                              auto* button = new GoogleSignInButton(parent);
                              // The registration may outlast this object; a button made after that
                              // gets no sign-in pointer and only sends its actions.
                              if (!lifetime.expired()) button->setSignIn(this, lifetime);
                              return button;
                            });
  viewClassesPrepared_ = true;
}

}  // namespace pellora::platform
