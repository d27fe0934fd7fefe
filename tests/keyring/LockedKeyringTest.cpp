// The keyring when the user's keyring is locked (keyring-session private, then locked over D-Bus).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QString>
#include <QVariant>

#include "KeyringSession.h"
#include "KeyringTestSupport.h"
#include "SecretServiceDoubles.h"
#include "fakes/LogCapture.h"
#include "platform/core/ManualScheduler.h"
#include "platform/keyring/SecretServiceKeyring.h"

namespace pellora::platform {
namespace {

using Status = Keyring::Status;

TEST(LockedKeyringTest, ReadsFindNothingAndWritesAreRefused) {
  ASSERT_TRUE(testing::inKeyringSession("private"))
      << "run through ctest: this suite needs tests/support/keyring-session private";
  ManualScheduler scheduler;  // never advanced: the answers are the keyring's own
  SecretServiceKeyring keyring(scheduler);
  const auto written = testing::write(keyring, "locked-token", "kept");
  ASSERT_TRUE(testing::waitFor(written));
  ASSERT_EQ(written->statuses, std::vector{Status::Done});
  ASSERT_TRUE(testing::lockDefaultCollection());

  fakes::LogCapture log;
  // A locked keyring hides what it keeps: the read looks exactly like nothing stored.
  const auto read = testing::read(keyring, "locked-token");
  ASSERT_TRUE(testing::waitFor(read));
  ASSERT_EQ(read->reads.size(), 1U);
  EXPECT_EQ(read->reads[0].status, Status::NotFound);
  EXPECT_EQ(read->reads[0].secret, "");
  for (const char* key : {"locked-token", "locked-new"}) {
    SCOPED_TRACE(key);
    const auto refused = testing::write(keyring, key, "new");
    ASSERT_TRUE(testing::waitFor(refused));
    EXPECT_EQ(refused->statuses, std::vector{Status::Unavailable});
  }
  // The Secret Service client clears only unlocked items and calls that done: a removal in a
  // locked keyring answers Done while the secret stays.
  const auto removed = testing::remove(keyring, "locked-token");
  ASSERT_TRUE(testing::waitFor(removed));
  EXPECT_EQ(removed->statuses, std::vector{Status::Done});

  ASSERT_EQ(log.texts().size(), 1U);
  EXPECT_EQ(log.texts()[0],
            "Keyring: locked or refused (Cannot create an item in a locked collection); sign-ins "
            "are not remembered");
}

}  // namespace
}  // namespace pellora::platform
