// The keyring against a real gnome-keyring of the test's own (keyring-session private).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>

#include "KeyringSession.h"
#include "KeyringTestSupport.h"
#include "fakes/LogCapture.h"
#include "platform/core/ManualScheduler.h"
#include "platform/keyring/SecretServiceKeyring.h"

namespace pellora::platform {
namespace {

using testing::Answers;
using Status = Keyring::Status;

// The service's store outlasts a test and nothing here clears it, so the tests add a random suffix
// to their key names: a key left behind by one test or run is not met by the next.
class SecretServiceKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no write or removal is tried
    // outside the private session.
    ASSERT_TRUE(testing::inKeyringSession("private"))
        << "run through ctest: this suite needs tests/support/keyring-session private";
  }

  // Never advanced: every answer in this suite is the keyring's own, not the time limit's.
  ManualScheduler scheduler_;
  // Built from scheduler_, so it must be declared after it: members are constructed in order of
  // declaration and destroyed in reverse.
  SecretServiceKeyring keyring_{scheduler_};
};

// The steps form one sequence and their order matters, as each expectation rests on what the steps
// before it left in the store.
TEST_F(SecretServiceKeyringTest, KeepsEachSecretUnderItsKeyUntilItIsRemoved) {
  const std::string key = "token-" + testing::randomText(8);
  const std::string other = "other-" + testing::randomText(8);
  // Bytes that a text round trip would not keep.
  const std::string binary("a\0b\xff\n\xc3(", 7);
  // status is the expected answer, and secret is used by Write steps alone. key is a reference, so
  // the strings above must outlive the table.
  struct Step {
    const char* name;
    enum { Read, Write, Remove } operation;
    const std::string& key;
    std::string secret;
    Status status;
  };
  const Step steps[] = {
      {"a key never written reads as not found", Step::Read, key, "", Status::NotFound},
      {"removing it is done all the same", Step::Remove, key, "", Status::Done},
      {"the first write into the fresh keyring", Step::Write, key,
       "first-" + testing::randomText(16), Status::Done},
      {"reads back", Step::Read, key, "", Status::Done},
      {"another key stays empty", Step::Read, other, "", Status::NotFound},
      {"overwrite", Step::Write, key, binary, Status::Done},
      {"reads back the new bytes exactly", Step::Read, key, "", Status::Done},
      {"remove", Step::Remove, key, "", Status::Done},
      {"removed reads as not found", Step::Read, key, "", Status::NotFound},
      {"removing again is done", Step::Remove, key, "", Status::Done},
  };

  fakes::LogCapture log;
  // The secret of the latest Write step, whichever its key. One variable is enough while the table
  // writes to a single key; writing to a second one would need a value per key.
  std::string written;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::shared_ptr<Answers> answers;
    switch (step.operation) {
      case Step::Read:
        answers = testing::read(keyring_, step.key);
        break;
      case Step::Write:
        answers = testing::write(keyring_, step.key, step.secret);
        written = step.secret;
        break;
      case Step::Remove:
        answers = testing::remove(keyring_, step.key);
        break;
    }
    ASSERT_TRUE(testing::waitFor(answers));
    // Checked before the answer is indexed below, and fatal, so an empty vector is not read.
    ASSERT_EQ(answers->count(), 1U);
    if (step.operation == Step::Read) {
      EXPECT_EQ(answers->reads[0].status, step.status);
      // A read that finds nothing must also hand back an empty secret, not the one removed before
      // it.
      EXPECT_EQ(answers->reads[0].secret, step.status == Status::Done ? written : "");
    } else {
      EXPECT_EQ(answers->statuses[0], step.status);
    }
  }
  // Reading or removing an absent key is an ordinary outcome, so even those steps must log
  // nothing.
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(SecretServiceKeyringTest, AWrittenSecretReachesNoFileInTheClear) {
  const std::string secret = "secret-" + testing::randomText(32);
  const std::filesystem::path keyringDir = std::getenv("PELLORA_PRIVATE_KEYRING");
  const std::filesystem::path store = keyringDir / "data" / "keyrings" / "login.keyring";
  // The store may not exist before the first write. With an error code last_write_time does not
  // throw but returns the minimum time, which still differs from that of a store created later.
  std::error_code ignored;
  const auto storeBefore = std::filesystem::last_write_time(store, ignored);

  const auto written = testing::write(keyring_, "clear-" + testing::randomText(8), secret);
  ASSERT_TRUE(testing::waitFor(written));
  ASSERT_EQ(written->statuses, std::vector{Status::Done});

  // The secret is kept on disk, in the keyring's encrypted store...
  ASSERT_TRUE(std::filesystem::exists(store));
  // A changed time shows that this write reached the disk, so the search below is not passed
  // merely because nothing was saved.
  EXPECT_NE(std::filesystem::last_write_time(store), storeBefore);
  // ...and neither it nor its base64 form is anywhere in the clear.
  const std::string base64 = QByteArray::fromStdString(secret).toBase64().toStdString();
  for (const auto& root : testing::runDirectories({keyringDir})) {
    SCOPED_TRACE(root.string());
    EXPECT_EQ(testing::filesHolding(root, secret), std::vector<std::filesystem::path>{});
    // The secret has 7 + 32 = 39 characters, a multiple of three, so its base64 form is 52
    // characters with no padding.
    EXPECT_EQ(testing::filesHolding(root, base64), std::vector<std::filesystem::path>{});
  }
}

}  // namespace
}  // namespace pellora::platform
