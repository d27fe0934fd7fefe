#include "standin/GuardedTcpServer.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>

#include <QTcpSocket>

#include "platform/core/HTTPStatus.h"

namespace pellora::standin {
namespace {

// Descriptors kept free of connections: the event loop's own, the listening socket, the store
// file and its replacement, the icons' fonts.
constexpr qintptr kReservedDescriptors = 32;
// How near the descriptor limit a new connection's descriptor may come before accepting pauses.
constexpr qintptr kDescriptorMargin = 8;
constexpr int kResumeAcceptingAfterMs = 100;

qintptr softDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<qintptr>(limit.rlim_cur);
}

/// A whole reply that ends the connection.
QByteArray closingReply(int status, std::string_view reason) {
  const QByteArray body = QByteArray(reason.data(), static_cast<qsizetype>(reason.size())) + '\n';
  const std::string_view phrase = platform::httpReasonPhrase(status);
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' +
         QByteArray(phrase.data(), static_cast<qsizetype>(phrase.size())) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

GuardedTcpServer::GuardedTcpServer(Limits limits,
                                   std::function<void(const FramingRefusal&)> onRefusal,
                                   QObject* parent)
    : QTcpServer(parent),
      limits_(limits),
      onRefusal_(std::move(onRefusal)),
      descriptorLimit_(softDescriptorLimit()) {
  cap_ = static_cast<int>(std::max<qintptr>(
      1, std::min<qintptr>(limits.connections, descriptorLimit_ - kReservedDescriptors)));
  resume_.setSingleShot(true);
  resume_.setInterval(kResumeAcceptingAfterMs);
  connect(&resume_, &QTimer::timeout, this, [this] { resumeAccepting(); });
  connect(this, &QTcpServer::acceptError, this, [this] {
    pauseAccepting();
    resume_.start();
  });
}

void GuardedTcpServer::incomingConnection(qintptr handle) {
  pauseWhenShortOfDescriptors(handle);
  const int descriptor = static_cast<int>(handle);
  if (open_ >= cap_) {
    // Answered and closed here and now, so that a flood of connections holds no descriptor.
    const QByteArray reply = closingReply(503, "too many open connections");
    [[maybe_unused]] const ssize_t sent =
        ::send(descriptor, reply.constData(), static_cast<std::size_t>(reply.size()),
               MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(descriptor);
    return;
  }
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(handle)) {
    delete socket;
    ::close(descriptor);
    return;
  }
  ++open_;
  connect(socket, &QObject::destroyed, this, [this] { --open_; });
  watch(socket);
  addPendingConnection(socket);
}

void GuardedTcpServer::watch(QTcpSocket* socket) {
  // Room for the largest request that framing lets through, and a little more: a client that
  // sends faster than the server reads waits instead of filling memory.
  socket->setReadBufferSize(
      static_cast<qint64>(2 * (limits_.request.headBytes + limits_.request.bodyBytes)));
  auto framing = std::make_shared<RequestFraming>(limits_.request);
  // Connected before Qt's server connects its own reader, so this runs first on every readyRead
  // and peeks at exactly the bytes that its reader is about to take.
  connect(socket, &QTcpSocket::readyRead, socket, [this, socket, framing] {
    const QByteArray bytes = socket->peek(socket->bytesAvailable());
    if (const auto refusal = framing->take(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
      refuse(socket, *refusal);
    }
  });
}

void GuardedTcpServer::refuse(QTcpSocket* socket, const FramingRefusal& refusal) {
  // Disconnecting during the emission keeps the slots not yet called, Qt's reader among them,
  // from being called at all.
  QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
  socket->write(closingReply(refusal.status, refusal.reason));
  socket->disconnectFromHost();
  if (onRefusal_) {
    onRefusal_(refusal);
  }
}

void GuardedTcpServer::pauseWhenShortOfDescriptors(qintptr handle) {
  // Descriptors are handed out lowest first, so a high one means nearly all are in use.
  if (handle >= descriptorLimit_ - kDescriptorMargin) {
    pauseAccepting();
    resume_.start();
  }
}

}  // namespace pellora::standin
