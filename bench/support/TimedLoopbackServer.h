#pragma once
// A small HTTP/1.1 server on 127.0.0.1 on a thread of its own, which notes when each request
// arrived, for timing a client from outside.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pellora::bench {

struct ServerRequest {
  using Clock = std::chrono::steady_clock;
  std::string method;
  std::string target;
  std::string body;
  /// When the request's last byte was read.
  Clock::time_point arrivedAt;
};

struct ServerReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

/// Answers every request with what the handler gives, keeping connections open between
/// requests. The handler runs on the server's thread. Requests with a head over 64 KiB or a body
/// over 1 MiB, and chunked bodies, end their connection.
class TimedLoopbackServer {
 public:
  using Clock = ServerRequest::Clock;
  using Handler = std::function<ServerReply(const ServerRequest&)>;

  /// Listens on a free port of 127.0.0.1; see isListening.
  explicit TimedLoopbackServer(Handler handler);
  ~TimedLoopbackServer();
  TimedLoopbackServer(const TimedLoopbackServer&) = delete;
  TimedLoopbackServer& operator=(const TimedLoopbackServer&) = delete;

  [[nodiscard]] bool isListening() const { return listener_ >= 0; }
  /// "http://127.0.0.1:<port>".
  [[nodiscard]] std::string baseURL() const;

  /// The arrival of the first request for method and target that arrived at or after since;
  /// nothing when none came within timeout or once keepWaiting answers false (asked every
  /// 20 ms).
  [[nodiscard]] std::optional<Clock::time_point> waitForRequest(
      std::string_view method, std::string_view target, Clock::time_point since,
      std::chrono::milliseconds timeout, const std::function<bool()>& keepWaiting);

  /// Every request so far, in order of arrival.
  [[nodiscard]] std::vector<ServerRequest> requests() const;

 private:
  struct Client;
  void serve();
  bool readFrom(Client& client);
  void answer(Client& client, ServerRequest request, bool closeAfter);

  Handler handler_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ServerRequest> log_;
  std::thread thread_;
};

}  // namespace pellora::bench
