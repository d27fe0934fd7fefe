#pragma once
// The connection state of a screen that sends its own requests: the newest connection, the
// newest request's reply buffer, and a buffer per connection so that overlapping requests never
// mix their bytes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/URLConnection.h"
#include "platform/core/URLConnectionDelegate.h"
#include "platform/core/URLLoadingSystem.h"
#include "platform/core/URLRequest.h"

namespace pellora::service {

/// A screen holds one of these and forwards its four connection callbacks to it. Every
/// connection started here gathers its reply in a buffer of its own; `responsedata` is the
/// buffer of the newest request whose connection was made. A new request replaces both
/// `connection` and `responsedata`; nothing clears them when a request ends. An earlier
/// connection still running is not cancelled and keeps its own buffer.
class ScreenConnection {
 public:
  /// Starts request with delegate: connect, then whenConnected (only when a connection was
  /// made), then installNewBuffer. Gives whether a connection was made.
  bool start(platform::URLLoadingSystem& loading, const platform::URLRequest& request,
             std::shared_ptr<platform::URLConnectionDelegate> delegate,
             const std::function<void()>& whenConnected = {});

  /// First half of start: makes the connection and stores it, or nothing when none could be
  /// made, in connection(). Gives whether a connection was made.
  bool connect(platform::URLLoadingSystem& loading, const platform::URLRequest& request,
               std::shared_ptr<platform::URLConnectionDelegate> delegate);
  /// Second half of start: when the latest connect made a connection, its new empty buffer
  /// becomes responsedata(); otherwise responsedata() stays as it was.
  void installNewBuffer();

  /// Cancels every connection started here that still runs: none of their callbacks follow, and
  /// their bytes are dropped. connection() and responsedata() stay as they are.
  void cancel();

  /// A response announces a new body: empties that connection's buffer.
  void didReceiveResponse(platform::URLConnection& connection,
                          const platform::URLResponse& response);
  /// Appends data to that connection's buffer.
  void didReceiveData(platform::URLConnection& connection, std::string_view data);
  /// Logs "Connection failed: " with the error's description. Nothing else changes:
  /// connection() and responsedata() stay as they are, and the failed load's bytes are never
  /// handed back.
  void didFailWithError(platform::URLConnection& connection, const platform::URLError& error);
  /// The bytes that connection gathered after its latest response, handed back once; nothing
  /// for a connection not started here or already ended.
  [[nodiscard]] std::optional<std::string> didFinishLoading(platform::URLConnection& connection);

  /// The newest connection, or nothing when the latest request made none.
  [[nodiscard]] const std::shared_ptr<platform::URLConnection>& connection() const {
    return connection_;
  }
  /// The newest request's reply buffer, or nothing before the first connection was made.
  [[nodiscard]] std::shared_ptr<const std::string> responsedata() const { return responsedata_; }

 private:
  struct Load {
    // Not owning: the URL-loading system holds a connection while it runs, and an entry whose
    // connection is gone can never be reported again.
    std::weak_ptr<platform::URLConnection> connection;
    std::shared_ptr<std::string> buffer;
  };

  std::vector<Load>::iterator find(const platform::URLConnection& connection);
  void forgetEndedLoads();

  std::shared_ptr<platform::URLConnection> connection_;
  std::shared_ptr<std::string> responsedata_;
  std::shared_ptr<std::string> pendingBuffer_;
  std::vector<Load> loads_;
};

}  // namespace pellora::service
