/*
 * Runs a real StandinServer on loopback and talks to it from the same thread, so a reply can
 * arrive only while waitUntil turns the Qt event loop. Ordinary requests leave through start and
 * come back through finish, which copies the reply into a Response; tests of framing, keep-alive
 * and the connection cap use RawClient to control the bytes and the connection themselves. The
 * server works on the fixture's store and scheduler, so a test can look at the users a request
 * made, and delayed icons stay pending until the test advances the scheduler by hand.
 */
#include "standin/StandinServer.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "StandinTestSupport.h"
#include "platform/core/ManualScheduler.h"

namespace pellora::standin {
namespace {

using nlohmann::json;

// Holds copies, so it stays valid after finish has handed the reply over for deletion. A header
// that was not sent is an empty array, and status stays 0 when no HTTP answer came, as after an
// abort.
struct Response {
  int status = 0;
  QByteArray body;
  // Qt reports 4xx answers as errors too, so tests of plain refusals compare status and leave this
  // field to the tests of broken connections.
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray contentType;
  QByteArray cacheControl;
  QByteArray etag;
  QByteArray lastModified;
};

// GoogleTest builds a new fixture for each test, so users signed up in one test are unknown in the
// next. Servers are locals of the test bodies and are therefore destroyed before the store and
// scheduler they work on.
class StandinServerTest : public testing::Test {
 protected:
  StandinServerTest() {
    // Keeps loopback requests from being sent through a proxy set for the application.
    network.setProxy(QNetworkProxy::NoProxy);
    // This is the only user at the start, which is why the framing test below expects a userCount
    // of 1.
    store.addKnownDevice("known-device");
  }

  /// A server on any free port of 127.0.0.1.
  std::unique_ptr<StandinServer> startServer(StandinServer::Settings settings = {.quiet = true}) {
    auto server = std::make_unique<StandinServer>(store, scheduler, settings);
    const auto port = server->listen(0);
    EXPECT_TRUE(port.has_value());
    // value_or(0) lets a failed listen show up as failed expectations instead of reading an empty
    // optional.
    EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(port.value_or(0)));
    return server;
  }

  // Sends without waiting, so a test can act while the request is pending. The path may carry a
  // query, and the returned reply has to go to finish, which disposes of it.
  QNetworkReply* start(const StandinServer& server, const QByteArray& verb, const std::string& path,
                       const QByteArray& body = {}, const QByteArray& ifNoneMatch = {}) {
    QNetworkRequest request(QUrl(QString::fromStdString(server.baseUrl() + path)));
    if (verb == "POST") {
      request.setHeader(QNetworkRequest::ContentTypeHeader,
                        QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    }
    // An empty tag means no header at all; a test cannot send an empty If-None-Match through here.
    if (!ifNoneMatch.isEmpty()) {
      request.setRawHeader("If-None-Match", ifNoneMatch);
    }
    // The body goes out with POST only; for other verbs it is dropped.
    return verb == "POST" ? network.post(request, body) : network.sendCustomRequest(request, verb);
  }

  // A reply that has not finished after waitUntil's limit fails the expectation but does not stop
  // the test; the fields then hold whatever has arrived so far.
  static Response finish(QNetworkReply* reply) {
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // abort() closes the reply, and reading a closed device makes Qt print a warning.
    response.body = reply->isOpen() ? reply->readAll() : QByteArray();
    response.error = reply->error();
    response.contentType = reply->rawHeader("Content-Type");
    response.cacheControl = reply->rawHeader("Cache-Control");
    response.etag = reply->rawHeader("ETag");
    response.lastModified = reply->rawHeader("Last-Modified");
    // The object goes away on a later turn of the event loop, so the pointer is spent once finish
    // returns.
    reply->deleteLater();
    return response;
  }

  // Blocks until the answer is there. Not for an icon with a delay: nothing advances the scheduler
  // meanwhile, so the wait would run into its time limit.
  Response send(const StandinServer& server, const QByteArray& verb, const std::string& path,
                const QByteArray& body = {}, const QByteArray& ifNoneMatch = {}) {
    return finish(start(server, verb, path, body, ifNoneMatch));
  }

  // The type is compared whole, so an added charset would fail. A body that is not JSON makes
  // parse throw, which ends the test as failed.
  static json jsonOf(const Response& response) {
    EXPECT_EQ(response.contentType, "application/json");
    return json::parse(response.body.toStdString());
  }

  // Twelve offers, numbered from 1, so /icons/13.png is the first icon that does not exist.
  StandinStore store{12};
  // Its time moves only when a test calls advance, which makes delays exact and costs no real
  // waiting.
  platform::ManualScheduler scheduler;
  QNetworkAccessManager network;
};

// Most rows are near misses of a working route: a slash too many or too few, another verb, another
// suffix. UserInfo needs its final slash while Dashboard must not have one. The content type tells
// two refusals apart: an unmatched route gives 404 in HTML, a matched API route with unacceptable
// fields gives 400 in JSON.
TEST_F(StandinServerTest, EachRouteAnswersItsOwnMethodAndPathOnly) {
  const auto server = startServer();
  const struct {
    const char* verb;
    const char* path;
    const char* body;
    int status;
    const char* contentType;
  } rows[] = {
      {"POST", "/index.php/Api/UserInfo/", "user_device_id=known-device&device_type=iOS", 200,
       "application/json"},
      {"POST", "/index.php/Api/UserInfo", "user_device_id=known-device", 404,
       "text/html; charset=utf-8"},
      {"GET", "/index.php/Api/UserInfo/", "", 404, "text/html; charset=utf-8"},
      {"POST", "/index.php/Api/Dashboard", "start=0&limit=5&user_id=17&device_type=iOS", 200,
       "application/json"},
      {"POST", "/index.php/Api/Dashboard", "start=x&limit=5", 400, "application/json"},
      {"POST", "/index.php/Api/Dashboard/", "start=0&limit=5", 404, "text/html; charset=utf-8"},
      {"POST", "/index.php/Api/Signup",
       "user_email=n%40example.com&user_device_id=1111111111111111111111111111111111111111"
       "&social_provider=Facebook&social_provider_id=1",
       200, "application/json"},
      {"POST", "/index.php/Api/Signup", "user_email=n%40example.com&user_device_id=n", 400,
       "application/json"},
      {"GET", "/icons/1.png", "", 200, "image/png"},
      {"GET", "/icons/13.png", "", 404, "text/html; charset=utf-8"},
      {"GET", "/icons/1.jpg", "", 404, "text/html; charset=utf-8"},
      {"GET", "/icons/1.png/x", "", 404, "text/html; charset=utf-8"},
      {"GET", "/stats", "", 200, "application/json"},
      {"GET", "/site/OfferDetailView/2/abc", "", 200, "text/html; charset=utf-8"},
      {"GET", "/site/OfferDetailView/99/abc", "", 404, "text/html; charset=utf-8"},
      {"GET", "/site/OfferDetailView/2", "", 404, "text/html; charset=utf-8"},
      {"GET", "/site/termsandcondition", "", 200, "text/html; charset=utf-8"},
      {"GET", "/site/termsandconditions", "", 404, "text/html; charset=utf-8"},
      {"DELETE", "/site/termsandcondition", "", 404, "text/html; charset=utf-8"},
      {"GET", "/", "", 404, "text/html; charset=utf-8"},
  };
  // The rows share one server and store, so the accepted sign-up stays in the store for the rows
  // after it; none of them depends on it.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.verb) + " " + row.path);
    const Response response = send(*server, row.verb, row.path, row.body);
    EXPECT_EQ(response.status, row.status);
    EXPECT_EQ(response.contentType, row.contentType);
    EXPECT_FALSE(response.body.isEmpty());
  }
}

// The same check is sent before and after the sign-up, so only the sign-up can have changed the
// answer. Comparing the two user ids shows that the device leads to the user just created and not
// to some other one.
TEST_F(StandinServerTest, SignUpMakesTheDeviceKnownToTheDeviceCheck) {
  const auto server = startServer();
  const QByteArray check =
      "user_device_id=0123456789abcdef0123456789abcdef01234567&device_type=iOS";
  EXPECT_EQ(jsonOf(send(*server, "POST", "/index.php/Api/UserInfo/", check))["response"],
            "Device Not Found");

  const json created =
      jsonOf(send(*server, "POST", "/index.php/Api/Signup",
                  "user_name=Dee&user_email=dee%40example.com&user_password="
                  "&user_phone=&user_device_id=0123456789abcdef0123456789abcdef01234567"
                  "&type=Social&social_provider=Facebook&social_provider_id=9"
                  "&user_profile_pic=&device_type=iOS"));
  EXPECT_EQ(created["status"], "Success");
  const json found = jsonOf(send(*server, "POST", "/index.php/Api/UserInfo/", check));
  EXPECT_EQ(found["status"], "Success");
  EXPECT_EQ(found["user_details"]["user_id"], created["user_details"]["user_id"]);
}

TEST_F(StandinServerTest, OfferIconsAreServedByThisServerWithCacheValidators) {
  const auto server = startServer();
  const json page = jsonOf(send(*server, "POST", "/index.php/Api/Dashboard",
                                "start=0&limit=2&user_id=17&device_type=iOS"));
  const std::string iconUrl = page["app_details"][0]["app_image"];
  // The page carries absolute addresses, and the port is known only after listen; a fixed base
  // address in the offers would fail here.
  ASSERT_EQ(iconUrl, server->baseUrl() + "/icons/1.png");

  const Response icon = send(*server, "GET", "/icons/1.png");
  EXPECT_EQ(icon.status, 200);
  EXPECT_EQ(icon.cacheControl, "public, max-age=86400");
  // HTTP wants an entity tag in double quotes, and the quotes are part of the value a client sends
  // back.
  EXPECT_TRUE(icon.etag.startsWith('"') && icon.etag.endsWith('"')) << icon.etag.toStdString();
  EXPECT_TRUE(icon.lastModified.endsWith(" GMT")) << icon.lastModified.toStdString();
  const QImage image = QImage::fromData(icon.body, "PNG");
  EXPECT_EQ(image.size(), QSize(120, 120));

  const Response again = send(*server, "GET", "/icons/1.png");
  EXPECT_EQ(again.body, icon.body) << "the icon is drawn once and served the same";
  EXPECT_EQ(again.etag, icon.etag);
  EXPECT_NE(send(*server, "GET", "/icons/2.png").etag, icon.etag);

  // If-None-Match is compared weakly, so the tag with W/ in front still matches the strong one.
  // The 304 has no body but repeats the tag and the cache lifetime.
  const Response unchanged = send(*server, "GET", "/icons/1.png", {}, "W/" + icon.etag);
  EXPECT_EQ(unchanged.status, 304);
  EXPECT_TRUE(unchanged.body.isEmpty());
  EXPECT_EQ(unchanged.etag, icon.etag);
  EXPECT_EQ(unchanged.cacheControl, "public, max-age=86400");
  EXPECT_EQ(send(*server, "GET", "/icons/1.png", {}, "\"other\"").status, 200);
}

// Four requests count: 1.png three times, as 200, 200 and 304, and 2.png once, under its path
// without the query. The whole JSON is compared, so an extra entry for a refused request or for
// /stats itself would fail.
TEST_F(StandinServerTest, StatsCountServedIconRequestsByPath) {
  const auto server = startServer();
  send(*server, "GET", "/icons/1.png");
  const QByteArray etag = send(*server, "GET", "/icons/1.png").etag;
  send(*server, "GET", "/icons/1.png", {}, etag);  // a 304 is served too
  send(*server, "GET", "/icons/2.png?delay_ms=0");
  send(*server, "GET", "/icons/77.png");            // not an icon: not counted
  send(*server, "GET", "/icons/1.png?delay_ms=x");  // refused: not counted

  const json stats = jsonOf(send(*server, "GET", "/stats"));
  EXPECT_EQ(stats, (json{{"icon_requests", 4},
                         {"icon_requests_by_path", {{"/icons/1.png", 3}, {"/icons/2.png", 1}}}}));
}

TEST_F(StandinServerTest, DelayedIconWaitsForTheScheduler) {
  const struct {
    const char* name;
    const char* query;
    int defaultDelayMs;
    double delaySeconds;
  } rows[] = {
      {"asked delay", "?delay_ms=300", 0, 0.3},
      {"asked delay is capped", "?delay_ms=999999", 0, 5.0},
      {"default delay", "", 40, 0.04},
      {"asked delay replaces the default", "?delay_ms=70", 40, 0.07},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto server = startServer({.iconDelayMs = row.defaultDelayMs, .quiet = true});
    QNetworkReply* reply = start(*server, "GET", std::string("/icons/3.png") + row.query);
    // The request is counted when it arrives, before its delay is over, which makes the count the
    // sign that the server has it. Advancing earlier would use up time before the delay had begun.
    ASSERT_TRUE(waitUntil([&] { return server->iconStats().total() == 1; }));
    // The rows share the scheduler, so this holds only because the row before left nothing
    // pending.
    ASSERT_EQ(scheduler.pendingCount(), 1U);

    scheduler.advance(row.delaySeconds - 0.001);
    EXPECT_EQ(scheduler.pendingCount(), 1U);
    // Gives a reply sent too early the chance to reach the client; without it the next check could
    // not fail.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reply->isFinished());

    scheduler.advance(0.001);
    EXPECT_EQ(scheduler.pendingCount(), 0U);
    const Response response = finish(reply);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(QImage::fromData(response.body, "PNG").size(), QSize(120, 120));
  }
}

// An explicit 0 overrides the default of 40 ms and schedules nothing, so plain send can wait for
// it. A negative delay is refused, not taken as 0.
TEST_F(StandinServerTest, NoDelayAnswersAtOnce) {
  const auto server = startServer({.iconDelayMs = 40, .quiet = true});
  const Response response = send(*server, "GET", "/icons/3.png?delay_ms=0");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(scheduler.pendingCount(), 0U);
  EXPECT_EQ(send(*server, "GET", "/icons/3.png?delay_ms=-1").status, 400);
}

// The first reply comes due at 0.1 s, after its client gave up; the second at 0.2 s, after the
// server was destroyed. Neither may touch what is gone, and nothing may stay pending.
TEST_F(StandinServerTest, DelayedReplyWhoseClientOrServerIsGoneIsDropped) {
  auto server = startServer();
  QNetworkReply* abandoned = start(*server, "GET", "/icons/1.png?delay_ms=100");
  QNetworkReply* orphaned = start(*server, "GET", "/icons/2.png?delay_ms=200");
  // Both requests must have reached the server first, or there would be no delayed replies to
  // drop.
  ASSERT_TRUE(waitUntil([&] { return server->iconStats().total() == 2; }));

  abandoned->abort();
  EXPECT_EQ(finish(abandoned).error, QNetworkReply::OperationCanceledError);
  scheduler.advance(0.1);

  server.reset();
  scheduler.advance(0.1);
  EXPECT_EQ(scheduler.pendingCount(), 0U);
  // The client whose server went away gets an error and is not left waiting.
  EXPECT_NE(finish(orphaned).error, QNetworkReply::NoError);
}

// The log is compared whole, so anything else written to stderr during the capture fails the test
// too. The encoded line break in the last path must stay encoded, which keeps one request on one
// line.
TEST_F(StandinServerTest, LogsMethodPathAndStatusButNoBodyOrQuery) {
  const auto server = startServer({.quiet = false});
  // Starts after the server is listening, so output of the start itself would not count.
  testing::internal::CaptureStderr();
  send(*server, "POST", "/index.php/Api/Signup",
       "user_email=secret%40example.com&user_device_id=d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1"
       "&social_provider=Googleplus&social_provider_id=secret");
  send(*server, "GET", "/icons/1.png?delay_ms=0");
  send(*server, "GET", "/site/OfferDetailView/1/a%0Ab");
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(log,
            "pellora-standin: POST /index.php/Api/Signup 200\n"
            "pellora-standin: GET /icons/1.png 200\n"
            "pellora-standin: GET /site/OfferDetailView/1/a%0Ab 200\n");
}

// A complete sign-up for a device the store does not know. If a badly framed request got through
// with it, userCount would rise and show it.
const QByteArray kSignUpBody =
    "user_name=Dee&user_email=dee%40example.com&user_password=&user_phone="
    "&user_device_id=0123456789abcdef0123456789abcdef01234567&type=Social"
    "&social_provider=Facebook&social_provider_id=9&user_profile_pic=&device_type=iOS";

/// A whole request for the raw client.
QByteArray request(const QByteArray& head, const QByteArray& body = {}) {
  // The head comes without its last line end, so callers can append further header lines to it,
  // each with a leading CRLF.
  return head + "\r\nHost: 127.0.0.1\r\n\r\n" + body;
}

// True once the head is complete and the declared number of body bytes has followed. With the
// blank line found at 100 and a length of 5, that takes 100 + 4 + 5 = 109 bytes; the 16 skips
// "Content-Length: ". The buffer must start with the reply in question.
bool holdsOneReply(const QByteArray& received) {
  const qsizetype headEnd = received.indexOf("\r\n\r\n");
  const qsizetype length = received.indexOf("Content-Length: ");
  return headEnd >= 0 && length >= 0 &&
         received.size() >= headEnd + 4 + received.mid(length + 16).split('\r').front().toInt();
}

// The 413 rows declare far more than they send, so the refusal has to rest on the declared length.
// A body whose end is given in two ways is 400, and chunks without a length are 411. Each row
// opens its own connection because the server closes it after refusing.
TEST_F(StandinServerTest, RequestsOfBadFramingAreAnsweredAndClosedBeforeTheServiceSeesThem) {
  const auto server = startServer();
  const QByteArray signUp = "POST /index.php/Api/Signup HTTP/1.1";
  const struct {
    const char* name;
    QByteArray bytes;
    const char* statusLine;
  } rows[] = {
      {"a declared body of 2 GB", request(signUp + "\r\nContent-Length: 2000000000", kSignUpBody),
       "HTTP/1.1 413"},
      {"a body just over the bound", request(signUp + "\r\nContent-Length: 65537", kSignUpBody),
       "HTTP/1.1 413"},
      {"a head over the bound",
       request("GET /site/termsandcondition HTTP/1.1\r\nX: " + QByteArray(17000, 'x')),
       "HTTP/1.1 431"},
      {"a length and chunks",
       request(signUp + "\r\nTransfer-Encoding: chunked\r\nContent-Length: " +
                   QByteArray::number(kSignUpBody.size()),
               kSignUpBody),
       "HTTP/1.1 400"},
      {"two lengths",
       request(signUp + "\r\nContent-Length: 5\r\nContent-Length: " +
                   QByteArray::number(kSignUpBody.size()),
               kSignUpBody),
       "HTTP/1.1 400"},
      {"chunks alone", request(signUp + "\r\nTransfer-Encoding: chunked", "0\r\n\r\n"),
       "HTTP/1.1 411"},
      {"line ends without CR",
       "POST /index.php/Api/Signup HTTP/1.1\nContent-Length: " +
           QByteArray::number(kSignUpBody.size()) + "\n\n" + kSignUpBody,
       "HTTP/1.1 400"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RawClient client(server->connections()->serverPort());
    client.send(row.bytes);
    // Without a condition, receive waits until the server closes the connection, so a second
    // answer would be in the buffer as well.
    const QByteArray& received = client.receive();
    EXPECT_TRUE(received.startsWith(row.statusLine)) << received.left(200).toStdString();
    EXPECT_TRUE(client.closed());
    EXPECT_EQ(received.count("HTTP/1.1 "), 1) << "only the refusal answers";
    EXPECT_EQ(store.userCount(), 1U) << "the sign-up never reached the store";
  }
  // The refusals must not have harmed the server for later clients.
  EXPECT_EQ(send(*server, "GET", "/site/termsandcondition").status, 200);
}

// Sends three requests over one connection. If the end of a body were misjudged, the next request
// would be read from the wrong place, hence a GET without a body between two POSTs. The final
// count of 2 is the fixture's user plus the one signed up here.
TEST_F(StandinServerTest, AConnectionKeptAliveIsFollowedThroughItsBodies) {
  const auto server = startServer();
  RawClient client(server->connections()->serverPort());
  const QByteArray requests[] = {
      request("POST /index.php/Api/Signup HTTP/1.1\r\nContent-Length: " +
                  QByteArray::number(kSignUpBody.size()),
              kSignUpBody),
      request("GET /site/termsandcondition HTTP/1.1"),
      request("POST /index.php/Api/UserInfo/ HTTP/1.1\r\nContent-Length: 5", "x=%0A"),
  };
  for (const QByteArray& bytes : requests) {
    SCOPED_TRACE(bytes.left(30).toStdString());
    // holdsOneReply looks at the first reply in the buffer; an old one left there would end the
    // wait at once.
    client.clear();
    client.send(bytes);
    EXPECT_TRUE(client.receive(holdsOneReply).startsWith("HTTP/1.1 200"));
    EXPECT_FALSE(client.closed());
  }
  EXPECT_EQ(store.userCount(), 2U);
}

TEST_F(StandinServerTest, ConnectionsBeyondTheCapAreRefusedUntilOneCloses) {
  const auto server = startServer({.quiet = true, .maxConnections = 3});
  const std::uint16_t port = server->connections()->serverPort();
  // RawClient holds a socket and a handler bound to its own address, so it cannot be moved when
  // the vector grows; the pointers can.
  std::vector<std::unique_ptr<RawClient>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(open.back()->connected());
  }
  // A client counts as connected as soon as the system has taken the connection, which can be
  // before the server has accepted it. Without this wait the next client might not be the one
  // beyond the cap.
  ASSERT_TRUE(waitUntil([&] { return server->connections()->openConnections() == 3; }));

  RawClient beyond(port);
  EXPECT_TRUE(beyond.receive().startsWith("HTTP/1.1 503")) << "answered at once, unasked";
  EXPECT_TRUE(beyond.closed());
  // A refused connection takes no place.
  EXPECT_EQ(server->connections()->openConnections(), 3);

  open.front()->close();
  // The place is free only when the server has noticed the close; connecting earlier could bring
  // another 503.
  ASSERT_TRUE(waitUntil([&] { return server->connections()->openConnections() == 2; }));
  RawClient next(port);
  next.send(request("GET /site/termsandcondition HTTP/1.1"));
  EXPECT_TRUE(next.receive(holdsOneReply).startsWith("HTTP/1.1 200"));
}

}  // namespace
}  // namespace pellora::standin
