/*
 * Serves HTTP from one thread: serve polls a wake pipe, the listener and the clients, readFrom
 * collects bytes and cuts out whole requests, and answer runs the handler, logs the request and
 * writes the reply. A slow handler or client therefore delays the others. The log is shared with
 * callers under mutex_, and arrived_ announces new entries.
 */
#include "TimedLoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <list>

#include "platform/core/HTTPStatus.h"

namespace pellora::bench {

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 1024 * 1024;
constexpr int kWriteTimeoutMs = 2000;

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// The result is a view into the caller's bytes and must not outlive them.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Client sockets do not block, so a send may take only part of the bytes or none. A full send
// buffer is waited on for up to kWriteTimeoutMs; the limit holds for each wait, not for the whole
// reply.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which ends the
    // process by default.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      if (::poll(&out, 1, kWriteTimeoutMs) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

// serve closes fd. buffer holds bytes not yet answered, which may be part of a request or several;
// closing asks readFrom to end the connection.
struct TimedLoopbackServer::Client {
  int fd = -1;
  std::string buffer;
  bool closing = false;
};

TimedLoopbackServer::TimedLoopbackServer(Handler handler) : handler_(std::move(handler)) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname below reads the choice back into address.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fd);
    return;
  }
  // Set only after every step has succeeded, so isListening stays false on failure. The thread
  // starts last because serve uses listener_ and wake_.
  listener_ = fd;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The byte in the pipe ends serve's endless poll. The descriptors are closed only after the join,
// since the thread uses them until then.
TimedLoopbackServer::~TimedLoopbackServer() {
  if (thread_.joinable()) {
    const char stop = 's';
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
  }
  for (const int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string TimedLoopbackServer::baseURL() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::optional<TimedLoopbackServer::Clock::time_point> TimedLoopbackServer::waitForRequest(
    std::string_view method, std::string_view target, Clock::time_point since,
    std::chrono::milliseconds timeout, const std::function<bool()>& keepWaiting) {
  // The log is searched before the deadline is tested, so a request already logged is found even
  // with a zero timeout.
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    for (const auto& request : log_) {
      if (request.arrivedAt >= since && request.method == method && request.target == target) {
        return request.arrivedAt;
      }
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // Waiting releases the mutex so that answer can append. The 20 ms cap brings the loop round to
    // keepWaiting when nothing arrives.
    arrived_.wait_for(lock, std::chrono::milliseconds(20));
    // keepWaiting runs with mutex_ held, so it must not call requests or waitForRequest on this
    // server.
    if (keepWaiting && !keepWaiting()) {
      // One last look: the request may have come just before the program ended.
      for (const auto& request : log_) {
        if (request.arrivedAt >= since && request.method == method && request.target == target) {
          return request.arrivedAt;
        }
      }
      return std::nullopt;
    }
  }
}

std::vector<ServerRequest> TimedLoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void TimedLoopbackServer::serve() {
  std::list<Client> clients;
  while (true) {
    // Rebuilt on each round: slot 0 is the wake pipe, slot 1 the listener, and the clients follow
    // from slot 2 in list order.
    std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& client : clients) watched.push_back({client.fd, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents != 0) break;
    if ((watched[1].revents & POLLIN) != 0) {
      // Takes every pending connection; the listener does not block, so accept4 fails once the
      // queue is empty.
      while (true) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        clients.push_back(Client{fd, {}, false});
      }
    }
    std::size_t index = 2;
    // index advances for erased clients too, which keeps it in step with watched.
    for (auto it = clients.begin(); it != clients.end(); ++index) {
      // Clients accepted in this round lie past the end of watched and wait for the next poll. Any
      // event counts, so hang-ups and errors also reach recv.
      const bool ready = index < watched.size() && watched[index].revents != 0;
      if (ready && !readFrom(*it)) {
        ::close(it->fd);
        it = clients.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& client : clients) ::close(client.fd);
}

// Drains the socket, then answers each whole request in the buffer. False tells serve to close and
// erase the client.
bool TimedLoopbackServer::readFrom(Client& client) {
  char chunk[16 * 1024];
  while (true) {
    const ssize_t got = ::recv(client.fd, chunk, sizeof(chunk), 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return false;
    }
    client.buffer.append(chunk, static_cast<std::size_t>(got));
  }
  // Taken before any handler runs, so handler time does not count; requests completed by the same
  // read share it.
  const Clock::time_point now = Clock::now();

  // Every whole request in the buffer, in order.
  while (true) {
    const auto headEnd = client.buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) return client.buffer.size() <= kMaxHead;
    const std::string_view head(client.buffer.data(), headEnd);
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    // Without a first space, npos + 1 wraps to 0 and this search finds nothing either.
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) {
      return false;
    }
    std::size_t contentLength = 0;
    bool closeAfter = false;
    std::size_t position = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
      auto next = head.find("\r\n", position);
      if (next == std::string_view::npos) next = head.size();
      const std::string_view line = head.substr(position, next - position);
      // After the last line this passes head.size(), which ends the loop.
      position = next + 2;
      const auto colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string name = lower(trimmed(line.substr(0, colon)));
      const std::string_view value = trimmed(line.substr(colon + 1));
      if (name == "content-length") {
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), contentLength);
        // The whole value must be digits: "12x", "-1", an empty value and an overflowing number
        // are refused.
        if (error != std::errc() || end != value.data() + value.size()) return false;
      } else if (name == "transfer-encoding") {
        // The body's end could not be found from Content-Length, and its bytes would be read as
        // the next request.
        return false;
      } else if (name == "connection" && lower(value) == "close") {
        closeAfter = true;
      }
    }
    // Tested before the sum below, which a huge length could otherwise wrap.
    if (contentLength > kMaxBody) return false;
    const std::size_t total = headEnd + 4 + contentLength;
    // The bytes stay buffered, and the head is parsed again when more arrive.
    if (client.buffer.size() < total) return true;

    ServerRequest request;
    request.method = std::string(requestLine.substr(0, firstSpace));
    // "GET /a HTTP/1.1" has spaces at 3 and 6, so this takes two characters from 4: "/a".
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    request.body = client.buffer.substr(headEnd + 4, contentLength);
    request.arrivedAt = now;
    // The strings are copied out first, because head and requestLine view this buffer. Bytes of a
    // following request move to the front.
    client.buffer.erase(0, total);
    answer(client, std::move(request), closeAfter);
    if (client.closing) return false;
  }
}

void TimedLoopbackServer::answer(Client& client, ServerRequest request, bool closeAfter) {
  // Runs without the lock, so the handler may call requests, which does not yet hold this request.
  // Waiters wake after the handler returns but before the reply is sent.
  const ServerReply reply = handler_(request);
  {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(request));
  }
  arrived_.notify_all();
  std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                      std::string(platform::httpReasonPhrase(reply.status)) + "\r\n";
  bytes += "Content-Type: " + reply.contentType + "\r\n";
  bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  bytes += "Cache-Control: no-store\r\n";
  bytes += closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  bytes += reply.body;
  if (!writeAll(client.fd, bytes) || closeAfter) client.closing = true;
}

}  // namespace pellora::bench
