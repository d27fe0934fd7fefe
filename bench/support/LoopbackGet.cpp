/*
 * Makes one HTTP request over a non-blocking IPv4 socket, with a single deadline across
 * connecting, sending and receiving. loopbackGet tries each send or receive first and turns to
 * waitFor when the socket is not ready. After each chunk, expectedSize looks through the bytes
 * gathered so far until it can tell where the reply ends. A failure at any step gives nothing, and
 * Socket closes the descriptor on every way out.
 */
#include "LoopbackGet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace pellora::bench {

namespace {

class Socket {
 public:
  // Non-blocking, so that connect, send and recv return at once and the waiting is left to poll,
  // which knows the time left.
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

using Clock = std::chrono::steady_clock;

bool waitFor(int fd, short events, Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The time left is cut to whole milliseconds, so 0.7 ms counts as none. A negative value must
  // not reach poll, which would take it as no time limit.
  if (left <= 0) return false;
  pollfd watched{fd, events, 0};
  return ::poll(&watched, 1, static_cast<int>(left)) > 0;
}

// The size of head and body once the head is whole and names a Content-Length.
std::optional<std::size_t> expectedSize(const std::string& reply) {
  const auto headEnd = reply.find("\r\n\r\n");
  if (headEnd == std::string::npos) return std::nullopt;
  std::string head = reply.substr(0, headEnd);
  // Header names may come in any case, so the copy is lowered before the search.
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The leading line break ties the match to the start of a line, so a field such as
  // X-Content-Length is not taken for it.
  const auto field = head.find("\r\ncontent-length:");
  if (field == std::string::npos) return std::nullopt;
  std::size_t length = 0;
  // 17 is the length of the text just searched for: 2 for the line break, 14 for the name and 1
  // for the colon.
  std::size_t position = field + 17;
  while (position < head.size() && head[position] == ' ') ++position;
  bool digits = false;
  for (; position < head.size() && std::isdigit(static_cast<unsigned char>(head[position]));
       ++position) {
    length = length * 10 + static_cast<std::size_t>(head[position] - '0');
    digits = true;
  }
  if (!digits) return std::nullopt;
  // With headEnd at 60 and a length of 5, the whole reply is 60 + 4 + 5 = 69 bytes.
  return headEnd + 4 + length;
}

}  // namespace

std::optional<std::string> loopbackGet(std::uint16_t port, std::string_view path,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Socket socket;
  if (socket.fd() < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
      errno != EINPROGRESS) {
    return std::nullopt;
  }
  // A refused connection ends this wait too; the first send then reports the error.
  if (!waitFor(socket.fd(), POLLOUT, deadline)) return std::nullopt;

  std::string request = "GET " + std::string(path) +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n\r\n";
  std::string_view left = request;
  while (!left.empty()) {
    // MSG_NOSIGNAL turns a connection closed by the server into an error return, where SIGPIPE
    // would by default end the process. A send may take only part of the request, so left keeps
    // the rest.
    const ssize_t sent = ::send(socket.fd(), left.data(), left.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      left.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!waitFor(socket.fd(), POLLOUT, deadline)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }

  std::string reply;
  std::optional<std::size_t> total;  // head and body, once the head names the body's length
  char chunk[16 * 1024];
  // While total is unknown, only the end of the stream ends the loop.
  while (!total || reply.size() < *total) {
    const ssize_t got = ::recv(socket.fd(), chunk, sizeof(chunk), 0);
    if (got > 0) {
      reply.append(chunk, static_cast<std::size_t>(got));
      if (!total) total = expectedSize(reply);
    } else if (got == 0) {
      break;
    } else if (errno == EAGAIN || errno == EINTR) {
      if (!waitFor(socket.fd(), POLLIN, deadline)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  const auto headEnd = reply.find("\r\n\r\n");
  // The stream may have closed early, so a missing head end or a body shorter than announced is
  // refused here, as is any status but 200.
  if (headEnd == std::string::npos || reply.compare(0, 12, "HTTP/1.1 200") != 0 ||
      (total && reply.size() < *total)) {
    return std::nullopt;
  }
  // Without a length the body runs to the end of the stream ("Connection: close").
  return reply.substr(headEnd + 4, total ? *total - headEnd - 4 : std::string::npos);
}

}  // namespace pellora::bench
