#pragma once
// The process's URL-loading system over Qt Network.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QtGlobal>

#include "platform/core/URLLoadingSystem.h"
#include "platform/net/SharedURLCache.h"

namespace pellora::platform {

/// One QNetworkAccessManager on a network thread of its own, with the shared URL cache. The
/// application makes one for the process and hands it to the screens by reference.
///
/// A request carries exactly the header fields it names (fields named twice, in any case, go as
/// one field with the values joined by ", ") plus what Qt adds of its own; Qt adds a Content-Type
/// only to a POST that names none, and a Content-Length to every request with a body. Redirects
/// that the load's policy allows are followed as Qt follows them (a POST turned into a GET on
/// 301, 302 and 303, sent again with its body on 307 and 308). A load during which no byte moves
/// for the transfer time-out fails, and so does a blocking load that takes longer than the
/// blocking deadline in all.
class QtURLLoadingSystem final : public URLLoadingSystem {
 public:
  static constexpr std::chrono::milliseconds kDefaultTransferTimeout = std::chrono::seconds(60);
  static constexpr std::chrono::milliseconds kDefaultBlockingDeadline = std::chrono::seconds(60);

  /// cacheDirectory will hold the disk tier of the shared URL cache once one is installed (the
  /// application uses SharedURLCache::defaultDirectory()); empty, the cache is held in memory
  /// only.
  explicit QtURLLoadingSystem(
      const QString& cacheDirectory,
      std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout,
      std::chrono::milliseconds blockingDeadline = kDefaultBlockingDeadline);
  /// Shuts down first.
  ~QtURLLoadingSystem() override;
  QtURLLoadingSystem(const QtURLLoadingSystem&) = delete;
  QtURLLoadingSystem& operator=(const QtURLLoadingSystem&) = delete;

  /// Never runs an event loop on the calling thread, so nothing posted to it runs meanwhile.
  [[nodiscard]] std::optional<std::string> sendSynchronousRequest(
      const URLRequest& request) override;
  /// Gives nothing for a URL that is not a valid http or https URL, and after shutdown().
  /// Asks the delegate connectionWillCacheResponse once, before returning; false keeps the
  /// response out of the cache.
  [[nodiscard]] std::shared_ptr<URLConnection> connectionWithRequest(
      const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate) override;
  [[nodiscard]] std::optional<std::string> contentsOfURL(
      std::string_view url, LoadLimits limits = kResourceLoadLimits) override;
  [[nodiscard]] std::optional<std::string> stringWithContentsOfURL(
      std::string_view url, LoadLimits limits = kSmallLoadLimits) override;
  /// On the thread that shuts the system down (the main thread).
  void installSharedURLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity) override;
  /// Callable from any thread.
  void removeAllCachedResponses() override;

  /// Aborts every load in flight (a blocked caller gets nothing at once, a connection's delegate
  /// gets a failure) and stops the network thread. From then on every load gives nothing.
  /// Callable from any thread, also from several (a later call waits for the first to be done).
  /// The connections made on the calling thread get their failure before it returns, and their
  /// delegates are let go, since that thread's event loop may no longer run; those of another
  /// thread get theirs through its event loop.
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellora::platform
