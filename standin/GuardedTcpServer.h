#pragma once
// The listening socket under the stand-in's HTTP server: a cap on open connections, and the
// framing rules checked before Qt's server reads a byte.

#include <functional>

#include <QTcpServer>
#include <QTimer>

#include "standin/RequestFraming.h"

class QTcpSocket;

namespace pellora::standin {

/// Qt's HTTP server takes every connection this hands on and reads every byte of it: bodies of
/// any declared length, as many connections as the descriptors allow. This server hands on a
/// connection only while fewer than the cap are open (any other is answered 503 and closed at
/// once), and watches each one's bytes before Qt's server does: a request that RequestFraming
/// refuses is answered with the refusal and the connection closed, so Qt's server never reads
/// it. Main thread only.
class GuardedTcpServer final : public QTcpServer {
 public:
  struct Limits {
    /// Open connections at most; lowered at listen to what the descriptor limit leaves room for.
    int connections = 256;
    RequestLimits request;
  };

  /// `onRefusal` hears of every request refused for its framing (for the log).
  GuardedTcpServer(Limits limits, std::function<void(const FramingRefusal&)> onRefusal,
                   QObject* parent = nullptr);

  [[nodiscard]] int openConnections() const { return open_; }
  /// The cap in force: Limits::connections, or less when the descriptor limit is low.
  [[nodiscard]] int connectionCap() const { return cap_; }

 protected:
  void incomingConnection(qintptr handle) override;

 private:
  void watch(QTcpSocket* socket);
  void refuse(QTcpSocket* socket, const FramingRefusal& refusal);
  /// Stops accepting for a moment when the process is short of descriptors: an accept that
  /// fails for want of one would otherwise be retried at once, forever.
  void pauseWhenShortOfDescriptors(qintptr handle);

  Limits limits_;
  std::function<void(const FramingRefusal&)> onRefusal_;
  int cap_;
  int open_ = 0;
  qintptr descriptorLimit_;
  QTimer resume_;
};

}  // namespace pellora::standin
