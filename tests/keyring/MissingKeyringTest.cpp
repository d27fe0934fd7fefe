// The keyring with no session bus (keyring-session no-bus), with a bus that has no secret service
// (keyring-session no-secret-service), and in a KDE session whose wallet is not there.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "KeyringSession.h"
#include "KeyringTestSupport.h"
#include "fakes/LogCapture.h"
#include "platform/core/ManualScheduler.h"
#include "platform/keyring/SecretServiceKeyring.h"

namespace pellora::platform {
namespace {

using Status = Keyring::Status;

/// Every kind of call is answered Unavailable by the system at once, not by the time limit (the
/// clock never moves), and the three failures make one log line.
void expectEveryCallUnavailable() {
  ManualScheduler scheduler;
  SecretServiceKeyring keyring(scheduler);
  fakes::LogCapture log;
  const auto read = testing::read(keyring, "token");
  const auto written = testing::write(keyring, "token", "secret-never-logged");
  const auto removed = testing::remove(keyring, "token");
  ASSERT_TRUE(testing::waitFor(read));
  ASSERT_TRUE(testing::waitFor(written));
  ASSERT_TRUE(testing::waitFor(removed));
  ASSERT_EQ(read->reads.size(), 1U);
  EXPECT_EQ(read->reads[0].status, Status::Unavailable);
  EXPECT_EQ(written->statuses, std::vector{Status::Unavailable});
  EXPECT_EQ(removed->statuses, std::vector{Status::Unavailable});

  ASSERT_EQ(log.texts().size(), 1U);
  const std::string_view line = log.texts()[0];
  EXPECT_TRUE(line.starts_with("Keyring: not available (")) << line;
  EXPECT_TRUE(line.ends_with("); sign-ins are not remembered")) << line;
  EXPECT_EQ(line.find("secret-never-logged"), std::string_view::npos);
}

TEST(NoSessionBusTest, EveryCallIsUnavailableAtOnce) {
  ASSERT_TRUE(testing::inKeyringSession("no-bus"))
      << "run through ctest: this suite needs tests/support/keyring-session no-bus";
  expectEveryCallUnavailable();
}

TEST(NoSecretServiceTest, EveryCallIsUnavailableAtOnce) {
  ASSERT_TRUE(testing::inKeyringSession("no-secret-service"))
      << "run through ctest: this suite needs tests/support/keyring-session no-secret-service";
  expectEveryCallUnavailable();
}

// QtKeychain picks KWallet in a KDE 4 session and, where the wallet is missing, would keep the
// secret in a plain settings file if it were allowed to.
TEST(NoKWalletTest, AKdeSessionWithoutItsWalletKeepsNoSecretInAFile) {
  ASSERT_TRUE(testing::inKeyringSession("no-secret-service"))
      << "run through ctest: this suite needs tests/support/keyring-session no-secret-service";
  // Before the first keyring call of the process, which settles QtKeychain's choice of backend.
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  setenv("KDE_SESSION_VERSION", "4", 1);
  ManualScheduler scheduler;
  SecretServiceKeyring keyring(scheduler);
  const std::string secret = "kwallet-" + testing::randomText(32);

  const auto written = testing::write(keyring, "token", secret);
  ASSERT_TRUE(testing::waitFor(written));
  EXPECT_EQ(written->statuses, std::vector{Status::Unavailable});
  for (const auto& root : testing::runDirectories({})) {
    SCOPED_TRACE(root.string());
    EXPECT_EQ(testing::filesHolding(root, secret), std::vector<std::filesystem::path>{});
  }
}

}  // namespace
}  // namespace pellora::platform
