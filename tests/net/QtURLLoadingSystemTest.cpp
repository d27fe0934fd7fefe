// Sending, connections and shutdown of the URL-loading system, against loopback servers.
#include "platform/net/QtURLLoadingSystem.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>

#include "LoopbackHTTPServer.h"
#include "NetTestSupport.h"

namespace {

using namespace std::chrono_literals;
using pellora::platform::QtURLLoadingSystem;
using pellora::platform::URLRequest;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

constexpr std::string_view kFormType = "application/x-www-form-urlencoded; charset=utf-8";

// The replies of the test server, by path.
std::optional<std::string> standardReplies(const WireRequest& request) {
  // The query is cut off, so "/cacheable?stored" and "/cacheable" get the same reply. Without a
  // '?', find gives npos and substr keeps the whole target.
  const std::string path = request.target.substr(0, request.target.find('?'));
  if (path == "/ok") return LoopbackHTTPServer::reply(200, "hello");
  if (path == "/missing") return LoopbackHTTPServer::reply(404, "no such page");
  if (path == "/broken") return LoopbackHTTPServer::reply(500, "{\"status\":\"error\"}");
  if (path == "/moved") return LoopbackHTTPServer::reply(302, "moved", "Location: /final\r\n");
  if (path == "/final") return LoopbackHTTPServer::reply(200, "final");
  if (path == "/empty") return LoopbackHTTPServer::reply(204, "");
  if (path == "/cut") {
    // Announces 100 bytes, sends 5 and closes, so the client sees a body that ends too early.
    // reply() cannot be used here, as it writes the true length.
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort");
  }
  // Giving nothing keeps the connection open, so the load ends only by time-out, cancel or
  // shutdown.
  if (path == "/silent") return std::nullopt;
  if (path == "/latin1") {
    // The byte E9 is an e with acute accent in ISO-8859-1; the "/utf8" reply sends the same letter
    // as the two bytes C3 A9.
    return LoopbackHTTPServer::reply(200, "caf\xE9",
                                     "Content-Type: text/plain; charset=ISO-8859-1\r\n");
  }
  if (path == "/utf8") return LoopbackHTTPServer::reply(200, "caf\xC3\xA9");
  if (path == "/bom") return LoopbackHTTPServer::reply(200, "\xEF\xBB\xBF{}");
  // A lone E9 at the end is not valid UTF-8, and this reply declares no charset that would explain
  // it.
  if (path == "/not-utf8") return LoopbackHTTPServer::reply(200, "caf\xE9");
  if (path == "/unknown-charset") {
    return LoopbackHTTPServer::reply(200, "x",
                                     "Content-Type: text/plain; charset=\"x-nothing\"\r\n");
  }
  if (path == "/cacheable") {
    return LoopbackHTTPServer::reply(200, "private", "Cache-Control: public, max-age=3600\r\n");
  }
  // Any other path echoes the request body, so a test can check from the reply alone that the body
  // arrived.
  return LoopbackHTTPServer::reply(200, request.body);
}

URLRequest get(std::string url) {
  URLRequest request;
  request.url = std::move(url);
  return request;
}

// Each test gets a fresh fixture, hence an empty cache directory and a server with no recorded
// requests. A system made inside a test is destroyed before the server and the directory, which it
// uses.
class QtURLLoadingSystemTest : public testing::Test {
 protected:
  // The long default keeps the time-out out of tests that are not about it; those that wait for it
  // pass 300ms.
  std::unique_ptr<QtURLLoadingSystem> makeSystem(std::chrono::milliseconds timeout = 60s) {
    auto system = std::make_unique<QtURLLoadingSystem>(cacheDirectory_.path(), timeout);
    system->installSharedURLCache(pellora::platform::SharedURLCache::kDefaultMemoryCapacity,
                                  pellora::platform::SharedURLCache::kDefaultDiskCapacity);
    return system;
  }

  QTemporaryDir cacheDirectory_;
  LoopbackHTTPServer server_{standardReplies};
};

// Compares what the server received with what the request was given. The path is not one that
// standardReplies knows, so the server echoes the body and the reply can be compared with it too.
TEST_F(QtURLLoadingSystemTest, RequestGoesOnTheWireAsTheApplicationBuiltIt) {
  struct Row {
    const char* name;
    std::string method;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
    std::vector<std::string> contentTypes;
    std::vector<std::string> clients;
  };
  const Row rows[] = {
      {"form POST",
       "POST",
       {{"Content-Type", std::string(kFormType)}},
       "user_device_id=a%2Bb&device_type=iOS",
       {std::string(kFormType)},
       {}},
      {"one field named twice",
       "POST",
       {{"Content-Type", "text/plain"}, {"content-type", "x=1"}},
       "body",
       {"text/plain, x=1"},
       {}},
      {"GET with a field of its own", "GET", {{"X-Client", "pellora"}}, "", {}, {"pellora"}},
  };
  auto system = makeSystem();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    URLRequest request = get(server_.url("/index.php/Api/UserInfo/"));
    request.method = row.method;
    request.headerFields = row.fields;
    request.body = row.body;
    // The server is shared by all rows, so the check is that the count grew by exactly one; a
    // retry or a second send would show.
    const std::size_t before = server_.requestCount();

    EXPECT_EQ(system->sendSynchronousRequest(request), row.body);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const WireRequest& wire = requests.back();
    EXPECT_EQ(wire.method, row.method);
    EXPECT_EQ(wire.target, "/index.php/Api/UserInfo/");
    EXPECT_EQ(wire.values("Content-Type"), row.contentTypes);
    EXPECT_EQ(wire.values("X-Client"), row.clients);
    EXPECT_EQ(wire.body, row.body);
    // The length is checked only where there is a body, so the GET row leaves it open whether the
    // header is sent.
    if (!row.body.empty()) {
      EXPECT_THAT(wire.values("Content-Length"), ElementsAre(std::to_string(row.body.size())));
    }
  }
}

// An HTTP error status is still a reply, so 404 and 500 give their bodies. The redirect is
// followed, and "/moved" gives the body of "/final".
TEST_F(QtURLLoadingSystemTest, SynchronousSendGivesTheBodyWhateverTheStatus) {
  const struct {
    const char* path;
    const char* body;
  } rows[] = {
      {"/ok", "hello"},
      {"/missing", "no such page"},
      {"/broken", "{\"status\":\"error\"}"},
      {"/moved", "final"},
      {"/empty", ""},
  };
  auto system = makeSystem();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    URLRequest request = get(server_.url(row.path));
    request.method = "POST";
    request.addValueForHTTPHeaderField(kFormType, "Content-Type");
    request.body = "a=1";
    // The expected value is an optional that holds a string, so "/empty" must give an empty string
    // and not nothing; nothing is kept for loads that failed.
    EXPECT_EQ(system->sendSynchronousRequest(request), std::optional<std::string>(row.body));
  }
}

// Failures before, during and instead of a reply must all look the same to the caller. For the cut
// body this means that the 5 bytes that did arrive are withheld.
TEST_F(QtURLLoadingSystemTest, SynchronousSendGivesNothingWhenNoReplyCame) {
  const struct {
    const char* name;
    std::string url;
  } rows[] = {
      {"connection refused", refusingURL("/ok")},
      {"server silent past the time-out", server_.url("/silent")},
      {"body cut short", server_.url("/cut")},
      {"text that is no URL", "http://exa mple.com/"},
      {"a scheme that is not HTTP", "ftp://127.0.0.1/file"},
      {"no host", "http:///path"},
  };
  // The short time-out is what ends the "/silent" row, since the server never answers it.
  auto system = makeSystem(300ms);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(system->sendSynchronousRequest(get(row.url)), std::nullopt);
  }
}

TEST_F(QtURLLoadingSystemTest, SynchronousSendRunsNoEventOfTheCallingThread) {
  auto system = makeSystem();
  bool ran = false;
  // The call is queued on this thread before the send, so it runs during the send only if
  // something there turns this thread's event loop.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);

  EXPECT_EQ(system->sendSynchronousRequest(get(server_.url("/ok"))), "hello");
  EXPECT_FALSE(ran) << "a nested event loop ran while the caller was blocked";

  // Running the queued call now proves that it was waiting all along, so the check above did not
  // pass merely because it was lost.
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

// Runs one connection per row and compares the whole event list, so a missing, extra or misplaced
// callback fails the row. Status 0 marks rows in which no response comes, and the status is then
// not checked.
TEST_F(QtURLLoadingSystemTest, ConnectionCallbacksComeInOrderOnTheCallingThread) {
  struct Row {
    const char* name;
    std::string url;
    std::vector<std::string> events;
    int status;
    std::string body;
  };
  const Row rows[] = {
      {"reply with a body", server_.url("/ok"), {"response", "data", "finish"}, 200, "hello"},
      {"error page", server_.url("/missing"), {"response", "data", "finish"}, 404, "no such page"},
      {"redirect followed", server_.url("/moved"), {"response", "data", "finish"}, 200, "final"},
      {"no content", server_.url("/empty"), {"response", "finish"}, 204, ""},
      {"body cut short", server_.url("/cut"), {"response", "data", "failure"}, 200, "short"},
      {"connection refused", refusingURL("/ok"), {"failure"}, 0, ""},
      {"server silent past the time-out", server_.url("/silent"), {"failure"}, 0, ""},
  };
  auto system = makeSystem(300ms);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto log = std::make_shared<ConnectionLog>();
    auto delegate = std::make_shared<RecordingDelegate>(log);

    const auto connection = system->connectionWithRequest(get(row.url), delegate);
    ASSERT_NE(connection, nullptr);
    // No callback may run inside connectionWithRequest, because the caller does not have the
    // connection yet. They come later, from the event loop that runEventsUntil turns.
    EXPECT_THAT(log->eventsSoFar(), IsEmpty()) << "a callback came before the caller returned";
    ASSERT_TRUE(runEventsUntil([&] { return log->ended(); }));
    QCoreApplication::processEvents();  // anything after the end would show here

    // The log is read without its mutex here because the callbacks run on this same thread, which
    // the next loop confirms.
    EXPECT_EQ(log->events, row.events);
    EXPECT_EQ(log->body, row.body);
    if (row.status != 0) {
      EXPECT_EQ(log->response.statusCode, row.status);
    }
    EXPECT_FALSE(log->overlapped);
    for (QThread* thread : log->threads) EXPECT_EQ(thread, QThread::currentThread());
  }
}

TEST_F(QtURLLoadingSystemTest, ResponseNamesTheFinalURLAndCarriesTheHeaders) {
  auto system = makeSystem();
  auto log = std::make_shared<ConnectionLog>();

  const auto connection = system->connectionWithRequest(get(server_.url("/moved")),
                                                        std::make_shared<RecordingDelegate>(log));
  ASSERT_TRUE(runEventsUntil([&] { return log->ended(); }));

  // The response must describe the reply that was finally loaded and not the address asked for.
  // The 5 expected below is the length of "final".
  EXPECT_THAT(log->response.url, EndsWith("/final"));
  bool hasLength = false;
  for (const auto& [name, value] : log->response.headerFields) {
    if (name == "Content-Length") hasLength = value == "5";
  }
  EXPECT_TRUE(hasLength);
}

// The connection is made on a worker thread while the test waits on the main one. The callbacks
// must follow the thread that made the call, not the thread that made the system.
TEST_F(QtURLLoadingSystemTest, ConnectionCallbacksComeOnTheThreadThatMadeIt) {
  auto system = makeSystem();
  auto log = std::make_shared<ConnectionLog>();
  QThread worker;
  worker.start();
  QObject context;
  context.moveToThread(&worker);

  std::shared_ptr<pellora::platform::URLConnection> connection;
  // The context object lives on the worker, so the lambda runs there. Blocking makes sure that
  // connection is set before the check below reads it.
  QMetaObject::invokeMethod(
      &context,
      [&] {
        connection = system->connectionWithRequest(get(server_.url("/ok")),
                                                   std::make_shared<RecordingDelegate>(log));
      },
      Qt::BlockingQueuedConnection);
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(runEventsUntil([&] { return log->ended(); }));
  // An object can be moved only from the thread it lives on, so the worker has to push the context
  // back. Otherwise it would be destroyed here while belonging to a thread that has ended.
  QMetaObject::invokeMethod(
      &context, [&] { context.moveToThread(QCoreApplication::instance()->thread()); },
      Qt::BlockingQueuedConnection);
  worker.quit();
  worker.wait();

  // The worker has stopped by now, so no callback can still write to the log while it is read
  // without the lock.
  EXPECT_THAT(log->events, ElementsAre("response", "data", "finish"));
  for (QThread* thread : log->threads) EXPECT_EQ(thread, &worker);
}

TEST_F(QtURLLoadingSystemTest, ConnectionHoldsItsDelegateUntilItHasEnded) {
  auto system = makeSystem();
  auto log = std::make_shared<ConnectionLog>();
  auto delegate = std::make_shared<RecordingDelegate>(log);
  const std::weak_ptr<RecordingDelegate> watched = delegate;

  // Moving the delegate in leaves the test with only a weak pointer, so the first check shows that
  // the connection itself keeps the delegate alive.
  const auto connection =
      system->connectionWithRequest(get(server_.url("/ok")), std::move(delegate));
  ASSERT_FALSE(watched.expired());
  ASSERT_TRUE(runEventsUntil([&] { return log->ended(); }));
  QCoreApplication::processEvents();

  EXPECT_THAT(log->events, ElementsAre("response", "data", "finish"));
  // The connection object still exists here, so the delegate was let go because the load ended and
  // not because the connection was destroyed.
  EXPECT_TRUE(watched.expired());
}

// Text without a usable HTTP address is refused at once with a null connection. The delegate hears
// nothing, not even a failure, so callers must check the result.
TEST_F(QtURLLoadingSystemTest, NoConnectionForATextThatCannotBeLoaded) {
  auto system = makeSystem();
  for (const char* url : {"", "not a url", "ftp://127.0.0.1/file", "http://", "mailto:a@b.c"}) {
    SCOPED_TRACE(url);
    auto log = std::make_shared<ConnectionLog>();
    auto delegate = std::make_shared<RecordingDelegate>(log);

    EXPECT_EQ(system->connectionWithRequest(get(url), delegate), nullptr);
    EXPECT_EQ(system->contentsOfURL(url), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_THAT(log->events, IsEmpty());
  }
  EXPECT_EQ(server_.requestCount(), 0U);
}

// A delegate whose response callback runs a nested event loop until another load is over.
class NestingDelegate final : public RecordingDelegate {
 public:
  NestingDelegate(std::shared_ptr<ConnectionLog> log, QtURLLoadingSystem& system, std::string url)
      : RecordingDelegate(std::move(log)), system_(system), url_(std::move(url)) {}

  void connectionDidReceiveResponse(pellora::platform::URLConnection& connection,
                                    const pellora::platform::URLResponse& response) override {
    // The base class runs before inCallback is set; otherwise its own note() would report an
    // overlap.
    RecordingDelegate::connectionDidReceiveResponse(connection, response);
    {
      // The lock must end with this block. Callbacks that arrive during the nested loop take the
      // same mutex on this thread and would deadlock if it were still held.
      const std::scoped_lock lock(log_->mutex);
      log_->inCallback = true;
    }
    auto other = std::make_shared<ConnectionLog>();
    // Holds the second connection for as long as the nested loop waits for it.
    const auto keep =
        system_.connectionWithRequest(get(url_), std::make_shared<RecordingDelegate>(other));
    nestedEnded = runEventsUntil([&] { return other->ended(); });
    const std::scoped_lock lock(log_->mutex);
    log_->inCallback = false;
  }

  bool nestedEnded = false;

 private:
  QtURLLoadingSystem& system_;
  std::string url_;
};

// While the response callback of "/ok" waits for "/final", the loop it runs could also deliver the
// data of "/ok". Those callbacks have to be held back until the first returns, yet the other
// connection must still progress, or nestedEnded stays false.
TEST_F(QtURLLoadingSystemTest, CallbacksDoNotOverlapWhenOneRunsAnEventLoop) {
  auto system = makeSystem();
  auto log = std::make_shared<ConnectionLog>();
  auto delegate = std::make_shared<NestingDelegate>(log, *system, server_.url("/final"));

  const auto connection = system->connectionWithRequest(get(server_.url("/ok")), delegate);
  ASSERT_TRUE(runEventsUntil([&] { return log->ended(); }));

  EXPECT_TRUE(delegate->nestedEnded);
  EXPECT_FALSE(log->overlapped);
  EXPECT_THAT(log->events, ElementsAre("response", "data", "finish"));
  EXPECT_EQ(log->body, "hello");
}

TEST_F(QtURLLoadingSystemTest, CancelledConnectionReportsNothingAndLetsItsDelegateGo) {
  auto system = makeSystem();
  auto log = std::make_shared<ConnectionLog>();
  auto delegate = std::make_shared<RecordingDelegate>(log);
  const std::weak_ptr<RecordingDelegate> watched = delegate;
  const auto connection = system->connectionWithRequest(get(server_.url("/silent")), delegate);
  ASSERT_NE(connection, nullptr);
  // Leaves the connection as the only owner, so the weak pointer shows when it lets go.
  delegate.reset();
  // Waits until the request is at the server, so that a load under way is cancelled. This wait
  // turns no event loop here, so the request must go out without one.
  ASSERT_TRUE(server_.waitForRequests(1));

  connection->cancel();
  connection->cancel();  // a second cancel changes nothing

  EXPECT_TRUE(watched.expired()) << "the delegate is let go at once";
  // Gives a late callback time to be queued; the next line would then deliver it and the log would
  // show it.
  QThread::msleep(50);
  QCoreApplication::processEvents();
  EXPECT_THAT(log->eventsSoFar(), IsEmpty());
}

// A declared charset decides, and the result is UTF-8 whatever came on the wire: "/latin1" and
// "/utf8" give the same text. A byte order mark is dropped, and bytes that cannot be decoded give
// nothing instead of a damaged text.
TEST_F(QtURLLoadingSystemTest, TextReadDecodesByTheDeclaredOrDetectedEncoding) {
  const struct {
    const char* path;
    std::optional<std::string> text;
  } rows[] = {
      {"/latin1", "caf\xC3\xA9"},
      {"/utf8", "caf\xC3\xA9"},
      {"/bom", "{}"},
      {"/not-utf8", std::nullopt},
      {"/missing", "no such page"},
      {"/unknown-charset", std::nullopt},
      {"/silent-never", std::nullopt},
  };
  auto system = makeSystem();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    // "/silent-never" is only a label for a refused connection; the server would answer that path
    // with an empty echo.
    const std::string url =
        std::string(row.path) == "/silent-never" ? refusingURL("/x") : server_.url(row.path);
    EXPECT_EQ(system->stringWithContentsOfURL(url), row.text);
  }
}

TEST_F(QtURLLoadingSystemTest, TextReadIsNeverCachedNorServedFromTheCache) {
  auto system = makeSystem();
  const std::string stored = server_.url("/cacheable?stored");
  EXPECT_EQ(system->contentsOfURL(stored), "private");
  EXPECT_EQ(system->contentsOfURL(stored), "private");
  // This has to hold first: if the entry were not in the cache, the text read below would reach
  // the server anyway and prove nothing.
  ASSERT_EQ(server_.requestCount(), 1U) << "a plain fetch of it is served by the cache";

  EXPECT_EQ(system->stringWithContentsOfURL(stored), "private");
  const std::string secret = server_.url("/cacheable?access_token=secret");
  EXPECT_EQ(system->stringWithContentsOfURL(secret), "private");
  EXPECT_EQ(system->stringWithContentsOfURL(secret), "private");

  // One plain fetch, one text read of the stored address and two of the secret one make 4.
  EXPECT_EQ(server_.requestCount(), 4U) << "every text read went to the server";
  system->shutdown();
  QDirIterator files(cacheDirectory_.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The reply's body is "private", so the word searched for could get into a file only through
    // the address.
    EXPECT_FALSE(file.readAll().contains("secret")) << file.fileName().toStdString();
  }
}

// Leaves three loads hanging, one of each kind, and shuts down under them. Afterwards the system
// must refuse new work without touching the network.
TEST_F(QtURLLoadingSystemTest, ShutdownUnblocksWaitingCallersAndEndsConnections) {
  auto system = makeSystem();
  auto sent = std::async(std::launch::async, [&] {
    return system->sendSynchronousRequest(get(server_.url("/silent")));
  });
  auto fetched = std::async(std::launch::async,
                            [&] { return system->contentsOfURL(server_.url("/silent?icon")); });
  auto log = std::make_shared<ConnectionLog>();
  auto delegate = std::make_shared<RecordingDelegate>(log);
  const std::weak_ptr<RecordingDelegate> watched = delegate;
  const auto connection =
      system->connectionWithRequest(get(server_.url("/silent?async")), std::move(delegate));
  // All three must have reached the server, or shutdown might come before a load began and the
  // test would check something else.
  ASSERT_TRUE(server_.waitForRequests(3));

  system->shutdown();

  // get() waits for the other thread to return, so this passes only once shutdown has released the
  // blocked call.
  EXPECT_EQ(sent.get(), std::nullopt);
  EXPECT_EQ(fetched.get(), std::nullopt);
  // This thread's connections end before shutdown returns, without a turn of its event loop
  // (at the application's end the loop no longer runs), and let their delegates go.
  EXPECT_THAT(log->eventsSoFar(), ElementsAre("failure"));
  EXPECT_TRUE(watched.expired());
  system->shutdown();  // a second shutdown changes nothing

  auto later = std::make_shared<ConnectionLog>();
  EXPECT_EQ(system->sendSynchronousRequest(get(server_.url("/ok"))), std::nullopt);
  EXPECT_EQ(system->contentsOfURL(server_.url("/ok")), std::nullopt);
  EXPECT_EQ(system->connectionWithRequest(get(server_.url("/ok")),
                                          std::make_shared<RecordingDelegate>(later)),
            nullptr);
  system->removeAllCachedResponses();
  QCoreApplication::processEvents();
  EXPECT_THAT(later->events, IsEmpty());
  // Still the three from before shutdown: none of the later calls to "/ok" reached the server.
  EXPECT_EQ(server_.requestCount(), 3U);
}

}  // namespace
