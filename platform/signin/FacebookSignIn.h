#pragma once
// The Facebook sign-in component, as far as start-up and the URL hand-off need it.

#include <string_view>

#include "platform/core/URL.h"

namespace pellora::platform {

class FacebookSignIn {
 public:
  virtual ~FacebookSignIn() = default;

  /// Makes the component's view classes ("FBProfilePictureView", then "FBLoginView") known to
  /// the interface-file loader, so interface files can name them. Safe to call more than once.
  void prepareViewClasses();
  [[nodiscard]] bool viewClassesPrepared() const { return viewClassesPrepared_; }

  /// Offered every URL handed back to the application; answers whether it took it (and then
  /// finishes a Facebook sign-in with it). No sign-in is in progress yet, so it takes none.
  virtual bool handleOpenURL(const URL& url, std::string_view sourceApplication);

 private:
  bool viewClassesPrepared_ = false;
};

}  // namespace pellora::platform
