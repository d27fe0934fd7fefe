#pragma once
// One asynchronous load of the sign-in components' own: token exchanges, the user's details,
// pictures. Their replies carry tokens or personal data, so none is kept in the shared URL cache.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/URLConnection.h"
#include "platform/core/URLLoadingSystem.h"
#include "platform/core/URLRequest.h"

namespace pellora::platform {

/// How a load ended: a reply of some HTTP status with its body, or no reply at all.
struct LoadResult {
  std::optional<int> statusCode;  ///< nothing: no reply (connection failed or closed)
  std::string body;

  [[nodiscard]] bool isSuccess() const {
    return statusCode && *statusCode >= 200 && *statusCode < 300;
  }
};

/// Starts the load on the calling thread (the main thread, which runs an event loop) and returns
/// at once; done is called once on that thread, unless the connection is cancelled first. When
/// no connection can be made, done is called with no reply before this returns, and so is
/// nothing returned.
std::shared_ptr<URLConnection> startPrivateLoad(URLLoadingSystem& loading,
                                                const URLRequest& request,
                                                std::function<void(LoadResult)> done);

}  // namespace pellora::platform
