#pragma once
// Carries one connection's events from the network thread to its delegate.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "platform/core/URLConnection.h"
#include "platform/core/URLConnectionDelegate.h"
#include "platform/core/URLRequest.h"

class QObject;

namespace pellora::platform {

class OpenChannels;

/// Delivers the events of one connection to its delegate on the thread that made the channel
/// (which must run an event loop): queued, one callback at a time even when a callback runs a
/// nested event loop, in the order posted, and nothing after the finish or the failure. Holds the
/// connection and the delegate until that last event has been delivered. The channel is held by
/// open until then (never by a queued call of Qt's), so it always goes outside Qt's event
/// cleanup.
class DelegateChannel : public std::enable_shared_from_this<DelegateChannel> {
 public:
  /// Made on the thread that is to receive the callbacks, and added to open. delegate may be
  /// null: the events are then dropped.
  [[nodiscard]] static std::shared_ptr<DelegateChannel> create(
      std::shared_ptr<URLConnection> connection, std::shared_ptr<URLConnectionDelegate> delegate,
      const std::shared_ptr<OpenChannels>& open);
  ~DelegateChannel();
  DelegateChannel(const DelegateChannel&) = delete;
  DelegateChannel& operator=(const DelegateChannel&) = delete;

  // Callable from any thread. Posts after the finish or failure are ignored.
  void postResponse(URLResponse response);
  void postData(std::string bytes);
  void postFinish();
  void postFailure(URLError error);

  /// Ends the channel without an event: nothing more is delivered, and the connection and the
  /// delegate are let go at once. On the receiving thread; also from inside a callback.
  void close();

  /// Delivers at once what was posted (up to the end), then closes the channel, which then also
  /// lets its receiver go at once rather than through the event loop: for shutdown, when the
  /// receiving thread's event loop may no longer run. On the receiving thread, outside its
  /// callbacks.
  void drain();

  [[nodiscard]] bool receivesOnThisThread() const;

 private:
  struct Data {
    std::string bytes;
  };
  struct Finish {};
  using Event = std::variant<URLResponse, Data, Finish, URLError>;

  DelegateChannel(std::shared_ptr<URLConnection> connection,
                  std::shared_ptr<URLConnectionDelegate> delegate,
                  std::weak_ptr<OpenChannels> open);
  void post(Event event);
  void deliverPending();
  void deliver(const Event& event);
  /// Takes the channel out of the open channels: it goes once its last holder lets it go.
  void release();

  QObject* receiver_;  // lives in the receiving thread; deleted through its event loop
  std::weak_ptr<OpenChannels> open_;
  bool releaseReceiverAtOnce_ = false;  // receiving thread only

  mutable std::mutex mutex_;
  std::deque<Event> pending_;
  bool endPosted_ = false;

  // Touched on the receiving thread only.
  bool delivering_ = false;
  std::shared_ptr<URLConnection> connection_;
  std::shared_ptr<URLConnectionDelegate> delegate_;
};

}  // namespace pellora::platform
