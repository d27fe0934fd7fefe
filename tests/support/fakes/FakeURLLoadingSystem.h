#pragma once
// A URL-loading system for tests: records every request, answers synchronous sends and
// whole-resource fetches from a script, and makes connections whose callbacks the test drives.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/URLConnection.h"
#include "platform/core/URLConnectionDelegate.h"
#include "platform/core/URLLoadingSystem.h"
#include "platform/core/URLRequest.h"

namespace pellora::fakes {

/// A connection made by FakeURLLoadingSystem. Like a real one it holds its delegate until the
/// load has ended (finish or failure).
class FakeConnection final : public platform::URLConnection {
 public:
  FakeConnection(std::uint64_t identifier, platform::URLRequest request,
                 std::shared_ptr<platform::URLConnectionDelegate> delegate)
      : URLConnection(identifier), request_(std::move(request)), delegate_(std::move(delegate)) {
    mayCacheResponse_ = delegate_ == nullptr || delegate_->connectionWillCacheResponse(*this);
  }

  [[nodiscard]] const platform::URLRequest& request() const { return request_; }
  /// The delegate's answer to connectionWillCacheResponse, asked when the connection was made.
  [[nodiscard]] bool mayCacheResponse() const { return mayCacheResponse_; }
  /// True once the test has finished or failed the load, or it was cancelled.
  [[nodiscard]] bool ended() const { return delegate_ == nullptr; }
  /// True once cancel() stopped the load while it ran.
  [[nodiscard]] bool cancelled() const { return cancelled_; }

  void cancel() override {
    if (ended()) return;
    cancelled_ = true;
    delegate_.reset();
  }
  /// The delegate while the load runs; nullptr once it has ended.
  [[nodiscard]] platform::URLConnectionDelegate* delegate() const { return delegate_.get(); }

 private:
  friend class FakeURLLoadingSystem;

  platform::URLRequest request_;
  std::shared_ptr<platform::URLConnectionDelegate> delegate_;
  bool mayCacheResponse_ = true;
  bool cancelled_ = false;
};

class FakeURLLoadingSystem final : public platform::URLLoadingSystem {
 public:
  FakeURLLoadingSystem() = default;
  FakeURLLoadingSystem(const FakeURLLoadingSystem&) = delete;
  FakeURLLoadingSystem& operator=(const FakeURLLoadingSystem&) = delete;
  /// Like a real system shutting down, lets go of the delegates of loads that never ended, so a
  /// screen that holds its unfinished connection is not kept alive by it.
  ~FakeURLLoadingSystem() override {
    for (const auto& connection : connections_) connection->delegate_.reset();
  }

  // Synchronous sends.

  /// The body that every synchronous send to url gives (nothing: the request fails).
  void setSynchronousReply(std::string url, std::optional<std::string> body) {
    synchronousReplies_[std::move(url)] = std::move(body);
  }
  /// A body for the next synchronous send to a URL without a reply of its own, in order.
  void queueSynchronousReply(std::optional<std::string> body) {
    queuedReplies_.push_back(std::move(body));
  }
  /// Sends with neither kind of reply fail (give nothing).
  std::optional<std::string> sendSynchronousRequest(const platform::URLRequest& request) override {
    synchronousRequests_.push_back(request);
    if (const auto reply = synchronousReplies_.find(request.url);
        reply != synchronousReplies_.end()) {
      return reply->second;
    }
    if (queuedReplies_.empty()) return std::nullopt;
    auto body = std::move(queuedReplies_.front());
    queuedReplies_.pop_front();
    return body;
  }
  [[nodiscard]] const std::vector<platform::URLRequest>& synchronousRequests() const {
    return synchronousRequests_;
  }

  // Asynchronous connections.

  /// With false, connectionWithRequest makes no connection (and no callback follows).
  void setMakesConnections(bool makes) { makesConnections_ = makes; }

  std::shared_ptr<platform::URLConnection> connectionWithRequest(
      const platform::URLRequest& request,
      std::shared_ptr<platform::URLConnectionDelegate> delegate) override {
    connectionRequests_.push_back(request);
    if (!makesConnections_) return nullptr;
    auto connection =
        std::make_shared<FakeConnection>(nextIdentifier_++, request, std::move(delegate));
    connections_.push_back(connection);
    return connection;
  }
  /// Every request a connection was asked for, whether or not one was made.
  [[nodiscard]] const std::vector<platform::URLRequest>& connectionRequests() const {
    return connectionRequests_;
  }
  /// The connections made, oldest first.
  [[nodiscard]] const std::vector<std::shared_ptr<FakeConnection>>& connections() const {
    return connections_;
  }
  [[nodiscard]] std::shared_ptr<FakeConnection> lastConnection() const {
    return connections_.empty() ? nullptr : connections_.back();
  }

  /// Delivers a response with the status to the connection's delegate.
  void respond(const std::shared_ptr<FakeConnection>& connection, int statusCode = 200) {
    if (!running(connection)) return;
    platform::URLResponse response;
    response.url = connection->request().url;
    response.statusCode = statusCode;
    connection->delegate_->connectionDidReceiveResponse(*connection, response);
  }
  void data(const std::shared_ptr<FakeConnection>& connection, std::string_view bytes) {
    if (!running(connection)) return;
    connection->delegate_->connectionDidReceiveData(*connection, bytes);
  }
  /// Ends the load with a failure of that description; the connection lets its delegate go.
  void fail(const std::shared_ptr<FakeConnection>& connection, std::string description) {
    if (!running(connection)) return;
    const auto delegate = std::move(connection->delegate_);
    delegate->connectionDidFailWithError(*connection, platform::URLError{std::move(description)});
  }
  /// Ends the load successfully; the connection lets its delegate go.
  void finish(const std::shared_ptr<FakeConnection>& connection) {
    if (!running(connection)) return;
    const auto delegate = std::move(connection->delegate_);
    delegate->connectionDidFinishLoading(*connection);
  }
  /// respond, one data piece with body, finish.
  void succeed(const std::shared_ptr<FakeConnection>& connection, std::string_view body,
               int statusCode = 200) {
    respond(connection, statusCode);
    data(connection, body);
    finish(connection);
  }

  // Whole-resource fetches; callable from any thread.

  /// The body that fetches of url give (nothing: the fetch fails). Unscripted URLs fail.
  void setContents(std::string url, std::optional<std::string> body) {
    const std::lock_guard lock(mutex_);
    contents_[std::move(url)] = std::move(body);
  }
  std::optional<std::string> contentsOfURL(
      std::string_view url, platform::LoadLimits limits = platform::kResourceLoadLimits) override {
    (void)limits;
    const std::lock_guard lock(mutex_);
    fetchedURLs_.emplace_back(url);
    const auto found = contents_.find(std::string(url));
    return found == contents_.end() ? std::nullopt : found->second;
  }
  /// Every URL fetched, in order.
  [[nodiscard]] std::vector<std::string> fetchedURLs() const {
    const std::lock_guard lock(mutex_);
    return fetchedURLs_;
  }

  // Text reads.

  /// The text that reads of url give (nothing: the read fails). Unscripted URLs fail.
  void setText(std::string url, std::optional<std::string> text) {
    const std::lock_guard lock(mutex_);
    texts_[std::move(url)] = std::move(text);
  }
  std::optional<std::string> stringWithContentsOfURL(
      std::string_view url, platform::LoadLimits limits = platform::kSmallLoadLimits) override {
    (void)limits;
    const std::lock_guard lock(mutex_);
    readURLs_.emplace_back(url);
    const auto found = texts_.find(std::string(url));
    return found == texts_.end() ? std::nullopt : found->second;
  }
  /// Every URL read as text, in order.
  [[nodiscard]] std::vector<std::string> readURLs() const {
    const std::lock_guard lock(mutex_);
    return readURLs_;
  }

  // The shared URL cache.

  struct CacheInstall {
    std::int64_t memoryCapacity;
    std::int64_t diskCapacity;
  };
  void installSharedURLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity) override {
    cacheInstalls_.push_back({memoryCapacity, diskCapacity});
  }
  /// Every installSharedURLCache call, in order.
  [[nodiscard]] const std::vector<CacheInstall>& cacheInstalls() const { return cacheInstalls_; }

  void removeAllCachedResponses() override { ++removeAllCachedResponsesCount_; }
  [[nodiscard]] int removeAllCachedResponsesCount() const { return removeAllCachedResponsesCount_; }

 private:
  static bool running(const std::shared_ptr<FakeConnection>& connection) {
    if (connection == nullptr) {
      ADD_FAILURE() << "no connection to drive";
      return false;
    }
    if (connection->ended()) {
      ADD_FAILURE() << "a callback for the connection to " << connection->request().url
                    << " after its load ended";
      return false;
    }
    return true;
  }

  std::map<std::string, std::optional<std::string>> synchronousReplies_;
  std::deque<std::optional<std::string>> queuedReplies_;
  std::vector<platform::URLRequest> synchronousRequests_;

  bool makesConnections_ = true;
  std::uint64_t nextIdentifier_ = 1;
  std::vector<platform::URLRequest> connectionRequests_;
  std::vector<std::shared_ptr<FakeConnection>> connections_;

  mutable std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> contents_;
  std::vector<std::string> fetchedURLs_;
  std::map<std::string, std::optional<std::string>> texts_;
  std::vector<std::string> readURLs_;

  std::vector<CacheInstall> cacheInstalls_;
  int removeAllCachedResponsesCount_ = 0;
};

}  // namespace pellora::fakes
