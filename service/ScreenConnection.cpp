#include "ScreenConnection.h"

#include <algorithm>
#include <utility>

#include "platform/core/Log.h"

namespace pellora::service {

bool ScreenConnection::start(platform::URLLoadingSystem& loading,
                             const platform::URLRequest& request,
                             std::shared_ptr<platform::URLConnectionDelegate> delegate,
                             const std::function<void()>& whenConnected) {
  const bool connected = connect(loading, request, std::move(delegate));
  if (connected && whenConnected) whenConnected();
  installNewBuffer();
  return connected;
}

bool ScreenConnection::connect(platform::URLLoadingSystem& loading,
                               const platform::URLRequest& request,
                               std::shared_ptr<platform::URLConnectionDelegate> delegate) {
  forgetEndedLoads();
  connection_ = loading.connectionWithRequest(request, std::move(delegate));
  if (!connection_) {
    pendingBuffer_.reset();
    return false;
  }
  // The buffer is registered at once, so that the connection's bytes land in it whatever the
  // caller does before installNewBuffer.
  pendingBuffer_ = std::make_shared<std::string>();
  loads_.push_back({connection_, pendingBuffer_});
  return true;
}

void ScreenConnection::installNewBuffer() {
  if (pendingBuffer_) responsedata_ = std::move(pendingBuffer_);
  pendingBuffer_.reset();
}

void ScreenConnection::cancel() {
  // Taken out first: a connection may let go of its delegate, and with it of this screen's
  // last holder, while it is cancelled.
  std::vector<Load> running = std::move(loads_);
  loads_.clear();
  for (const Load& load : running) {
    if (const auto connection = load.connection.lock()) connection->cancel();
  }
}

void ScreenConnection::didReceiveResponse(platform::URLConnection& connection,
                                          const platform::URLResponse& response) {
  (void)response;
  if (const auto load = find(connection); load != loads_.end()) load->buffer->clear();
}

void ScreenConnection::didReceiveData(platform::URLConnection& connection, std::string_view data) {
  if (const auto load = find(connection); load != loads_.end()) load->buffer->append(data);
}

void ScreenConnection::didFailWithError(platform::URLConnection& connection,
                                        const platform::URLError& error) {
  platform::logLine("Connection failed: " + error.description);
  // The load has ended: no callback of it follows. responsedata keeps what it holds.
  if (const auto load = find(connection); load != loads_.end()) loads_.erase(load);
}

std::optional<std::string> ScreenConnection::didFinishLoading(platform::URLConnection& connection) {
  const auto load = find(connection);
  if (load == loads_.end()) return std::nullopt;
  std::shared_ptr<std::string> buffer = std::move(load->buffer);
  loads_.erase(load);
  // The newest request's buffer stays readable as responsedata; any other one is ours alone.
  if (buffer == responsedata_ || buffer == pendingBuffer_) return *buffer;
  return std::move(*buffer);
}

std::vector<ScreenConnection::Load>::iterator ScreenConnection::find(
    const platform::URLConnection& connection) {
  return std::find_if(loads_.begin(), loads_.end(), [&connection](const Load& load) {
    const auto held = load.connection.lock();
    return held.get() == &connection;
  });
}

void ScreenConnection::forgetEndedLoads() {
  std::erase_if(loads_, [](const Load& load) { return load.connection.expired(); });
}

}  // namespace pellora::service
