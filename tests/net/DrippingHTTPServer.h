#pragma once
// An HTTP/1.1 server on 127.0.0.1 that answers every request with a head and then a body that
// comes one byte at a time, on a thread of its own.

#include <chrono>
#include <string>
#include <string_view>

#include <QThread>

class QTcpServer;

/// Each connection gets head (written whole) and then one byte of body per interval, until the
/// server has dripped for giveUpAfter (then it closes the connection) or goes.
class DrippingHTTPServer {
 public:
  DrippingHTTPServer(std::string head, std::chrono::milliseconds interval,
                     std::chrono::milliseconds giveUpAfter);
  ~DrippingHTTPServer();
  DrippingHTTPServer(const DrippingHTTPServer&) = delete;
  DrippingHTTPServer& operator=(const DrippingHTTPServer&) = delete;

  /// "http://127.0.0.1:<port>" followed by path.
  [[nodiscard]] std::string url(std::string_view path) const;

 private:
  void serve();

  std::string head_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds giveUpAfter_;
  QThread thread_;
  QTcpServer* server_ = nullptr;  // lives on thread_
  quint16 port_ = 0;
};
