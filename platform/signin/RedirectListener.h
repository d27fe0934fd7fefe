#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include "platform/core/Scheduler.h"

class QTcpSocket;

namespace pellora::platform {

/// What a request to the listener may take.
struct RedirectListenerLimits {
  qsizetype maxHeadBytes = 8 * 1024;
  double requestSeconds = 5.0;
};

/// The loopback listener that a sign-in's browser is redirected to: 127.0.0.1 only, GET on its
/// own path only, small requests only. Every other request gets a short plain page saying it is
/// not what the application waits for; a request head over the size limit, or one that is not
/// complete within the time limit, is dropped without a word.
class RedirectListener final : public QObject {
 public:
  using Limits = RedirectListenerLimits;
  /// Given each complete GET on the path with the URL as the browser asked for it
  /// ("http://127.0.0.1:PORT/PATH?QUERY"); whether the request now waits for answer().
  using Handler = std::function<bool(std::uint64_t request, const std::string& url)>;

  /// answered keeps the answered requests' sockets until their page is written, also after the
  /// listener is gone.
  RedirectListener(Scheduler& scheduler, QObject& answered, Limits limits = {});
  ~RedirectListener() override;
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;

  /// Listens on 127.0.0.1 at port (0: a free one) for GET /path; false when it cannot (the
  /// port is taken).
  bool listen(std::uint16_t port, std::string path, Handler handler);
  [[nodiscard]] std::uint16_t port() const;
  /// "http://127.0.0.1:PORT/PATH": where the browser is to come back.
  [[nodiscard]] std::string redirectURI() const;

  /// Writes a plain-text page to a request that waits, then closes its connection.
  void answer(std::uint64_t request, int statusCode, std::string_view page);
  /// Stops listening and drops every request that does not have its page yet.
  void close();

  /// The page for requests that are not the awaited one.
  static constexpr std::string_view kNotAwaitedPage =
      "This is not the request that Pellora is waiting for. You can close this page.\n";

 private:
  struct Pending {
    QPointer<QTcpSocket> socket;
    QByteArray received;
    bool complete = false;
  };

  void accept();
  void read(std::uint64_t request);
  void handle(std::uint64_t request, const QByteArray& head);
  void drop(std::uint64_t request);
  void write(std::uint64_t request, int statusCode, std::string_view page);

  Scheduler& scheduler_;
  QObject& answered_;
  Limits limits_;
  QTcpServer server_;
  std::string path_;
  Handler handler_;
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t nextRequest_ = 1;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pellora::platform
