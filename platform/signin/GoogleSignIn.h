#pragma once
// The Google sign-in component's shared sign-in object, as far as start-up and the URL hand-off
// need it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/URL.h"
#include "platform/json/Value.h"

namespace pellora::platform {

class GoogleSignIn {
 public:
  virtual ~GoogleSignIn() = default;

  void setClientID(std::string clientID) { clientID_ = std::move(clientID); }
  [[nodiscard]] const std::string& clientID() const { return clientID_; }

  /// Offered a handed-back URL that the Facebook component did not take; answers whether it
  /// took it. No sign-in is in progress yet, so it takes none.
  virtual bool handleURL(const URL& url, std::string_view sourceApplication,
                         const std::optional<json::Value>& annotation);

 private:
  std::string clientID_;
};

}  // namespace pellora::platform
