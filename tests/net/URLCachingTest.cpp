// The shared URL cache as the URL-loading system uses it: HTTP's caching rules, coalesced
// fetches, the delegate's refusal and emptying.
#include "platform/net/QtURLLoadingSystem.h"

#include <barrier>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "LoopbackHTTPServer.h"
#include "NetTestSupport.h"

namespace {

using pellora::platform::QtURLLoadingSystem;
using pellora::platform::URLRequest;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

// These tests compare the bytes as served and never decode them, so plain text after the eight
// leading bytes is enough.
const std::string kIcon = std::string("\x89PNG\r\n\x1a\n", 8) + "icon bytes";
// A date long past makes a stored copy stale at once, so it may be used again only after the
// server has been asked.
const std::string kExpired = "Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\n";

// The reply depends on nothing but the path and the If-None-Match header. It keeps no state, so
// another server's handler can call it too, as the concurrency test does.
std::optional<std::string> cachingReplies(const WireRequest& request) {
  const std::string& path = request.target;
  if (path == "/fresh.png") {
    return LoopbackHTTPServer::reply(200, kIcon,
                                     "Content-Type: image/png\r\nCache-Control: max-age=3600\r\n");
  }
  if (path == "/no-store.png") {
    return LoopbackHTTPServer::reply(200, kIcon, "Cache-Control: no-store\r\n");
  }
  if (path == "/etag.png") {
    // The whole list of header values is compared: exactly one If-None-Match holding the quoted
    // tag gets the 304. A first fetch sends none and gets the full body.
    if (request.values("If-None-Match") == std::vector<std::string>{"\"v1\""}) {
      // A 304 carries no body, so a caller that still receives the icon must have got it from the
      // stored copy.
      return std::string("HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\n" + kExpired +
                         "Content-Length: 0\r\nConnection: close\r\n\r\n");
    }
    return LoopbackHTTPServer::reply(200, kIcon, "ETag: \"v1\"\r\n" + kExpired);
  }
  return LoopbackHTTPServer::reply(404, "");
}

std::size_t countFor(const LoopbackHTTPServer& server, const std::string& path) {
  std::size_t count = 0;
  for (const auto& request : server.requests()) {
    if (request.target == path) ++count;
  }
  return count;
}

// GoogleTest builds a new fixture for each test, so a test starts with an empty cache directory
// and no recorded requests. Within one test, the systems it makes share both.
class URLCachingTest : public testing::Test {
 protected:
  // A second call in the same test gives a new system on the same directory, which is how a test
  // plays a process restart.
  std::unique_ptr<QtURLLoadingSystem> makeSystem() {
    auto system = std::make_unique<QtURLLoadingSystem>(cacheDirectory_.path());
    system->installSharedURLCache(pellora::platform::SharedURLCache::kDefaultMemoryCapacity,
                                  pellora::platform::SharedURLCache::kDefaultDiskCapacity);
    return system;
  }

  QTemporaryDir cacheDirectory_;
  LoopbackHTTPServer server_{cachingReplies};
};

TEST_F(URLCachingTest, SecondFetchIsServedByHTTPsCachingRules) {
  // The second column counts requests after two fetches of the same path, so 1 means that the
  // second fetch never reached the server.
  const struct {
    const char* path;
    std::size_t loads;
    bool revalidated;
  } rows[] = {
      {"/fresh.png", 1, false},     // fresh for an hour: the network is not asked again
      {"/etag.png", 2, true},       // expired: asked again with its tag, and 304 serves the copy
      {"/no-store.png", 2, false},  // never stored
  };
  auto system = makeSystem();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);

    EXPECT_EQ(system->contentsOfURL(server_.url(row.path)), kIcon);
    EXPECT_EQ(system->contentsOfURL(server_.url(row.path)), kIcon);

    EXPECT_EQ(countFor(server_, row.path), row.loads);
    // The last request recorded belongs to this row. For /etag.png it is the second one, which
    // must carry the tag; for /fresh.png it is the sole, untagged one.
    EXPECT_EQ(server_.requests().back().values("If-None-Match").empty(), !row.revalidated);
  }
}

TEST_F(URLCachingTest, ConcurrentFetchesOfOneURLReachTheServerOnce) {
  // The barrier counts nine arrivals: callers 1 to 7, the server's handler and the test's own
  // thread. Caller 0 does not arrive, since its request is what the handler holds.
  constexpr std::size_t kCallers = 8;
  // The server holds the first request until every caller is about to fetch.
  std::barrier allReady(kCallers + 1);
  // Without the flag, an unexpected second request would wait at the barrier for arrivals that
  // never come. With it, the request is answered and shows up as a count of 2.
  std::once_flag held;
  LoopbackHTTPServer server([&](const WireRequest& request) {
    std::call_once(held, [&] { allReady.arrive_and_wait(); });
    return cachingReplies(request);
  });
  auto system = makeSystem();
  const std::string url = server.url("/fresh.png");

  // Sized before the threads start, so each thread writes its own element and nothing is
  // reallocated under them.
  std::vector<std::optional<std::string>> results(kCallers);
  std::vector<std::thread> callers;
  callers.emplace_back([&] { results[0] = system->contentsOfURL(url); });
  // The other callers start once the first request is at the server. One that fetches after the
  // reply has finished finds it fresh in the cache, so the count stays 1 either way.
  ASSERT_TRUE(server.waitForRequests(1));
  for (std::size_t i = 1; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      allReady.arrive_and_wait();
      results[i] = system->contentsOfURL(url);
    });
  }
  allReady.arrive_and_wait();
  for (auto& caller : callers) caller.join();

  EXPECT_THAT(results, Each(std::optional<std::string>(kIcon)));
  EXPECT_EQ(server.requestCount(), 1U);
}

TEST_F(URLCachingTest, ConnectionWhoseDelegateRefusesCachingLeavesNothingStored) {
  // A refused reply has to be loaded again by the plain fetch below, which makes 2 requests; an
  // allowed one serves that fetch from the cache.
  const struct {
    const char* name;
    bool allow;
    std::size_t loads;
  } rows[] = {{"refused", false, 2}, {"allowed", true, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto system = makeSystem();
    // Both rows use the same directory, so a copy left by an earlier row would hide the
    // connection's own load.
    system->removeAllCachedResponses();
    const std::size_t before = server_.requestCount();
    auto log = std::make_shared<ConnectionLog>();
    auto delegate = std::make_shared<RecordingDelegate>(log, row.allow);
    URLRequest request;
    request.url = server_.url("/fresh.png");

    const auto connection = system->connectionWithRequest(request, delegate);
    // The question has already been put when the connection is returned, before any event has run.
    EXPECT_EQ(delegate->cacheQuestions, 1);
    ASSERT_TRUE(runEventsUntil([&] { return log->ended(); }));
    EXPECT_EQ(system->contentsOfURL(request.url), kIcon);

    EXPECT_EQ(server_.requestCount() - before, row.loads);
    // The plain fetch has no delegate to ask, so the count must not have moved.
    EXPECT_EQ(delegate->cacheQuestions, 1);
  }
}

// The request count tells where a response came from: 1 after two fetches, 2 once memory and disk
// are emptied, still 2 when a new system reads the disk, and 3 after the disk is emptied again.
// The inner blocks destroy one system before the next opens the directory.
TEST_F(URLCachingTest, RemoveAllCachedResponsesEmptiesMemoryAndDisk) {
  const std::string url = server_.url("/fresh.png");
  {
    auto system = makeSystem();
    ASSERT_EQ(system->contentsOfURL(url), kIcon);
    ASSERT_EQ(system->contentsOfURL(url), kIcon);
    ASSERT_EQ(server_.requestCount(), 1U);

    system->removeAllCachedResponses();
    EXPECT_EQ(system->contentsOfURL(url), kIcon);
    EXPECT_EQ(server_.requestCount(), 2U) << "memory still served it";
  }
  {
    // A new process finds the response on disk...
    auto system = makeSystem();
    EXPECT_EQ(system->contentsOfURL(url), kIcon);
    EXPECT_EQ(server_.requestCount(), 2U);
    system->removeAllCachedResponses();
  }
  // ...unless it was emptied.
  auto system = makeSystem();
  EXPECT_EQ(system->contentsOfURL(url), kIcon);
  EXPECT_EQ(server_.requestCount(), 3U) << "disk still served it";
}

}  // namespace
