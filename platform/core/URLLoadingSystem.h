#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "URLConnection.h"
#include "URLConnectionDelegate.h"
#include "URLRequest.h"

namespace pellora::platform {

/// The process's one URL-loading system, with the shared URL cache.
///
/// Every load is bounded: one with no byte moving for 60 seconds fails; a blocking one also fails
/// once 60 seconds have passed in all; and each keeps the limits it is given (LoadLimits: the
/// largest body, where it may be redirected), failing like a broken connection when they are
/// passed, with nothing of it kept. A blocking load that fails so writes one log line that says
/// why; a connection's delegate gets the same reason as its error. A request other than GET and
/// HEAD is sent once: a connection that closes before any reply fails it rather than sending it
/// again.
class URLLoadingSystem {
 public:
  virtual ~URLLoadingSystem() = default;

  /// Sends the request and blocks the calling thread (no event loop runs meanwhile) until the
  /// reply is complete; gives its body whatever the HTTP status, or nothing when no reply came.
  [[nodiscard]] virtual std::optional<std::string> sendSynchronousRequest(
      const URLRequest& request) = 0;

  /// Starts an asynchronous load whose callbacks come to delegate on the calling thread, which
  /// must run an event loop. The connection holds the delegate until the load has ended. Gives
  /// nothing when no connection can be made (then no callback follows).
  [[nodiscard]] virtual std::shared_ptr<URLConnection> connectionWithRequest(
      const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate) = 0;

  /// Fetches the whole resource at url with a GET, blocking the calling thread; callable from any
  /// thread. Gives the body whatever the HTTP status, or nothing when the fetch fails.
  /// Concurrent fetches of one URL share one load; later ones are served by the shared cache
  /// by HTTP's rules.
  [[nodiscard]] virtual std::optional<std::string> contentsOfURL(
      std::string_view url, LoadLimits limits = kResourceLoadLimits) = 0;

  /// Reads the resource at url with a GET as text, blocking the calling thread (no event loop
  /// runs on it meanwhile): the body whatever the HTTP status, decoded by the charset that the
  /// response declares, else by its byte-order mark, else as UTF-8, and given as UTF-8. Nothing
  /// when the load fails or the body cannot be decoded. The reply is neither served from the
  /// shared URL cache nor stored in it, in memory or on disk: what is read may be private.
  [[nodiscard]] virtual std::optional<std::string> stringWithContentsOfURL(
      std::string_view url, LoadLimits limits = kSmallLoadLimits) = 0;

  /// Makes a cache of the two capacities in bytes at the standard cache location and makes it the
  /// shared URL cache, in place of any before; from then on loads are stored and served there by
  /// HTTP's rules. Until then nothing is cached.
  virtual void installSharedURLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity) = 0;

  /// Removes every stored response from the shared URL cache.
  virtual void removeAllCachedResponses() = 0;
};

}  // namespace pellora::platform
