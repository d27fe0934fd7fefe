#pragma once
// A raw HTTP/1.1 server on 127.0.0.1, on a thread of its own, that records what came on the wire.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QThread>

class QTcpServer;

/// One request as it came on the wire.
struct WireRequest {
  std::string head;  ///< request line and header lines, up to the blank line
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headerFields;
  std::string body;

  /// Every value of the field, compared without regard to case.
  [[nodiscard]] std::vector<std::string> values(std::string_view field) const;
};

/// Answers each request with the bytes that the handler gives (written whole, then the connection
/// is closed), or keeps the connection open and silent when the handler gives nothing. The
/// handler runs on the server's thread and may block it.
class LoopbackHTTPServer {
 public:
  using Handler = std::function<std::optional<std::string>(const WireRequest&)>;
  /// A body that keeps coming: after the answer, one blank per interval instead of the close,
  /// until giveUpAfter has passed since the answer.
  struct Drip {
    std::chrono::milliseconds interval;
    std::chrono::milliseconds giveUpAfter;
  };

  explicit LoopbackHTTPServer(Handler handler, std::optional<Drip> drip = std::nullopt);
  ~LoopbackHTTPServer();
  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  /// "http://127.0.0.1:<port>" followed by path.
  [[nodiscard]] std::string url(std::string_view path) const;
  [[nodiscard]] std::vector<WireRequest> requests() const;
  [[nodiscard]] std::size_t requestCount() const;
  /// Blocks until at least count requests have come in; false when they have not within a
  /// generous guard time (the test then fails instead of hanging).
  bool waitForRequests(std::size_t count);

  /// A whole response with "Connection: close" and the body's length.
  [[nodiscard]] static std::string reply(int status, std::string_view body,
                                         std::string_view extraHeaderLines = {});

 private:
  void serve();
  void record(WireRequest request);

  Handler handler_;
  std::optional<Drip> drip_;
  QThread thread_;
  QTcpServer* server_ = nullptr;  // lives on thread_
  quint16 port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<WireRequest> requests_;
};

/// An address on which nothing listens: a port that was just bound on 127.0.0.1 and let go.
[[nodiscard]] std::string refusingURL(std::string_view path);
