#include "DelegateChannel.h"

#include <type_traits>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "OpenChannels.h"

namespace pellora::platform {

std::shared_ptr<DelegateChannel> DelegateChannel::create(
    std::shared_ptr<URLConnection> connection, std::shared_ptr<URLConnectionDelegate> delegate,
    const std::shared_ptr<OpenChannels>& open) {
  std::shared_ptr<DelegateChannel> channel(
      new DelegateChannel(std::move(connection), std::move(delegate), open));
  open->add(channel);
  return channel;
}

DelegateChannel::DelegateChannel(std::shared_ptr<URLConnection> connection,
                                 std::shared_ptr<URLConnectionDelegate> delegate,
                                 std::weak_ptr<OpenChannels> open)
    : receiver_(new QObject),
      open_(std::move(open)),
      connection_(std::move(connection)),
      delegate_(std::move(delegate)) {}

DelegateChannel::~DelegateChannel() {
  // Drained at shutdown, on the receiving thread whose loop may have ended: at once. Otherwise
  // the last holder may be the network thread, so the receiver goes in its own thread.
  if (releaseReceiverAtOnce_) {
    delete receiver_;
  } else {
    receiver_->deleteLater();
  }
}

bool DelegateChannel::receivesOnThisThread() const {
  return receiver_->thread() == QThread::currentThread();
}

void DelegateChannel::release() {
  // Held here until this call returns: the caller may still be using the channel.
  const std::shared_ptr<DelegateChannel> self = shared_from_this();
  if (const auto open = open_.lock()) (void)open->remove(this);
}

void DelegateChannel::drain() {
  if (delivering_) {
    close();
    return;
  }
  releaseReceiverAtOnce_ = true;
  deliverPending();
  close();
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
  release();
}

void DelegateChannel::post(Event event) {
  {
    const std::scoped_lock lock(mutex_);
    if (endPosted_) return;
    endPosted_ = std::holds_alternative<Finish>(event) || std::holds_alternative<URLError>(event);
    pending_.push_back(std::move(event));
  }
  // The call holds the channel weakly: the open channels hold it until its end is delivered, and
  // a call that Qt destroys undelivered must not be the one that lets it go. The receiver lives
  // as long as the channel, so no call outlives its target.
  QMetaObject::invokeMethod(
      receiver_,
      [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->deliverPending();
      },
      Qt::QueuedConnection);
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
    release();
  }
}

}  // namespace pellora::platform
