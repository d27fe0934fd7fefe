// What bounds a load: the size of its reply, the time a blocking load may take, where it may be
// redirected, and that a request with a body is sent once.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "LoopbackHTTPServer.h"
#include "NetTestSupport.h"
#include "fakes/LogCapture.h"
#include "platform/net/QtURLLoadingSystem.h"

namespace {

using namespace std::chrono_literals;
using pellora::fakes::LogCapture;
using pellora::platform::LoadLimits;
using pellora::platform::QtURLLoadingSystem;
using pellora::platform::RedirectPolicy;
using pellora::platform::URLRequest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Other values here depend on 64: the expected texts spell out "64 bytes", and the chunked reply
// needs a limit of at least 48 and below 96.
constexpr std::size_t kLimit = 64;

// Picks the reply by path alone, with any query cut off first. A path with no case of its own,
// such as /echo, is answered with the request's method and body.
std::optional<std::string> replies(const WireRequest& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  const std::string large(kLimit + 1, 'x');
  if (path == "/at-limit") return LoopbackHTTPServer::reply(200, std::string(kLimit, 'x'));
  if (path == "/declared") return LoopbackHTTPServer::reply(200, large);
  // No length: the body ends with the connection, and is counted as it comes.
  if (path == "/undeclared") return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + large;
  // Chunk sizes are hexadecimal, so 30 means 48 bytes. Either chunk fits the limit of 64 and only
  // their sum of 96 exceeds it, so the bytes must be counted across chunks.
  if (path == "/chunked") {
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
           "30\r\n" +
           large.substr(0, 48) + "\r\n30\r\n" + large.substr(0, 48) + "\r\n0\r\n\r\n";
  }
  if (path == "/closed") return std::string();
  if (path == "/garbage") return std::string("GARBAGE\r\n\r\n");
  if (path == "/same-origin-302") return LoopbackHTTPServer::reply(302, "", "Location: /echo\r\n");
  if (path == "/same-origin-307") return LoopbackHTTPServer::reply(307, "", "Location: /echo\r\n");
  // The echo shows what arrived after a redirect: "GET:" when the method was changed and the body
  // dropped, "POST:" and the body when both were kept.
  return LoopbackHTTPServer::reply(200, request.method + ":" + request.body);
}

// A request with a body, under the service's limits unless a test passes its own.
URLRequest post(std::string url, LoadLimits limits = pellora::platform::kServiceLoadLimits) {
  URLRequest request;
  request.url = std::move(url);
  request.method = "POST";
  request.body = "user_device_id=abc&device_type=iOS";
  request.limits = limits;
  return request;
}

class LoadBoundsTest : public testing::Test {
 protected:
  // The default deadline of 60 s is far longer than these loopback loads need, so it matters only
  // to a test that passes a shorter one.
  std::unique_ptr<QtURLLoadingSystem> makeSystem(std::chrono::milliseconds deadline = 60s) {
    auto system = std::make_unique<QtURLLoadingSystem>(cacheDirectory_.path(), 60s, deadline);
    system->installSharedURLCache(pellora::platform::SharedURLCache::kDefaultMemoryCapacity,
                                  pellora::platform::SharedURLCache::kDefaultDiskCapacity);
    return system;
  }

  /// The events of a connection for request, run to its end.
  static std::shared_ptr<ConnectionLog> connect(QtURLLoadingSystem& system,
                                                const URLRequest& request) {
    // Shared by the delegate, which records into it, and the caller, which reads it after the
    // connection has ended.
    auto log = std::make_shared<ConnectionLog>();
    const auto connection =
        system.connectionWithRequest(request, std::make_shared<RecordingDelegate>(log));
    EXPECT_NE(connection, nullptr);
    EXPECT_TRUE(runEventsUntil([&] { return log->ended(); }));
    return log;
  }

  // A member, so the cache directory outlives the systems that the test bodies create and destroy.
  QTemporaryDir cacheDirectory_;
  LoopbackHTTPServer server_{replies};
};

// A reply of exactly 64 bytes is whole, so the limit is inclusive. One of 65 bytes, or 96 in
// chunks, fails with no partial body handed back.
TEST_F(LoadBoundsTest, AReplyBeyondItsLimitFailsLikeABrokenConnection) {
  const LoadLimits limits{kLimit, RedirectPolicy::SameOrigin};
  auto system = makeSystem();
  EXPECT_EQ(system->sendSynchronousRequest(post(server_.url("/at-limit"), limits)),
            std::string(kLimit, 'x'));

  for (const char* path : {"/declared", "/undeclared", "/chunked"}) {
    SCOPED_TRACE(path);
    const std::string reason = "the reply from " + server_.url(path) + " exceeded 64 bytes";
    {
      // This capture ends with its block, before the one for the connection starts, so the three
      // lines of the blocking loads are not counted against the connection.
      LogCapture capture;
      EXPECT_EQ(system->sendSynchronousRequest(post(server_.url(path), limits)), std::nullopt);
      EXPECT_EQ(system->contentsOfURL(server_.url(path), limits), std::nullopt);
      EXPECT_EQ(system->stringWithContentsOfURL(server_.url(path), limits), std::nullopt);
      EXPECT_THAT(capture.texts(), ElementsAre("URL loading: " + reason, "URL loading: " + reason,
                                               "URL loading: " + reason));
    }
    LogCapture capture;
    const auto log = connect(*system, post(server_.url(path), limits));
    EXPECT_EQ(log->events.back(), "failure");
    EXPECT_EQ(log->error, reason);
    EXPECT_LE(log->body.size(), kLimit) << "no byte past the limit reaches the delegate";
    EXPECT_THAT(capture.texts(), IsEmpty()) << "the delegate tells of a connection's failure";
  }
}

// Pins the default limits from outside. A service request and contentsOfURL take 4 MiB (4194304
// bytes) and refuse one byte more; stringWithContentsOfURL takes 1 MiB and refuses 4 MiB, so its
// limit lies somewhere from the one up to just below the other.
TEST_F(LoadBoundsTest, EachKindOfLoadHasALimitThatFitsWhatItCarries) {
  const std::string large(std::size_t{4} << 20, 'x');
  LoopbackHTTPServer sized([&](const WireRequest& request) -> std::optional<std::string> {
    if (request.target == "/small") return LoopbackHTTPServer::reply(200, large.substr(0, 1 << 20));
    // Every target but /small gets the full 4 MiB, and /over a single byte on top.
    return LoopbackHTTPServer::reply(200, large + (request.target == "/over" ? "x" : ""));
  });
  auto system = makeSystem();

  EXPECT_EQ(system->sendSynchronousRequest(post(sized.url("/full")))->size(), large.size());
  EXPECT_EQ(system->sendSynchronousRequest(post(sized.url("/over"))), std::nullopt);
  EXPECT_EQ(system->contentsOfURL(sized.url("/full"))->size(), large.size());
  EXPECT_EQ(system->contentsOfURL(sized.url("/over")), std::nullopt);
  EXPECT_EQ(system->stringWithContentsOfURL(sized.url("/small"))->size(), std::size_t{1} << 20);
  EXPECT_EQ(system->stringWithContentsOfURL(sized.url("/full")), std::nullopt);
}

TEST_F(LoadBoundsTest, ABlockingLoadFailsAtItsDeadlineWhileBytesKeepComing) {
  // A byte every 20 ms keeps the transfer time-out from ever firing; the server gives up after
  // 20 s, so without a deadline the loads would end with a body then.
  LoopbackHTTPServer dripping(
      [](const WireRequest&) -> std::optional<std::string> {
        // At a byte per 20 ms the declared 100000 bytes would take 2000 s, so no load can
        // complete. By the deadline of 300 ms only some 15 bytes have come.
        return "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
      },
      LoopbackHTTPServer::Drip{20ms, 20s});
  auto system = makeSystem(300ms);
  const std::string url = dripping.url("/index.php/Api/UserInfo/");
  const std::string reason = "URL loading: no whole reply from " + url + " within 0.3 s";

  LogCapture capture;
  EXPECT_EQ(system->sendSynchronousRequest(post(url)), std::nullopt);
  EXPECT_EQ(system->stringWithContentsOfURL(url), std::nullopt);
  EXPECT_EQ(system->contentsOfURL(url), std::nullopt);
  // The three kinds of blocking load share one deadline and one wording, and 300 ms is written as
  // 0.3 s.
  EXPECT_THAT(capture.texts(), ElementsAre(reason, reason, reason));
}

TEST_F(LoadBoundsTest, ARequestWithABodyIsSentOnceWhenTheConnectionClosesWithoutAReply) {
  auto system = makeSystem();
  for (const char* path : {"/closed", "/garbage"}) {
    SCOPED_TRACE(path);
    // Taken anew for each path, as the server and its count are shared by the whole test.
    const std::size_t before = server_.requestCount();
    EXPECT_EQ(system->sendSynchronousRequest(post(server_.url(path))), std::nullopt);
    const auto log = connect(*system, post(server_.url(path)));
    // Failure is the sole event: even the bytes of /garbage must not reach the delegate as a
    // response or a body.
    EXPECT_THAT(log->events, ElementsAre("failure"));
    EXPECT_THAT(log->error, HasSubstr("closed"));
    // One request from the blocking load and one from the connection. Had either been sent again,
    // the count would be higher, and a service could have acted twice on the same body.
    EXPECT_EQ(server_.requestCount(), before + 2) << "each request went on the wire once";
  }
}

TEST_F(LoadBoundsTest, RedirectsWithinTheServiceAreFollowedAsQtFollowsThem) {
  auto system = makeSystem();
  // After a 302 the POST goes on as a GET without its body, while a 307 repeats the method and the
  // body.
  EXPECT_EQ(system->sendSynchronousRequest(post(server_.url("/same-origin-302"))), "GET:");
  EXPECT_EQ(system->sendSynchronousRequest(post(server_.url("/same-origin-307"))),
            "POST:user_device_id=abc&device_type=iOS");
}

TEST_F(LoadBoundsTest, ARequestFollowsNoRedirectThatItsPolicyRefuses) {
  LoopbackHTTPServer other(replies);
  // Two servers on one host listen on different ports, and a different port is a different origin,
  // so a redirect from this one to the other leaves the service.
  LoopbackHTTPServer redirecting([&](const WireRequest& request) -> std::optional<std::string> {
    const std::string status = request.target.substr(1, 3);
    // The status is read from the path, and a trailing f selects the ftp target: "/302" has four
    // characters and leads to the other server, "/302f" has five and leads to ftp. The size check
    // comes first so that index 4 exists.
    const std::string target = request.target.size() > 4 && request.target[4] == 'f'
                                   ? std::string("ftp://127.0.0.1/icon.png")
                                   : other.url("/echo");
    return LoopbackHTTPServer::reply(std::stoi(status), "", "Location: " + target + "\r\n");
  });
  auto system = makeSystem();

  for (const char* path : {"/301", "/302", "/307", "/308"}) {
    SCOPED_TRACE(path);
    // The user information of the request's URL is in no description.
    std::string url = redirecting.url(path);
    url.insert(url.find("//") + 2, "user:secret@");
    const std::string reason = "the reply from " + redirecting.url(path) + " redirected to " +
                               other.url("/echo") + ", which is not followed";
    {
      LogCapture capture;
      EXPECT_EQ(system->sendSynchronousRequest(post(url)), std::nullopt);
      EXPECT_EQ(system->stringWithContentsOfURL(url), std::nullopt);
      EXPECT_THAT(capture.texts(), ElementsAre("URL loading: " + reason, "URL loading: " + reason));
    }
    const auto log = connect(*system, post(url));
    EXPECT_THAT(log->events, ElementsAre("failure"));
    EXPECT_EQ(log->error, reason);
  }
  // Four paths with three loads each make twelve refused redirects, and none may even contact the
  // target.
  EXPECT_EQ(other.requestCount(), 0U);

  // A resource (an icon) may live elsewhere, on http or https only.
  EXPECT_EQ(system->contentsOfURL(redirecting.url("/302")), "GET:");
  EXPECT_EQ(other.requestCount(), 1U);
  // The same kind of load that was just allowed to leave its origin still may not leave http and
  // https.
  EXPECT_EQ(system->contentsOfURL(redirecting.url("/302f")), std::nullopt);
}

TEST(LoadBoundsCacheTest, WithoutACacheLocationResponsesAreCachedInMemoryOnly) {
  const QByteArray home = qgetenv("HOME");
  const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
  qunsetenv("HOME");
  qunsetenv("XDG_CACHE_HOME");
  // The directory is worked out while both variables are unset. They are put back before anything
  // is checked, so a failed expectation cannot leave the process without them.
  const QString directory = pellora::platform::SharedURLCache::defaultDirectory();
  qputenv("HOME", home);
  qputenv("XDG_CACHE_HOME", cacheHome);
  EXPECT_TRUE(directory.isEmpty()) << directory.toStdString();

  // The max-age lets the reply be stored and reused without asking again; without it the request
  // count below would prove nothing about the cache.
  LoopbackHTTPServer server([](const WireRequest&) -> std::optional<std::string> {
    return LoopbackHTTPServer::reply(200, "icon", "Cache-Control: max-age=3600\r\n");
  });
  QtURLLoadingSystem system(directory);
  LogCapture capture;
  // A disk capacity of 20 MiB is asked for as well, yet with an empty directory the cache must do
  // without its disk tier and say so once.
  system.installSharedURLCache(4 << 20, 20 << 20);
  EXPECT_THAT(capture.texts(),
              ElementsAre("URL cache: there is no cache location (neither XDG_CACHE_HOME nor "
                          "HOME is set), so responses are cached in memory only"));
  EXPECT_EQ(system.contentsOfURL(server.url("/icon")), "icon");
  EXPECT_EQ(system.contentsOfURL(server.url("/icon")), "icon");
  EXPECT_EQ(server.requestCount(), 1U) << "the memory tier serves it";
}

}  // namespace
