#pragma once
// Helpers of the stand-in's tests that talk to a server on loopback from the same thread.

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace pellora::standin {

/// Runs the event loop until done() holds or 10 s have gone by; whether it holds.
inline bool waitUntil(const std::function<bool()>& done) {
  const QDeadlineTimer guard(10000);
  while (!done() && !guard.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

/// A client of bare TCP: what it sends goes out as written, faults of framing included.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_,
                     [this] { received_ += socket_.readAll(); });
  }

  bool connected() {
    return waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; });
  }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  /// What has come until `done` holds for it or the server has closed the connection.
  const QByteArray& receive(const std::function<bool(const QByteArray&)>& done = nullptr) {
    waitUntil([&] { return (done && done(received_)) || closed(); });
    return received_;
  }
  [[nodiscard]] bool closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
  void close() { socket_.abort(); }
  void clear() { received_.clear(); }

 private:
  QTcpSocket socket_;
  QByteArray received_;
};

}  // namespace pellora::standin
