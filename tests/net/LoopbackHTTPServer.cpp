/*
 * Runs a small HTTP server for tests on its own QThread and keeps a copy of each complete request.
 * The constructor creates the listening socket on that thread and blocks until the port is known,
 * so url() works at once. From then on socket signals drive the work there: bytes gather per
 * connection until the head and the declared body are in, the request is recorded, and then the
 * handler's answer is written. The recorded list is shared with the test's thread, so mutex_
 * guards it and arrived_ wakes waiters.
 */
#include "LoopbackHTTPServer.h"

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

bool sameField(std::string_view a, std::string_view b) {
  return QByteArray(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QByteArray(b.data(), static_cast<qsizetype>(b.size())),
                      Qt::CaseInsensitive) == 0;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Parses the head; the body follows once Content-Length bytes are there.
std::optional<WireRequest> parseHead(std::string_view head) {
  WireRequest request;
  request.head = std::string(head);
  std::size_t lineStart = 0;
  bool first = true;
  while (lineStart < head.size()) {
    std::size_t lineEnd = head.find("\r\n", lineStart);
    // The head comes without its closing blank line, so the last line has no CRLF and ends with
    // the text.
    if (lineEnd == std::string_view::npos) lineEnd = head.size();
    const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
    if (first) {
      const auto space = line.find(' ');
      // In "GET /ok HTTP/1.1" the spaces are at 3 and 7, so the target is the 3 characters from 4
      // on, "/ok". Without any space, space + 1 wraps to 0, and the check below still refuses the
      // line.
      const auto second = line.find(' ', space + 1);
      if (space == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
      request.method = std::string(line.substr(0, space));
      request.target = std::string(line.substr(space + 1, second - space - 1));
      first = false;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      request.headerFields.emplace_back(std::string(line.substr(0, colon)),
                                        trimmed(line.substr(colon + 1)));
    }
    lineStart = lineEnd + 2;
  }
  return request;
}

}  // namespace

std::vector<std::string> WireRequest::values(std::string_view field) const {
  std::vector<std::string> found;
  for (const auto& [name, value] : headerFields) {
    if (sameField(name, field)) found.push_back(value);
  }
  return found;
}

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler, std::optional<Drip> drip)
    : handler_(std::move(handler)), drip_(drip) {
  thread_.start();
  auto* context = new QObject;
  context->moveToThread(&thread_);
  // The server must be created on the thread that runs its events. Blocking here means server_ and
  // port_ are set before the constructor returns.
  QMetaObject::invokeMethod(
      context,
      [this, context] {
        server_ = new QTcpServer;
        server_->listen(QHostAddress::LocalHost, 0);
        port_ = server_->serverPort();
        QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { serve(); });
        delete context;
      },
      Qt::BlockingQueuedConnection);
}

LoopbackHTTPServer::~LoopbackHTTPServer() {
  // Deleting on the server's own thread takes the child sockets and their timers along, so no
  // callback reaches this object later. It has to come before quit(), because the blocking call
  // needs that thread's event loop.
  QMetaObject::invokeMethod(
      server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

std::string LoopbackHTTPServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<WireRequest> LoopbackHTTPServer::requests() const {
  const std::scoped_lock lock(mutex_);
  return requests_;
}

std::size_t LoopbackHTTPServer::requestCount() const {
  const std::scoped_lock lock(mutex_);
  return requests_.size();
}

bool LoopbackHTTPServer::waitForRequests(std::size_t count) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return requests_.size() >= count; });
}

std::string LoopbackHTTPServer::reply(int status, std::string_view body,
                                      std::string_view extraHeaderLines) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "Connection: close\r\n";
  // Each extra line must bring its own CRLF, as "Location: /final\r\n" does; the next append adds
  // the blank line that ends the head.
  text += extraHeaderLines;
  text += "\r\n";
  text += body;
  return text;
}

void LoopbackHTTPServer::serve() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    // Children of the server: closed and deleted with it.
    socket->setParent(server_);
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
      received->append(socket->readAll());
      const qsizetype headEnd = received->indexOf("\r\n\r\n");
      if (headEnd < 0) return;
      auto request =
          parseHead(std::string_view(received->constData(), static_cast<std::size_t>(headEnd)));
      if (!request) {
        socket->disconnectFromHost();
        return;
      }
      std::size_t length = 0;
      if (const auto declared = request->values("Content-Length"); !declared.empty()) {
        length = std::stoul(declared.front());
      }
      // Four is the length of the blank-line mark: in "GET / HTTP/1.1\r\n\r\n" it starts at 14 and
      // the body at 18.
      const auto bodyStart = static_cast<std::size_t>(headEnd) + 4;
      if (static_cast<std::size_t>(received->size()) < bodyStart + length) return;
      request->body.assign(received->constData() + bodyStart, length);
      received->clear();
      // The handler gets a copy because the original moves into the list. Recording comes first,
      // so a waiting test wakes even if the handler blocks or gives nothing.
      const WireRequest recorded = *request;
      record(std::move(*request));
      if (const auto answer = handler_(recorded)) {
        socket->write(answer->data(), static_cast<qint64>(answer->size()));
        if (!drip_) {
          socket->disconnectFromHost();
          return;
        }
        auto* timer = new QTimer(socket);
        const QDeadlineTimer end(drip_->giveUpAfter);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, end] {
          if (end.hasExpired()) {
            socket->disconnectFromHost();
          } else {
            socket->write(" ", 1);
          }
        });
        timer->start(drip_->interval);
      }
    });
  }
}

void LoopbackHTTPServer::record(WireRequest request) {
  {
    const std::scoped_lock lock(mutex_);
    requests_.push_back(std::move(request));
  }
  arrived_.notify_all();
}

std::string refusingURL(std::string_view path) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // The port has to be read while the probe listens; after close() it is 0.
  const quint16 port = probe.serverPort();
  probe.close();
  return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}
