#pragma once

#include <memory>

#include "platform/ui/Button.h"

namespace pellora::platform {

class GoogleSignIn;

/// The Google component's sign-in button, drawn in the provider's style. A tap sends the
/// button's actions and then, unless one of them started a sign-in, starts one itself with the
/// shared sign-in object's current settings: one tap, one sign-in.
class GoogleSignInButton : public Button {
  Q_OBJECT

 public:
  explicit GoogleSignInButton(QWidget* parent = nullptr);
  ~GoogleSignInButton() override;

  /// The shared sign-in object it starts, while lifetime holds; set by the component that makes
  /// the button.
  void setSignIn(GoogleSignIn* signIn, std::weak_ptr<const void> lifetime) {
    signIn_ = signIn;
    lifetime_ = std::move(lifetime);
  }

 protected:
  void sendActions() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  GoogleSignIn* signIn_ = nullptr;
  std::weak_ptr<const void> lifetime_;
};

}  // namespace pellora::platform
