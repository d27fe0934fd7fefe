#include "standin/StandinServer.h"

#include <cstdio>
#include <memory>

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "standin/IconRoute.h"

namespace pellora::standin {
namespace {

using Method = QHttpServerRequest::Method;

// Copies nothing: the view is good only while the byte array lives unchanged.
std::string_view viewOf(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

/// A request header by name, compared without regard to letter case; empty when absent.
QByteArray headerOf(const QHttpServerRequest& request, const QByteArray& name) {
  // With a repeated header the first one wins.
  for (const auto& [key, value] : request.headers()) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) {
      return value;
    }
  }
  return {};
}

/// What the log line names of a request: its method and its path, percent-encoded so that no
/// byte of the request can break the line.
struct RequestLine {
  QByteArray method;
  QByteArray path;
};

RequestLine requestLine(const QHttpServerRequest& request) {
  // valueToKey gives null for a value without a name of its own, hence "UNKNOWN". Qt's names are
  // in mixed case, so "Get" is turned into "GET".
  const char* key = QMetaEnum::fromType<Method>().valueToKey(static_cast<int>(request.method()));
  return {QByteArray(key != nullptr ? key : "UNKNOWN").toUpper(),
          request.url().path(QUrl::FullyEncoded).toLatin1()};
}

void logRequest(const RequestLine& line, int status) {
  std::fprintf(stderr, "pellora-standin: %s %s %d\n", line.method.constData(),
               line.path.constData(), status);
}

// The order is fixed by HTTP: status line, headers, then body. Both the direct and the delayed
// replies come through here.
void writeReply(QHttpServerResponder& responder, const Reply& reply) {
  responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
  // An empty type means no header at all, as in the 304 reply to an icon request.
  if (!reply.contentType.empty()) {
    responder.writeHeader("Content-Type", QByteArray::fromStdString(reply.contentType));
  }
  for (const auto& [name, value] : reply.headers) {
    responder.writeHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  // A 304 has no body, and its length would describe the body it stands for: leave it out.
  if (reply.status != 304) {
    // Tells the client where the body ends when the connection stays open.
    responder.writeHeader("Content-Length",
                          QByteArray::number(static_cast<qsizetype>(reply.body.size())));
  }
  // Writing the body, even an empty one, ends the header block.
  responder.writeBody(reply.body.data(), static_cast<qint64>(reply.body.size()));
}

}  // namespace

// The service starts with an empty base URL, which listen replaces once the port is known.
StandinServer::StandinServer(StandinStore& store, platform::Scheduler& scheduler, Settings settings)
    : store_(store),
      scheduler_(scheduler),
      settings_(settings),
      service_(store, std::string{}),
      site_(store),
      icons_(QDateTime::currentDateTimeUtc()),
      facebook_(scheduler, settings.facebook),
      google_(scheduler, settings.google) {
  // The handlers capture this. They are held by server_, a member, and the class cannot be copied,
  // so the pointer stays right for as long as they exist.
  addRoutes();
}

StandinServer::~StandinServer() = default;

std::optional<std::uint16_t> StandinServer::listen(std::uint16_t port) {
  // Copied so that the callback below holds a plain value and no reference to this object.
  const bool quiet = settings_.quiet;
  auto connections = std::make_unique<GuardedTcpServer>(
      GuardedTcpServer::Limits{settings_.maxConnections, settings_.requestLimits},
      [quiet](const FramingRefusal& refusal) {
        if (!quiet) {
          std::fprintf(stderr, "pellora-standin: refused a request %d: %s\n", refusal.status,
                       refusal.reason.c_str());
        }
      });
  // On failure the unique_ptr deletes the socket, and port_ and connections_ keep their former
  // values.
  if (!connections->listen(QHostAddress(QHostAddress::LocalHost), port)) {
    return std::nullopt;
  }
  // Read back from the socket, because asking for port 0 lets the system choose one.
  port_ = connections->serverPort();
  // The plain pointer is kept before release gives the ownership to server_.
  connections_ = connections.get();
  server_.bind(connections.release());
  // baseUrl reads port_, so these two calls have to come after it is set.
  service_.setPublicBaseUrl(baseUrl());
  google_.setPublicBaseUrl(baseUrl());
  return port_;
}

// Before a successful listen port_ is 0, and the result names port 0.
std::string StandinServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void StandinServer::addRoutes() {
  // A handler per endpoint; every other address, and a known address asked with another
  // method, falls through to the 404 page.
  const auto post = [this](const char* path, auto build) {
    server_.route(
        QString::fromLatin1(path), Method::Post,
        [this, build](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
          // Held in a variable so that the bytes outlive the view that build reads.
          const QByteArray body = request.body();
          respond(request, responder, build(viewOf(body)));
        });
  };
  post("/index.php/Api/UserInfo/",
       [this](std::string_view body) { return service_.deviceCheck(body); });
  post("/index.php/Api/Dashboard",
       [this](std::string_view body) { return service_.offerPage(body); });
  post("/index.php/Api/Signup", [this](std::string_view body) { return service_.signUp(body); });

  server_.route(
      QStringLiteral("/icons/<arg>"), Method::Get,
      [this](const QString& fileName, const QHttpServerRequest& request,
             QHttpServerResponder&& responder) { respondWithIcon(fileName, request, responder); });
  server_.route(QStringLiteral("/stats"), Method::Get,
                [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  respond(request, responder, iconStats_.reply());
                });
  server_.route(QStringLiteral("/site/OfferDetailView/<arg>/<arg>"), Method::Get,
                [this](const QString& offerId, const QString& deviceId,
                       const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  respond(request, responder,
                          site_.offerDetail(offerId.toStdString(), deviceId.toStdString()));
                });
  server_.route(QStringLiteral("/site/termsandcondition"), Method::Get,
                [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  respond(request, responder, SitePages::terms());
                });
  // Also receives the provider addresses, which have no routes of their own. value_or builds the
  // 404 page even when a provider has answered; that costs a string and changes no state.
  server_.setMissingHandler(
      [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        respond(request, responder, providerReply(request).value_or(SitePages::notFound()));
      });
}

std::optional<Reply> StandinServer::providerReply(const QHttpServerRequest& request) {
  ProviderRequest provider;
  provider.method = requestLine(request).method.toStdString();
  // The path and the query stay percent-encoded here, so the provider sees them before any
  // decoding.
  provider.path = request.url().path(QUrl::FullyEncoded).toStdString();
  provider.query = request.url().query(QUrl::FullyEncoded).toStdString();
  provider.body = request.body().toStdString();
  provider.authorization = headerOf(request, "Authorization").toStdString();
  // The slash belongs to the prefix: "/facebook" alone and "/facebookx" give nothing and end at
  // the 404 page.
  if (provider.path.starts_with("/facebook/")) {
    return facebook_.handle(provider);
  }
  if (provider.path.starts_with("/google/")) {
    return google_.handle(provider);
  }
  return std::nullopt;
}

void StandinServer::respondWithIcon(const QString& fileName, const QHttpServerRequest& request,
                                    QHttpServerResponder& responder) {
  const auto number = iconNumberFromFileName(fileName.toStdString());
  // Null for a file name without a number as well as for a number outside the seeded offers, so
  // both get the 404 page.
  const Offer* offer = number ? store_.offerByNumber(*number) : nullptr;
  if (offer == nullptr) {
    respond(request, responder, SitePages::notFound());
    return;
  }
  int delayMs = settings_.iconDelayMs;
  const QUrlQuery query = request.query();
  // A delay in the request replaces the configured one, even with 0: "?delay_ms=0" is answered at
  // once on a server started with a delay.
  if (query.hasQueryItem(QStringLiteral("delay_ms"))) {
    const auto asked = parseDelayMs(query.queryItemValue(QStringLiteral("delay_ms")).toStdString());
    // Returns before the request is recorded, so a bad delay does not count in the icon
    // statistics, and neither does an unknown icon.
    if (!asked) {
      Reply bad;
      bad.status = 400;
      bad.contentType = "text/plain; charset=utf-8";
      bad.body = "delay_ms must be a whole number of milliseconds\n";
      respond(request, responder, bad);
      return;
    }
    delayMs = *asked;
  }

  // Copied out of the request now, because the delayed reply is logged when the request may be
  // gone.
  const RequestLine line = requestLine(request);
  // Counted before the delay and before the 304 test, so the statistics include requests that are
  // answered with 304 or given up by the client.
  iconStats_.record(viewOf(line.path));
  const IconLibrary::Icon& icon = icons_.icon(*offer);
  Reply reply;
  // Sent with 200 and 304 alike, so a client that revalidates gets the cache headers again.
  reply.headers = {{"Cache-Control", "public, max-age=86400"},
                   {"ETag", icon.etag.toStdString()},
                   {"Last-Modified", icons_.lastModified().toStdString()}};
  // The client already has this image: the reply carries neither a type nor a body.
  if (ifNoneMatchHolds(headerOf(request, "If-None-Match").toStdString(), icon.etag.toStdString())) {
    reply.status = 304;
  } else {
    reply.contentType = "image/png";
    reply.body = icon.png.toStdString();
  }

  if (delayMs <= 0) {
    respond(request, responder, reply);
    return;
  }
  // The reply waits on the scheduler. It holds the responder and a guard on its socket, never
  // the server: a client that gives up, or a server that is gone, leaves nothing to write to.
  auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
  // A QPointer turns null by itself when the socket is deleted.
  QPointer<QTcpSocket> socket(held->socket());
  const bool quiet = settings_.quiet;
  // The scheduler counts in seconds: 250 ms becomes 0.25.
  scheduler_.performAfterDelay(
      delayMs / 1000.0, [held, socket, reply = std::move(reply), line, quiet] {
        if (socket.isNull() || socket->state() != QAbstractSocket::ConnectedState) {
          return;
        }
        // Does the work of respond by hand, since respond needs the request and the server. A
        // client that has left gets neither a reply nor a log line.
        writeReply(*held, reply);
        if (!quiet) {
          logRequest(line, reply.status);
        }
      });
}

void StandinServer::respond(const QHttpServerRequest& request, QHttpServerResponder& responder,
                            const Reply& reply) const {
  writeReply(responder, reply);
  if (!settings_.quiet) {
    logRequest(requestLine(request), reply.status);
  }
}

}  // namespace pellora::standin
