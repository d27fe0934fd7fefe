#pragma once
// The Facebook sign-in component as the application sees it: login views that report to their
// delegates, the active session, and the hand-off of URLs that come back from the browser.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/URL.h"

namespace pellora::platform {

class FacebookLoginView;

class FacebookSignIn {
 public:
  virtual ~FacebookSignIn() = default;

  /// A new login view, owned by the caller, that asks for readPermissions when it signs in
  /// (empty: the component's default). When the device holds a sign-in from an earlier launch
  /// the component reopens it by itself soon after, never inside this call, and the view's
  /// delegate hears of it as of any sign-in. Main thread only.
  [[nodiscard]] virtual FacebookLoginView* makeLoginView(
      std::vector<std::string> readPermissions) = 0;

  /// Whether the active session is open: a user is signed in.
  [[nodiscard]] virtual bool activeSessionIsOpen() const = 0;
  /// The permissions granted to the open session, in the provider's order; empty otherwise.
  [[nodiscard]] virtual std::vector<std::string> activeSessionPermissions() const = 0;

  /// Offered every URL handed back to the application first; whether it took it (it then
  /// finishes its running sign-in with it).
  virtual bool handleOpenURL(const URL& url, std::string_view sourceApplication) = 0;

  /// Makes the component's view classes, "FacebookProfilePictureView" and then
  /// "FacebookLoginView", known to the interface-file reader. Safe to call more than once; every
  /// component calls it as it is made, so that the classes are known before any interface file
  /// is read.
  void prepareViewClasses();
  [[nodiscard]] bool viewClassesPrepared() const { return viewClassesPrepared_; }

 protected:
  /// Registers the two view classes; their factories must not outlive the component, so they
  /// hold lifetime() and make plain views once it has expired.
  virtual void registerViewClasses() = 0;
  [[nodiscard]] std::weak_ptr<const void> lifetime() const { return lifetime_; }

 private:
  bool viewClassesPrepared_ = false;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

}  // namespace pellora::platform
