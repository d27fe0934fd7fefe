#pragma once

#include <cstdint>

namespace pellora::platform {

/// One asynchronous load. The object names the load in its delegate's callbacks; it is held by
/// whoever started it and by the URL-loading system until the load has ended.
class URLConnection {
 public:
  explicit URLConnection(std::uint64_t identifier) : identifier_(identifier) {}
  virtual ~URLConnection() = default;
  URLConnection(const URLConnection&) = delete;
  URLConnection& operator=(const URLConnection&) = delete;

  [[nodiscard]] std::uint64_t identifier() const { return identifier_; }

  /// Stops the load: no callback of it follows, not even a failure, and the connection lets its
  /// delegate go. Does nothing once the load has ended. On the thread that started it.
  virtual void cancel() = 0;

 private:
  std::uint64_t identifier_;
};

}  // namespace pellora::platform
