/*
 * Accepts loopback connections, reads one HTTP request head from each and passes a matching GET to
 * the handler, which decides whether the request waits for its page. Every connection is known by
 * a number in pending_, and signals and timers look that number up again, so a late one finds
 * nothing and does nothing. A request leaves pending_ either by write, which sends a page, or by
 * drop, which cuts the connection. Call listen before port or redirectURI, since the port is known
 * only once the server is bound.
 */
#include "RedirectListener.h"

#include <utility>

#include <QHostAddress>
#include <QTcpSocket>

#include "platform/core/HTTPStatus.h"

namespace pellora::platform {

RedirectListener::RedirectListener(Scheduler& scheduler, QObject& answered, Limits limits)
    : scheduler_(scheduler), answered_(answered), limits_(limits) {
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

RedirectListener::~RedirectListener() { close(); }

bool RedirectListener::listen(std::uint16_t port, std::string path, Handler handler) {
  path_ = std::move(path);
  handler_ = std::move(handler);
  return server_.listen(QHostAddress::LocalHost, port);
}

std::uint16_t RedirectListener::port() const { return server_.serverPort(); }

std::string RedirectListener::redirectURI() const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/" + path_;
}

void RedirectListener::accept() {
  // One newConnection signal may stand for several waiting connections, so the queue is emptied
  // each time.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    const std::uint64_t request = nextRequest_++;
    // The socket would otherwise belong to server_; as a child of the listener it stays until drop
    // or write decides its end.
    socket->setParent(this);
    pending_[request].socket = socket;
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, request] { read(request); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, request] { drop(request); });
    scheduler_.performAfterDelay(limits_.requestSeconds,
                                 [this, alive = std::weak_ptr<char>(alive_), request] {
                                   if (alive.expired()) return;
                                   const auto found = pending_.find(request);
                                   if (found != pending_.end() && !found->second.complete) {
                                     drop(request);
                                   }
                                 });
    // Data may have arrived before readyRead was connected, and no further signal need come for
    // it.
    read(request);
  }
}

void RedirectListener::read(std::uint64_t request) {
  const auto found = pending_.find(request);
  if (found == pending_.end() || found->second.complete || !found->second.socket) return;
  Pending& pending = found->second;
  pending.received += pending.socket->readAll();
  const qsizetype headEnd = pending.received.indexOf("\r\n\r\n");
  // The limit includes the four bytes of the blank line: at 8192, a head of 8188 bytes passes and
  // one of 8189 is dropped. Without a blank line yet, everything received counts.
  if (headEnd < 0 ? pending.received.size() > limits_.maxHeadBytes
                  : headEnd + 4 > limits_.maxHeadBytes) {
    drop(request);
    return;
  }
  if (headEnd < 0) return;
  // Set before handling: later data is then ignored, and the time limit no longer applies while
  // the request waits for its answer.
  pending.complete = true;
  handle(request, pending.received.left(headEnd));
}

void RedirectListener::handle(std::uint64_t request, const QByteArray& head) {
  const qsizetype lineEnd = head.indexOf("\r\n");
  // Only the request line is looked at: "GET /cb?code=x HTTP/1.1" gives three parts, of which the
  // second is the target.
  const QList<QByteArray> parts = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
  if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) {
    write(request, 400, kNotAwaitedPage);
    return;
  }
  if (parts[0] != "GET") {
    write(request, 405, kNotAwaitedPage);
    return;
  }
  const QByteArray& target = parts[1];
  const qsizetype query = target.indexOf('?');
  const QByteArray path = query < 0 ? target : target.left(query);
  if (path != QByteArray("/") + QByteArray::fromStdString(path_)) {
    write(request, 404, kNotAwaitedPage);
    return;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port()) + target.toStdString();
  // The handler may end the attempt, and close this listener, before it returns.
  const std::weak_ptr<char> alive = alive_;
  const bool waits = handler_ && handler_(request, url);
  // The handler may have destroyed the listener, so no member may be touched until the token has
  // been checked.
  if (alive.expired()) return;
  if (!waits) write(request, 400, kNotAwaitedPage);
}

void RedirectListener::drop(std::uint64_t request) {
  const auto found = pending_.find(request);
  if (found == pending_.end()) return;
  if (QTcpSocket* socket = found->second.socket) {
    // Disconnected first, because abort() emits disconnected, which would enter drop again and
    // erase the entry that found points to. deleteLater is needed since this may run inside one of
    // the socket's own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  pending_.erase(found);
}

void RedirectListener::answer(std::uint64_t request, int statusCode, std::string_view page) {
  write(request, statusCode, page);
}

void RedirectListener::write(std::uint64_t request, int statusCode, std::string_view page) {
  const auto found = pending_.find(request);
  if (found == pending_.end()) return;
  QPointer<QTcpSocket> socket = found->second.socket;
  // Taking the entry out first means a second answer to the same request does nothing, and neither
  // close nor the time limit can cut off the page.
  pending_.erase(found);
  if (!socket) return;
  socket->disconnect(this);
  socket->setParent(&answered_);
  std::string reply = "HTTP/1.1 " + std::to_string(statusCode) + " " +
                      std::string(httpReasonPhrase(statusCode)) + "\r\n";
  reply += "Content-Type: text/plain; charset=utf-8\r\n";
  reply += "Content-Length: " + std::to_string(page.size()) + "\r\n";
  reply += "Cache-Control: no-store\r\n";
  if (statusCode == 405) reply += "Allow: GET\r\n";
  reply += "Connection: close\r\n\r\n";
  reply += page;
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  socket->write(reply.data(), static_cast<qint64>(reply.size()));
  // Closes only after the buffered page has been written.
  socket->disconnectFromHost();
  // A socket that is already unconnected emits no further disconnected signal, so it is released
  // here; a second deleteLater does no harm.
  if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
}

void RedirectListener::close() {
  // The server closes first so that no connection joins while the pending ones are dropped. A
  // second call finds nothing to do, which lets the destructor call this again.
  server_.close();
  while (!pending_.empty()) drop(pending_.begin()->first);
}

}  // namespace pellora::platform
