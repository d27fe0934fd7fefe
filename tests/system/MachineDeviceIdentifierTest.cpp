/*
 * Checks how a device identifier is derived from a machine id and what replaces a missing one. The
 * sources are tried in order: the machine-id files first, then a kept file with a random id, which
 * is created when needed. The fixture points all of these into a temporary folder, so a test
 * selects a source by writing or omitting files. Most tests build a new MachineDeviceIdentifier
 * for each reading, as separate launches would, so equal results must come from the files and not
 * from the object's memory.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/system/MachineDeviceIdentifier.h"

namespace pellora::platform {
namespace {

constexpr const char* kKey = "pellora-test-key";
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";

// Replaces earlier contents. The parent folder must exist, since a stream that fails to open drops
// the text without an error.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, which then fails the pattern checks of the callers.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A SHA-1 digest has 20 bytes, hence 40 hexadecimal digits; regex_match requires the whole text to
// fit.
bool isIdentifier(const std::string& text) {
  return std::regex_match(text, std::regex("[0-9a-f]{40}"));
}

class MachineDeviceIdentifierTest : public testing::Test {
 protected:
  std::filesystem::path etc() const { return dir_.path() / "machine-id"; }
  std::filesystem::path dbus() const { return dir_.path() / "dbus-machine-id"; }
  // Two folder levels that the fixture doesn't create, so the code under test has to make them
  // before it can keep an id.
  std::filesystem::path kept() const { return dir_.path() / "data" / "Pellora" / "device-id"; }
  MachineDeviceIdentifier::Sources sources() const { return {{etc(), dbus()}, kept()}; }

  TempDir dir_;
};

TEST_F(MachineDeviceIdentifierTest, IsTheKeyedHashOfTheMachineId) {
  writeFile(etc(), std::string(kMachineId) + "\n");

  MachineDeviceIdentifier device(kKey, sources());

  // HMAC-SHA1 with the application's key as the key and the machine id as the message.
  EXPECT_EQ(device.identifier(), "66a1febf645f33e327fcb1f15d3dd71e35012c83");
  // With a usable machine id, nothing is written to the user's data folder.
  EXPECT_FALSE(std::filesystem::exists(kept()));
}

TEST_F(MachineDeviceIdentifierTest, IsStableForOneMachineAndDiffersForAnotherKeyOrMachine) {
  writeFile(etc(), std::string(kMachineId) + "\n");
  const std::string first = MachineDeviceIdentifier(kKey, sources()).identifier();

  EXPECT_TRUE(isIdentifier(first)) << first;
  EXPECT_EQ(MachineDeviceIdentifier(kKey, sources()).identifier(), first);
  // The key goes into the hash, so applications with different keys get different identifiers on
  // one machine.
  EXPECT_NE(MachineDeviceIdentifier("another-key", sources()).identifier(), first);

  writeFile(etc(), "fedcba9876543210fedcba9876543210\n");
  EXPECT_NE(MachineDeviceIdentifier(kKey, sources()).identifier(), first);
}

TEST_F(MachineDeviceIdentifierTest, UnusableFirstFileFallsThroughToTheSecond) {
  writeFile(dbus(), std::string(kMachineId) + "\n");
  // The reference value comes from the second file alone; each row below must arrive at the same
  // one.
  const std::string fromSecond = MachineDeviceIdentifier(kKey, {{dbus()}, kept()}).identifier();

  // The last row has the right length of 32 but a "g" in the middle, so a length check alone would
  // let it through.
  const struct {
    const char* name;
    const char* contents;  // nullptr: no file
  } rows[] = {
      {"missing", nullptr},
      {"empty", ""},
      {"uninitialized", "uninitialized\n"},
      {"too short", "0123456789abcdef\n"},
      {"not hexadecimal", "0123456789abcdefg123456789abcdef\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears what the previous row wrote; without this, the result of the "missing" row would
    // depend on its place in the table.
    std::filesystem::remove(etc());
    if (row.contents != nullptr) {
      writeFile(etc(), row.contents);
    }
    EXPECT_EQ(MachineDeviceIdentifier(kKey, sources()).identifier(), fromSecond);
  }
  // Falling through stops at the second file, so no random id is made.
  EXPECT_FALSE(std::filesystem::exists(kept()));
}

TEST_F(MachineDeviceIdentifierTest, UpperCaseAndBlanksReadAsTheSameMachineId) {
  writeFile(etc(), std::string(kMachineId) + "\n");
  const std::string plain = MachineDeviceIdentifier(kKey, sources()).identifier();

  // The same id in upper case, with blanks around it and a CRLF ending: it has to be normalised
  // before hashing, or the identifier would differ.
  writeFile(etc(), "  0123456789ABCDEF0123456789ABCDEF \r\n");
  EXPECT_EQ(MachineDeviceIdentifier(kKey, sources()).identifier(), plain);
}

// Neither machine-id file is written here, so the kept file is the remaining source.
TEST_F(MachineDeviceIdentifierTest, WithoutMachineIdARandomIdIsKeptOnceForTheUserAlone) {
  const std::string first = MachineDeviceIdentifier(kKey, sources()).identifier();

  ASSERT_TRUE(std::filesystem::exists(kept()));
  const std::string keptText = readFile(kept());
  EXPECT_TRUE(std::regex_match(keptText, std::regex("[0-9a-f]{32}\n"))) << keptText;
  struct stat info {};
  ASSERT_EQ(::stat(kept().c_str(), &info), 0);
  // The mask leaves only the permission bits: the owner may read and write, group and others get
  // nothing.
  EXPECT_EQ(info.st_mode & 0777U, 0600U);
  EXPECT_TRUE(isIdentifier(first)) << first;

  // A later launch reads the kept id back and leaves the file as it was.
  EXPECT_EQ(MachineDeviceIdentifier(kKey, sources()).identifier(), first);
  EXPECT_EQ(readFile(kept()), keptText);
  // Only the kept file was made beside it (no temporary file left over).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept().parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(MachineDeviceIdentifierTest, DamagedKeptFileIsReplacedByANewId) {
  // The folders must be there first, or writing the damaged file would fail silently and the test
  // would only repeat the missing-file case.
  std::filesystem::create_directories(kept().parent_path());
  writeFile(kept(), "garbage");

  const std::string first = MachineDeviceIdentifier(kKey, sources()).identifier();

  EXPECT_TRUE(isIdentifier(first)) << first;
  EXPECT_TRUE(std::regex_match(readFile(kept()), std::regex("[0-9a-f]{32}\n")));
  // The second object gets the same identifier, which shows that the replacement id was really
  // stored.
  EXPECT_EQ(MachineDeviceIdentifier(kKey, sources()).identifier(), first);
}

TEST_F(MachineDeviceIdentifierTest, WhenNothingCanBeKeptTheIdHoldsForTheObjectAndIsLogged) {
  // A regular file named "data" blocks the folders above the kept file from being created. Unlike
  // removed permissions, this also stops a test run as root.
  writeFile(dir_.path() / "data", "a file where the folder should be");
  MachineDeviceIdentifier device(kKey, sources());

  testing::internal::CaptureStderr();
  const std::string first = device.identifier();
  // The same object is asked twice, because with nothing on disk the random id lives only in the
  // object.
  const std::string second = device.identifier();
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(isIdentifier(first)) << first;
  EXPECT_EQ(second, first);
  EXPECT_NE(log.find("Device identifier: cannot create"), std::string::npos) << log;
  // The failure is logged without giving away the identifier itself.
  EXPECT_EQ(log.find(first), std::string::npos);
}

TEST(MachineDeviceIdentifierSourcesTest, SystemSourcesAreTheMachineIdFilesThenTheDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied because the setenv call below may invalidate the pointer that getenv returned.
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);

  const auto sources = MachineDeviceIdentifier::Sources::system();

  EXPECT_EQ(sources.machineIdFiles,
            (std::vector<std::filesystem::path>{"/etc/machine-id", "/var/lib/dbus/machine-id"}));
  EXPECT_EQ(sources.keptIdFile, "/somewhere/data/Pellora/device-id");
  // Puts the environment back for later tests in the process, keeping apart a variable that was
  // unset and one that was set but empty.
  if (saved != nullptr) {
    ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace pellora::platform
