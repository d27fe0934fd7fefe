// The shared fakes where they hold logic of their own that other suites rely on.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/FakeDeviceIdentifier.h"
#include "fakes/FakeNetworkActivityIndicator.h"
#include "fakes/FakeReachability.h"
#include "fakes/FakeURLLoadingSystem.h"
#include "fakes/InlineDispatch.h"
#include "fakes/LogCapture.h"
#include "fakes/ManualDispatch.h"
#include "fakes/MemoryUserDefaults.h"
#include "fakes/RecordingAlertPresenter.h"
#include "fakes/RecordingURLOpener.h"
#include "platform/core/Log.h"

namespace pellora::fakes {
namespace {

// LogCapture drops the stamp and process tag only when a blank follows them. The first line comes
// back as "first", and the third, with nothing after the blank, as an empty text rather than
// vanishing. The fourth has no blank after the bracket, so it stays whole, like the line from
// another writer.
TEST(LogCaptureTest, StripsThePrefixOfEachLine) {
  const std::string output =
      "2026-12-18 17:41:23.456 Pellora[12:34] first\n"
      "a line that another writer wrote\n"
      "2026-12-18 17:41:23.458 Pellora[12:34] \n"
      "2026-12-18 17:41:23.459 Pellora[12:34]missing blank\n";
  EXPECT_EQ(LogCapture::textsOf(output),
            (std::vector<std::string>{"first", "a line that another writer wrote", "",
                                      "2026-12-18 17:41:23.459 Pellora[12:34]missing blank"}));

  LogCapture capture;
  platform::logLine("internet connection available");
  platform::logLine("");
  // The line break comes back as a backslash and an n, so one message stays one entry and the
  // number of texts equals the number of calls.
  platform::logLine("two\nlines");
  EXPECT_EQ(capture.texts(),
            (std::vector<std::string>{"internet connection available", "", "two\\nlines"}));
}

// Tasks wait in one line shared by all queues. "icon" runs first and submits "hand-back", which
// lands behind the already waiting "main"; runAll keeps going until that late task has run too,
// hence 3 although only two were pending before.
TEST(ManualDispatchTest, RunsTasksInSubmissionOrderAcrossQueues) {
  ManualDispatch dispatch;
  std::vector<std::string> ran;
  {
    auto cell = dispatch.createSerialQueue("Cell3");
    cell->async([&] {
      ran.push_back("icon");
      dispatch.mainQueue().async([&] { ran.push_back("hand-back"); });
    });
  }  // the waiting task keeps its queue alive
  dispatch.mainQueue().async([&] { ran.push_back("main"); });

  EXPECT_EQ(dispatch.pendingLabels(), (std::vector<std::string>{"Cell3", "main"}));
  EXPECT_EQ(dispatch.runAll(), 3u);
  EXPECT_EQ(ran, (std::vector<std::string>{"icon", "main", "hand-back"}));
  // Only queues made through createSerialQueue are listed here; the main queue shows up in
  // pendingLabels alone.
  EXPECT_EQ(dispatch.labels(), std::vector<std::string>{"Cell3"});
  EXPECT_EQ(dispatch.pendingCount(), 0u);

  // InlineDispatch runs the task inside async itself, so the count is 1 with no run call in
  // between.
  InlineDispatch inlineDispatch;
  int count = 0;
  inlineDispatch.createSerialQueue("Cell0")->async([&] { ++count; });
  EXPECT_EQ(count, 1);
  EXPECT_EQ(inlineDispatch.labels(), std::vector<std::string>{"Cell0"});
}

TEST(FakeURLLoadingSystemTest, ScriptsSendsAndReleasesTheDelegateAtTheEnd) {
  FakeURLLoadingSystem loading;
  loading.setSynchronousReply("http://h/a", std::string("A"));
  // This reply belongs to no address. The request for /a takes its own "A" and leaves "first"
  // waiting, /b then uses it up, and the repeated /b finds nothing. All three sends are recorded,
  // the unanswered one included.
  loading.queueSynchronousReply(std::string("first"));
  platform::URLRequest request;
  request.url = "http://h/a";
  EXPECT_EQ(loading.sendSynchronousRequest(request), "A");
  request.url = "http://h/b";
  EXPECT_EQ(loading.sendSynchronousRequest(request), "first");
  EXPECT_EQ(loading.sendSynchronousRequest(request), std::nullopt);
  EXPECT_EQ(loading.synchronousRequests().size(), 3u);

  struct NoCache final : platform::URLConnectionDelegate {
    void connectionDidReceiveResponse(platform::URLConnection&,
                                      const platform::URLResponse&) override {}
    void connectionDidReceiveData(platform::URLConnection&, std::string_view) override {}
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError&) override {}
    void connectionDidFinishLoading(platform::URLConnection&) override {}
    bool connectionWillCacheResponse(platform::URLConnection&) override { return false; }
  };
  auto delegate = std::make_shared<NoCache>();
  const auto connection = loading.connectionWithRequest(request, delegate);
  ASSERT_NE(connection, nullptr);
  EXPECT_FALSE(loading.lastConnection()->mayCacheResponse());
  // One reference is the test's own and the other is held on the loading side. It has to go once
  // the connection ends, even though the test still holds the connection, or the count below would
  // stay at 2.
  EXPECT_EQ(delegate.use_count(), 2);
  loading.succeed(loading.lastConnection(), "body");
  EXPECT_TRUE(loading.lastConnection()->ended());
  EXPECT_EQ(delegate.use_count(), 1);

  loading.setMakesConnections(false);
  EXPECT_EQ(loading.connectionWithRequest(request, delegate), nullptr);
  // The refused attempt is recorded as well: one connection made and one null make 2.
  EXPECT_EQ(loading.connectionRequests().size(), 2u);
}

}  // namespace
}  // namespace pellora::fakes
