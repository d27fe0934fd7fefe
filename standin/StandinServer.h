#pragma once
// The stand-in's HTTP server: the service's endpoints, its web site and the icons, on loopback.

#include <cstdint>
#include <optional>
#include <string>

#include <QHttpServer>

#include "platform/core/Scheduler.h"
#include "standin/FacebookProvider.h"
#include "standin/GoogleProvider.h"
#include "standin/GuardedTcpServer.h"
#include "standin/IconLibrary.h"
#include "standin/IconRequestStats.h"
#include "standin/Reply.h"
#include "standin/ServiceReplies.h"
#include "standin/SitePages.h"
#include "standin/StandinStore.h"

class QHttpServerRequest;
class QHttpServerResponder;

namespace pellora::standin {

/// Routes every request to the reply builders (the service, its site, the icons, and under
/// /facebook and /google the providers' stand-ins) and writes one log line per request (method,
/// path, status; never a body, never a query). Its connections go through GuardedTcpServer:
/// a capped number, each request held to RequestFraming's rules. Everything runs on the thread
/// that made it.
class StandinServer {
 public:
  struct Settings {
    /// Delay of every icon reply in milliseconds, unless the request names its own delay_ms.
    int iconDelayMs = 0;
    bool quiet = false;
    /// Open connections at most (fewer when the descriptor limit is low).
    int maxConnections = 256;
    RequestLimits requestLimits = {};
    ProviderSettings facebook = {};
    ProviderSettings google = {};
  };

  /// Delayed icon replies are scheduled on `scheduler`; store and scheduler must outlive it.
  StandinServer(StandinStore& store, platform::Scheduler& scheduler, Settings settings);
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  /// Listens on 127.0.0.1 only (0 for any free port); the bound port, or nothing when it
  /// cannot be had.
  std::optional<std::uint16_t> listen(std::uint16_t port);
  /// "http://127.0.0.1:<port>" once listening.
  [[nodiscard]] std::string baseUrl() const;

  [[nodiscard]] const IconRequestStats& iconStats() const { return iconStats_; }
  /// The listening socket once listening, else null.
  [[nodiscard]] const GuardedTcpServer* connections() const { return connections_; }

 private:
  void addRoutes();
  void respondWithIcon(const QString& fileName, const QHttpServerRequest& request,
                       QHttpServerResponder& responder);
  void respond(const QHttpServerRequest& request, QHttpServerResponder& responder,
               const Reply& reply) const;
  /// The providers' reply to a request under their prefixes; nothing for any other.
  [[nodiscard]] std::optional<Reply> providerReply(const QHttpServerRequest& request);

  StandinStore& store_;
  platform::Scheduler& scheduler_;
  Settings settings_;
  ServiceReplies service_;
  SitePages site_;
  IconLibrary icons_;
  IconRequestStats iconStats_;
  FacebookProvider facebook_;
  GoogleProvider google_;
  QHttpServer server_;
  GuardedTcpServer* connections_ = nullptr;  // owned by server_
  std::uint16_t port_ = 0;
};

}  // namespace pellora::standin
