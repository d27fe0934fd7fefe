#pragma once
// What the sign-in tests share: the real URL-loading system, the manual clock, the in-process
// browser, the test provider and a keyring, with the check that no log line of the test shows a
// code, token, verifier or state that passed through it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>

#include "fakes/FakeKeyring.h"
#include "fakes/LogCapture.h"
#include "platform/core/ManualScheduler.h"
#include "platform/net/QtURLLoadingSystem.h"
#include "tests/net/NetTestSupport.h"
#include "tests/signin_components/FollowingBrowser.h"
#include "tests/signin_components/TestProvider.h"

namespace pellora::testing {

class SignInTest : public ::testing::Test {
 public:
  void TearDown() override {
    std::vector<std::string> secrets = provider.secretsSeen();
    secrets.insert(secrets.end(), extraSecrets.begin(), extraSecrets.end());
    for (const std::string& text : log.texts()) {
      for (const std::string& secret : secrets) {
        if (secret.size() < 4) continue;
        EXPECT_EQ(text.find(secret), std::string::npos) << "a log line shows a secret: " << text;
      }
    }
  }

  /// Whether connecting to port on 127.0.0.1 is refused: nothing listens there.
  static bool refusesConnections(std::uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return !socket.waitForConnected(5000) &&
           socket.error() == QAbstractSocket::ConnectionRefusedError;
  }

  /// The value of name in url's query, as written there.
  static std::string queryValue(const std::string& url, std::string_view name) {
    const std::string key = "&" + std::string(name) + "=";
    const std::string query = "&" + url.substr(url.find('?') + 1);
    const std::size_t at = query.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    return query.substr(start, query.find('&', start) - start);
  }

  /// Runs events until the browser has count pages.
  bool waitForPages(std::size_t count) {
    return runEventsUntil([&] { return browser.pages().size() >= count; });
  }

  fakes::LogCapture log;
  std::vector<std::string> extraSecrets;
  platform::QtURLLoadingSystem loading{
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
      QStringLiteral("/url-cache")};
  platform::ManualScheduler scheduler;
  FollowingBrowser browser;
  TestProvider provider;
  fakes::FakeKeyring keyring;
};

}  // namespace pellora::testing
