#include "service/ScreenConnection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/FakeURLLoadingSystem.h"
#include "fakes/LogCapture.h"

namespace pellora::service {
namespace {

using fakes::FakeConnection;

// A screen as the offer list and the sign-in screen are: it forwards its callbacks and keeps
// every reply handed back.
class Screen final : public platform::URLConnectionDelegate {
 public:
  void connectionDidReceiveResponse(platform::URLConnection& connection,
                                    const platform::URLResponse& response) override {
    state.didReceiveResponse(connection, response);
  }
  void connectionDidReceiveData(platform::URLConnection& connection,
                                std::string_view data) override {
    state.didReceiveData(connection, data);
  }
  void connectionDidFailWithError(platform::URLConnection& connection,
                                  const platform::URLError& error) override {
    state.didFailWithError(connection, error);
  }
  void connectionDidFinishLoading(platform::URLConnection& connection) override {
    if (auto body = state.didFinishLoading(connection)) replies.push_back(std::move(*body));
  }

  ScreenConnection state;
  std::vector<std::string> replies;
};

class ScreenConnectionTest : public testing::Test {
 protected:
  std::shared_ptr<FakeConnection> send(const std::function<void()>& whenConnected = {}) {
    platform::URLRequest request;
    request.url = "http://127.0.0.1:9/index.php/Api/Dashboard";
    screen->state.start(loading, request, screen, whenConnected);
    return loading.lastConnection();
  }
  [[nodiscard]] std::string responsedata() const {
    const auto buffer = screen->state.responsedata();
    return buffer ? *buffer : "<none>";
  }

  fakes::FakeURLLoadingSystem loading;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

TEST_F(ScreenConnectionTest, StoresTheConnectionThenMakesANewBuffer) {
  const auto first = send();
  loading.succeed(first, "page 1");
  const auto kept = screen->state.responsedata();

  bool hookRan = false;
  const auto second = send([&] {
    hookRan = true;
    // Between the two steps: the new connection is in place, the old buffer still is.
    EXPECT_EQ(screen->state.connection(), loading.lastConnection());
    EXPECT_EQ(screen->state.responsedata(), kept);
  });

  EXPECT_TRUE(hookRan);
  EXPECT_EQ(screen->state.connection(), second);
  EXPECT_NE(screen->state.responsedata(), kept);
  EXPECT_EQ(responsedata(), "");
  EXPECT_EQ(screen->replies, std::vector<std::string>{"page 1"});
}

TEST_F(ScreenConnectionTest, NoConnectionLeavesTheBufferAsItWas) {
  loading.succeed(send(), "page 1");
  loading.setMakesConnections(false);
  bool hookRan = false;
  platform::URLRequest request;

  EXPECT_FALSE(screen->state.start(loading, request, screen, [&] { hookRan = true; }));
  EXPECT_FALSE(hookRan);
  EXPECT_EQ(screen->state.connection(), nullptr);
  EXPECT_EQ(responsedata(), "page 1");

  // The sign-in screen's order: connect, its own step, then the buffer.
  EXPECT_FALSE(screen->state.connect(loading, request, screen));
  screen->state.installNewBuffer();
  EXPECT_EQ(responsedata(), "page 1");
}

TEST_F(ScreenConnectionTest, ConnectAloneKeepsTheOldBufferUntilInstalled) {
  loading.succeed(send(), "page 1");
  platform::URLRequest request;
  ASSERT_TRUE(screen->state.connect(loading, request, screen));
  EXPECT_EQ(responsedata(), "page 1");
  screen->state.installNewBuffer();
  EXPECT_EQ(responsedata(), "");
}

TEST_F(ScreenConnectionTest, KeepsOnlyTheBytesAfterTheLatestResponse) {
  const auto connection = send();
  loading.respond(connection, 302);
  loading.data(connection, "moved");
  loading.respond(connection, 200);
  loading.data(connection, "{\"app_");
  loading.data(connection, "details\":[]}");
  EXPECT_EQ(responsedata(), "{\"app_details\":[]}");

  loading.finish(connection);
  EXPECT_EQ(screen->replies, std::vector<std::string>{"{\"app_details\":[]}"});
  EXPECT_EQ(responsedata(), "{\"app_details\":[]}");  // nothing clears it after the end
}

TEST_F(ScreenConnectionTest, FailureAfterDataLogsOneLineAndNothingElse) {
  const auto connection = send();
  loading.respond(connection);
  loading.data(connection, "{\"app_det");

  fakes::LogCapture log;
  loading.fail(connection, "The network connection was lost.");

  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"Connection failed: The network connection was lost."});
  EXPECT_TRUE(screen->replies.empty());
  EXPECT_EQ(screen->state.connection(), connection);
  EXPECT_EQ(responsedata(), "{\"app_det");
}

TEST_F(ScreenConnectionTest, OverlappingConnectionsEachHandBackTheirOwnBytesOnce) {
  const auto earlier = send();
  loading.respond(earlier);
  loading.data(earlier, "A1");
  const auto later = send();
  loading.respond(later);
  loading.data(later, "B1");
  loading.data(earlier, "A2");
  loading.respond(earlier);  // a new body of the earlier load empties only its own buffer
  loading.data(earlier, "A3");
  loading.data(later, "B2");

  EXPECT_EQ(responsedata(), "B1B2");
  loading.finish(later);
  loading.finish(earlier);
  EXPECT_EQ(screen->replies, (std::vector<std::string>{"B1B2", "A3"}));
  EXPECT_EQ(responsedata(), "B1B2");

  // An ended load, or one not started here, hands back nothing.
  EXPECT_EQ(screen->state.didFinishLoading(*earlier), std::nullopt);
  fakes::FakeConnection stranger(99, {}, nullptr);
  screen->state.didReceiveData(stranger, "x");
  EXPECT_EQ(screen->state.didFinishLoading(stranger), std::nullopt);
  EXPECT_EQ(responsedata(), "B1B2");
}

TEST_F(ScreenConnectionTest, AFailedEarlierLoadDoesNotDisturbTheNewest) {
  const auto earlier = send();
  loading.respond(earlier);
  loading.data(earlier, "A1");
  const auto later = send();
  loading.respond(later);
  loading.data(later, "B1");
  {
    fakes::LogCapture log;
    loading.fail(earlier, "timed out");
  }
  loading.finish(later);
  EXPECT_EQ(screen->replies, std::vector<std::string>{"B1"});
  EXPECT_EQ(screen->state.didFinishLoading(*earlier), std::nullopt);
}

TEST_F(ScreenConnectionTest, CancelStopsTheRunningLoadsAndKeepsTheNewestsState) {
  const auto earlier = send();
  loading.respond(earlier);
  loading.data(earlier, "A1");

  screen->state.cancel();
  const auto later = send();

  EXPECT_TRUE(earlier->cancelled());
  EXPECT_FALSE(later->cancelled());
  EXPECT_EQ(screen->state.didFinishLoading(*earlier), std::nullopt);
  loading.succeed(later, "B1");
  EXPECT_EQ(screen->replies, std::vector<std::string>{"B1"});
  screen->state.cancel();  // nothing runs any more: nothing to cancel
  EXPECT_EQ(responsedata(), "B1");
}

}  // namespace
}  // namespace pellora::service
