#pragma once

#include <string_view>

#include "URLConnection.h"
#include "URLRequest.h"

namespace pellora::platform {

/// What a connection reports, one callback at a time, on the thread that started it: responses
/// and data in arrival order (each response announcing a new body), then exactly one of finish or
/// failure. A failure may come at any point, also before the first response.
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;

  virtual void connectionDidReceiveResponse(URLConnection& connection,
                                            const URLResponse& response) = 0;
  virtual void connectionDidReceiveData(URLConnection& connection, std::string_view data) = 0;
  virtual void connectionDidFailWithError(URLConnection& connection, const URLError& error) = 0;
  virtual void connectionDidFinishLoading(URLConnection& connection) = 0;

  /// Whether the response of this connection may be stored in the shared URL cache. Asked once,
  /// when the connection is made, before any byte is loaded. The default keeps the URL-loading
  /// system's own caching rules.
  virtual bool connectionWillCacheResponse(URLConnection& connection) {
    (void)connection;
    return true;
  }
};

}  // namespace pellora::platform
