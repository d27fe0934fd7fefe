/*
 * Drives BrowserStandin through real redirects on loopback and checks where it ends. The fixture
 * runs a StandinServer for the consent pages and a Listener in the role of the client.
 * authorizeUrl() builds the request that points the first at the second, and visit() loads it with
 * a fresh browser and waits for the outcome. The listener records each target, so a test can
 * compare what the browser reports with what was really asked for. A last test checks the
 * page-to-text conversion alone.
 */
#include "standin/browser/BrowserStandin.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include "StandinTestSupport.h"
#include "platform/core/ManualScheduler.h"
#include "service/FormEncoding.h"
#include "standin/FormFields.h"
#include "standin/OAuthSecrets.h"
#include "standin/StandinServer.h"

namespace pellora::standin {
namespace {

/// A client's loopback listener: its redirect path sends the browser on to a relative "/done",
/// which answers with a page. It keeps the targets it was asked for.
class Listener {
 public:
  Listener() {
    // Port 0 lets the system choose a free port, which redirectUri() reads back.
    server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One newConnection signal can stand for several waiting connections, so all of them are
      // taken.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray head = socket->readAll();
          // The target is the second word of the request line: "GET /done HTTP/1.1" gives "/done".
          // value(1) is empty when there is no second word.
          const QByteArray target = head.split(' ').value(1);
          targets.push_back(target.toStdString());
          socket->write(
              target.startsWith("/done")
                  ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                               "Content-Length: 62\r\nConnection: close\r\n\r\n"
                               "<html><body><h1>Signed in</h1><p>Close me.</p></body></html>")
                  : QByteArray("HTTP/1.1 302 Found\r\nLocation: /done\r\n"
                               "Content-Length: 0\r\nConnection: close\r\n\r\n"));
          // Closes only after the pending reply has been written, so the answer is not cut off.
          socket->disconnectFromHost();
        });
      }
    });
  }

  [[nodiscard]] std::string redirectUri() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/callback";
  }

  std::vector<std::string> targets;

 private:
  QTcpServer server_;
};

class BrowserStandinTest : public testing::Test {
 protected:
  BrowserStandinTest() {
    // Keeps a proxy set on the machine from taking the loopback requests.
    network.setProxy(QNetworkProxy::NoProxy);
    server.listen(0);
  }

  std::optional<BrowserStandin::Outcome> visit(const QUrl& url, bool allow) {
    BrowserStandin browser(network, allow);
    std::optional<BrowserStandin::Outcome> outcome;
    browser.visit(url, [&outcome](const BrowserStandin::Outcome& o) { outcome = o; });
    // Waiting here keeps the browser and the captured outcome alive until the callback runs. On a
    // timeout the result is empty, so callers assert that it has a value before reading it.
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    return outcome;
  }

  [[nodiscard]] QUrl authorizeUrl(const std::string& path) const {
    // The state holds '/' and '+', which must be escaped in a query; an unescaped '+' would come
    // back as a space. The verifier behind the challenge has 50 characters, within the 43 to 128
    // that PKCE allows.
    const service::FormField fields[] = {{"response_type", "code"},
                                         {"client_id", "client-1"},
                                         {"redirect_uri", listener.redirectUri()},
                                         {"scope", "email"},
                                         {"state", "s/1+2"},
                                         {"code_challenge", s256Challenge(std::string(50, 'v'))},
                                         {"code_challenge_method", "S256"}};
    return QUrl::fromEncoded(
        QByteArray::fromStdString(server.baseUrl() + path + "?" + service::formBody(fields)));
  }

  // The server is built from the store and the scheduler, so both are declared before it and
  // destroyed after it.
  StandinStore store{5};
  platform::ManualScheduler scheduler;
  StandinServer server{store, scheduler, {.quiet = true}};
  QNetworkAccessManager network;
  Listener listener;
};

// Each row makes the same trip: the consent page, a redirect to /callback with a code or an error,
// a redirect to the relative /done, then a page with status 200. The last row takes the Facebook
// path without a version.
TEST_F(BrowserStandinTest, FollowsAConsentToTheClientsListener) {
  const struct {
    const char* path;
    bool allow;
    const char* field;  // what the listener's query must hold
  } rows[] = {
      {"/google/o/oauth2/v2/auth", true, "code"},
      {"/facebook/v19.0/dialog/oauth", true, "code"},
      {"/google/o/oauth2/v2/auth", false, "error"},
      {"/facebook/dialog/oauth", false, "error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.path) + (row.allow ? " continue" : " cancel"));
    // All rows share one listener, so old targets would spoil the count of two.
    listener.targets.clear();
    const auto outcome = visit(authorizeUrl(row.path), row.allow);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->reachedPage) << outcome->error;
    EXPECT_EQ(outcome->status, 200);
    EXPECT_EQ(outcome->text, "Signed in\nClose me.\n");
    ASSERT_EQ(listener.targets.size(), 2U) << "the redirect, then the relative /done";
    const std::string& callback = listener.targets[0];
    ASSERT_TRUE(callback.starts_with("/callback?")) << callback;
    EXPECT_EQ(callback.find('#'), std::string::npos) << "no fragment goes on the wire";
    const FormFields query = FormFields::parse(callback.substr(callback.find('?') + 1));
    // The value is compared after decoding, so the state must survive being escaped on the way out
    // and again on the way back.
    EXPECT_EQ(query.value("state"), "s/1+2");
    EXPECT_TRUE(query.value(row.field).has_value()) << callback;
    EXPECT_EQ(listener.targets[1], "/done");
  }
}

TEST_F(BrowserStandinTest, EndsOnAnErrorPageAndFailsWithoutOne) {
  // A request with nothing but a client id ends on the provider's own page with status 400. That
  // counts as a page reached, unlike the failures below.
  const auto refused =
      visit(QUrl(QString::fromStdString(server.baseUrl() + "/google/o/oauth2/v2/auth?client_id=x")),
            true);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->reachedPage) << "a provider's error page is a page";
  EXPECT_EQ(refused->status, 400);

  // Listening and closing again yields a port that was free a moment ago, so that a connection to
  // it is refused.
  QTcpServer closed;
  closed.listen(QHostAddress(QHostAddress::LocalHost), 0);
  const quint16 port = closed.serverPort();
  closed.close();
  for (const QString& url :
       {QStringLiteral("http://127.0.0.1:%1/").arg(port), QStringLiteral("https://127.0.0.1/")}) {
    SCOPED_TRACE(url.toStdString());
    const auto failed = visit(QUrl(url), true);
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->reachedPage);
    EXPECT_FALSE(failed->error.empty());
  }
}

TEST(BrowserStandinTextTest, TextOfAPageDropsMarkupAndHiddenParts) {
  // The title, style and script vanish with their content, the line break inside "one\n two" folds
  // to one space, entities are decoded, and each block ends in a newline.
  EXPECT_EQ(BrowserStandin::textOf("<html><head><title>T</title><style>p{}</style></head>"
                                   "<body><h1>A &amp; B</h1>\n  <p>one\n two</p><script>x()"
                                   "</script><p>Zoë &lt;3</p></body></html>"),
            "A & B\none two\nZoë <3\n");
  EXPECT_EQ(BrowserStandin::textOf("plain text"), "plain text\n");
  EXPECT_EQ(BrowserStandin::textOf(""), "");
}

}  // namespace
}  // namespace pellora::standin
