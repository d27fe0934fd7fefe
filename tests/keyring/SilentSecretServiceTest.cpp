// The keyring against a secret service that never answers: the test owns org.freedesktop.secrets
// on a private bus (keyring-session no-secret-service) and holds every call it gets.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>

#include "KeyringSession.h"
#include "KeyringTestSupport.h"
#include "SecretServiceDoubles.h"
#include "fakes/LogCapture.h"
#include "platform/core/ManualScheduler.h"
#include "platform/keyring/SecretServiceKeyring.h"

namespace pellora::platform {
namespace {

using Status = Keyring::Status;

class SilentSecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::inKeyringSession("no-secret-service"))
        << "run through ctest: this suite needs tests/support/keyring-session no-secret-service";
    service_ = std::make_unique<testing::SilentSecretService>();
    ASSERT_TRUE(service_->registered());
  }

  static constexpr double kLimitSeconds = 2.0;
  ManualScheduler scheduler_;
  std::unique_ptr<testing::SilentSecretService> service_;
};

TEST_F(SilentSecretServiceTest, AnUnansweredCallIsUnavailableAtTheTimeLimitAndOnlyOnce) {
  SecretServiceKeyring keyring(scheduler_, std::chrono::milliseconds(2000));
  fakes::LogCapture log;
  const auto read = testing::read(keyring, "token");
  ASSERT_TRUE(runEventsUntil([this] { return service_->callsReceived() > 0; }));

  scheduler_.advance(kLimitSeconds - 0.001);
  EXPECT_EQ(read->count(), 0U);
  scheduler_.advance(0.001);
  ASSERT_EQ(read->reads.size(), 1U);
  EXPECT_EQ(read->reads[0].status, Status::Unavailable);

  // The service answers at last, and QtKeychain ends the job late; it runs one job at a time, so
  // the next call's answer (the service's error, the clock standing still) comes after that end.
  service_->release();
  const auto next = testing::read(keyring, "token");
  ASSERT_TRUE(testing::waitFor(next));
  EXPECT_EQ(next->reads.size(), 1U);
  EXPECT_EQ(read->count(), 1U);

  ASSERT_EQ(log.texts().size(), 2U);
  EXPECT_EQ(log.texts()[0], "Keyring: no answer within 2000 ms; sign-ins are not remembered");
  EXPECT_TRUE(log.texts()[1].starts_with("Keyring: not available (")) << log.texts()[1];
}

TEST_F(SilentSecretServiceTest, ADestroyedKeyringAnswersNothingMoreNorCrashesLater) {
  auto keyring = std::make_unique<SecretServiceKeyring>(scheduler_);
  const auto read = testing::read(*keyring, "token");
  const auto written = testing::write(*keyring, "token", "secret");
  const auto removed = testing::remove(*keyring, "token");
  ASSERT_TRUE(runEventsUntil([this] { return service_->callsReceived() > 0; }));
  keyring.reset();
  EXPECT_EQ(read.use_count(), 1);
  EXPECT_EQ(written.use_count(), 1);
  EXPECT_EQ(removed.use_count(), 1);

  // Its time limits pass and its jobs end late: nothing reaches the keyring that is gone.
  scheduler_.advance(60.0);
  service_->release();
  SecretServiceKeyring later(scheduler_);
  const auto next = testing::read(later, "token");
  ASSERT_TRUE(testing::waitFor(next));
  EXPECT_EQ(read->count() + written->count() + removed->count(), 0U);
}

}  // namespace
}  // namespace pellora::platform
