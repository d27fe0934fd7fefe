#include "DelegateChannel.h"

#include <type_traits>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace pellora::platform {

std::shared_ptr<DelegateChannel> DelegateChannel::create(
    std::shared_ptr<URLConnection> connection, std::shared_ptr<URLConnectionDelegate> delegate) {
  return std::shared_ptr<DelegateChannel>(
      new DelegateChannel(std::move(connection), std::move(delegate)));
}

DelegateChannel::DelegateChannel(std::shared_ptr<URLConnection> connection,
                                 std::shared_ptr<URLConnectionDelegate> delegate)
    : receiver_(new QObject), connection_(std::move(connection)), delegate_(std::move(delegate)) {}

DelegateChannel::~DelegateChannel() {
  // The last holder may be the network thread; the receiver goes in its own thread.
  receiver_->deleteLater();
}

void DelegateChannel::postResponse(URLResponse response) { post(std::move(response)); }

void DelegateChannel::postData(std::string bytes) { post(Data{std::move(bytes)}); }

void DelegateChannel::postFinish() { post(Finish{}); }

void DelegateChannel::postFailure(URLError error) { post(std::move(error)); }

void DelegateChannel::close() {
  {
    const std::scoped_lock lock(mutex_);
    endPosted_ = true;
    pending_.clear();
  }
  // On the receiving thread: the delegate goes here, never on the network thread.
  delegate_.reset();
  connection_.reset();
}

void DelegateChannel::post(Event event) {
  {
    const std::scoped_lock lock(mutex_);
    if (endPosted_) return;
    endPosted_ = std::holds_alternative<Finish>(event) || std::holds_alternative<URLError>(event);
    pending_.push_back(std::move(event));
  }
  // Each queued call holds the channel, so the receiver outlives every call aimed at it.
  QMetaObject::invokeMethod(
      receiver_, [self = shared_from_this()] { self->deliverPending(); }, Qt::QueuedConnection);
}

void DelegateChannel::deliverPending() {
  // A callback that runs a nested event loop lets this be called again; the outer call goes on
  // with whatever arrived meanwhile, so callbacks never overlap.
  if (delivering_) return;
  delivering_ = true;
  for (;;) {
    Event event;
    {
      const std::scoped_lock lock(mutex_);
      if (pending_.empty()) break;
      event = std::move(pending_.front());
      pending_.pop_front();
    }
    deliver(event);
  }
  delivering_ = false;
}

void DelegateChannel::deliver(const Event& event) {
  if (!connection_) return;
  const bool last =
      std::holds_alternative<Finish>(event) || std::holds_alternative<URLError>(event);
  // Held for the callback: it may close the channel, which lets both go.
  const std::shared_ptr<URLConnection> heldConnection = connection_;
  const std::shared_ptr<URLConnectionDelegate> heldDelegate = delegate_;
  if (heldDelegate) {
    URLConnection& connection = *heldConnection;
    URLConnectionDelegate& delegate = *heldDelegate;
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, URLResponse>) {
            delegate.connectionDidReceiveResponse(connection, value);
          } else if constexpr (std::is_same_v<T, Data>) {
            delegate.connectionDidReceiveData(connection, value.bytes);
          } else if constexpr (std::is_same_v<T, Finish>) {
            delegate.connectionDidFinishLoading(connection);
          } else {
            delegate.connectionDidFailWithError(connection, value);
          }
        },
        event);
  }
  if (last) {
    // Released only now: the callback above may still use both.
    delegate_.reset();
    connection_.reset();
  }
}

}  // namespace pellora::platform
