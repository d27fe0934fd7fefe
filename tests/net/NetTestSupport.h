/*
 * Records what a URL connection tells its delegate, in a log that the test holds together with the
 * delegate. Each logged callback passes through note(), which adds the event and the current
 * thread, and then stores its own payload. The log's mutex guards both steps, because callbacks
 * may run on another thread than the test that polls ended().
 */
#pragma once
// What the URL-loading tests share: waiting on events, and a delegate that records its callbacks.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "RunEventsUntil.h"
#include "platform/core/URLConnectionDelegate.h"

/// What a connection's delegate was told; outlives the delegate. Runs of data pieces show as one
/// "data" event, since how a body is cut into pieces is the network's.
struct ConnectionLog {
  mutable std::mutex mutex;
  std::vector<std::string> events;
  std::vector<QThread*> threads;
  std::string body;
  pellora::platform::URLResponse response;
  std::string error;
  bool inCallback = false;
  bool overlapped = false;

  [[nodiscard]] bool ended() const {
    const std::scoped_lock lock(mutex);
    return !events.empty() && (events.back() == "finish" || events.back() == "failure");
  }
  [[nodiscard]] std::vector<std::string> eventsSoFar() const {
    const std::scoped_lock lock(mutex);
    return events;
  }
};

class RecordingDelegate : public pellora::platform::URLConnectionDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<ConnectionLog> log, bool allowCaching = true)
      : log_(std::move(log)), allowCaching_(allowCaching) {}

  void connectionDidReceiveResponse(pellora::platform::URLConnection&,
                                    const pellora::platform::URLResponse& response) override {
    // note() locks the mutex and releases it before the next line locks it again; the mutex is not
    // recursive, so calling note() under the lock would deadlock.
    note("response");
    const std::scoped_lock lock(log_->mutex);
    log_->response = response;
    log_->body.clear();
  }
  void connectionDidReceiveData(pellora::platform::URLConnection&, std::string_view data) override {
    note("data");
    const std::scoped_lock lock(log_->mutex);
    log_->body += data;
  }
  void connectionDidFailWithError(pellora::platform::URLConnection&,
                                  const pellora::platform::URLError& error) override {
    note("failure");
    const std::scoped_lock lock(log_->mutex);
    log_->error = error.description;
  }
  void connectionDidFinishLoading(pellora::platform::URLConnection&) override { note("finish"); }
  bool connectionWillCacheResponse(pellora::platform::URLConnection&) override {
    // The question about caching is only counted, not logged, so the expected event lists need not
    // mention it.
    ++cacheQuestions;
    return allowCaching_;
  }

  int cacheQuestions = 0;

 protected:
  void note(const std::string& event) {
    const std::scoped_lock lock(log_->mutex);
    // Only a delegate that sets inCallback while it is busy can make this detect an overlap.
    if (log_->inCallback) log_->overlapped = true;
    log_->threads.push_back(QThread::currentThread());
    // Pieces "he" and "llo" give one "data" event but two entries in threads, so the two lists can
    // differ in length.
    if (!(event == "data" && !log_->events.empty() && log_->events.back() == "data")) {
      log_->events.push_back(event);
    }
  }

  std::shared_ptr<ConnectionLog> log_;
  bool allowCaching_;
};
