/*
 * Runs a TCP server on a thread of its own and feeds each client a fixed head, then single spaces
 * at an interval. The constructor waits until the server listens, so the port is known before
 * url() can be called. From then on serve() and the socket and timer callbacks run on that thread,
 * and they read members that are not changed again. The destructor deletes the server there before
 * it stops the thread.
 */
#include "DrippingHTTPServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

DrippingHTTPServer::DrippingHTTPServer(std::string head, std::chrono::milliseconds interval,
                                       std::chrono::milliseconds giveUpAfter)
    : head_(std::move(head)), interval_(interval), giveUpAfter_(giveUpAfter) {
  thread_.start();
  auto* context = new QObject;
  context->moveToThread(&thread_);
  QMetaObject::invokeMethod(
      context,
      [this, context] {
        server_ = new QTcpServer;
        // Port 0 lets the system choose a free port, which is read back on the next line.
        server_->listen(QHostAddress::LocalHost, 0);
        port_ = server_->serverPort();
        QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { serve(); });
        delete context;
      },
      Qt::BlockingQueuedConnection);
}

DrippingHTTPServer::~DrippingHTTPServer() {
  // Sockets and their timers are descendants of the server and go with it, on the thread they live
  // on; this must come before quit(), while the event loop can still run the call.
  QMetaObject::invokeMethod(
      server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

std::string DrippingHTTPServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void DrippingHTTPServer::serve() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(server_);
    // The head goes once the request has come; then a byte per interval.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      socket->readAll();
      // readyRead can come several times for one request; the property keeps a connection to one
      // head and one timer.
      if (socket->property("answered").toBool()) return;
      socket->setProperty("answered", true);
      socket->write(head_.data(), static_cast<qint64>(head_.size()));
      auto* drip = new QTimer(socket);
      // Counted for each connection from the first bytes of its request, and copied into the
      // timer's callback.
      const QDeadlineTimer end(giveUpAfter_);
      QObject::connect(drip, &QTimer::timeout, socket, [socket, end] {
        if (end.hasExpired()) {
          socket->disconnectFromHost();
          return;
        }
        socket->write(" ", 1);
      });
      drip->start(interval_);
    });
  }
}
