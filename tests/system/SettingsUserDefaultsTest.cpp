/*
 * Checks that SettingsUserDefaults keeps integers and JSON values in a settings file and reads
 * them back after a relaunch. A round-trip test writes through one instance, calls synchronize()
 * to bring the changes to disk, then reads through a new instance over a copy of the file. That
 * order matters, as the copy holds only what was written by then. Other tests cover a damaged
 * file, an empty key, a path that cannot be written and the default location.
 */
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/system/SettingsUserDefaults.h"

namespace pellora::json {
// Failures show values as JSON.
void PrintTo(const Value& value, std::ostream* out) { *out << toCompactJSON(value); }
}  // namespace pellora::json

namespace pellora::platform {
namespace {

using json::Array;
using json::Object;
using json::Value;

class SettingsUserDefaultsTest : public testing::Test {
 protected:
  std::filesystem::path file() const { return dir_.path() / "Pellora" / "UserDefaults.conf"; }

  /// A later launch's defaults, read from the file as written. QSettings shares what it read of
  /// a file among the instances of one process, so the later launch reads a copy of it.
  std::unique_ptr<SettingsUserDefaults> relaunch() {
    // A new number for each launch gives a path QSettings has not read yet: launch1.conf, then
    // launch2.conf.
    const auto copy = dir_.path() / ("launch" + std::to_string(++launches_) + ".conf");
    std::filesystem::copy_file(file(), copy);
    return std::make_unique<SettingsUserDefaults>(copy);
  }

  TempDir dir_;
  int launches_ = 0;
};

TEST_F(SettingsUserDefaultsTest, IntegersRoundTripThroughTheFile) {
  {
    SettingsUserDefaults defaults(file());
    EXPECT_EQ(defaults.integerForKey("hasRun"), 0);
    defaults.setIntegerForKey(1, "hasRun");
    // Close to the lower end of the signed 64-bit range, about -9.22e18, so a narrower type
    // anywhere on the way would show.
    defaults.setIntegerForKey(-9'000'000'000'000'000'000, "big");
    EXPECT_EQ(defaults.integerForKey("hasRun"), 1);
    EXPECT_TRUE(defaults.synchronize());
  }
  auto later = relaunch();
  EXPECT_EQ(later->integerForKey("hasRun"), 1);
  EXPECT_EQ(later->integerForKey("big"), -9'000'000'000'000'000'000);

  // A second instance on the same file in this process sees the first one's changes.
  SettingsUserDefaults first(file());
  SettingsUserDefaults second(file());
  first.setIntegerForKey(first.integerForKey("hasRun") + 1, "hasRun");
  EXPECT_EQ(second.integerForKey("hasRun"), 2);
  // The change came through first, yet synchronizing second is enough to put it in the file.
  EXPECT_TRUE(second.synchronize());
  EXPECT_EQ(relaunch()->integerForKey("hasRun"), 2);
}

TEST_F(SettingsUserDefaultsTest, NestedDictionaryRoundTripsWithItsKinds) {
  // Members in key order: the file keeps a dictionary's members sorted by key.
  const Value user = Object{
      {"email", "ann@example.com"},
      {"flags", Array{Value(1), Value(2.5), Value("three"), Value(), Array{Value("x")}}},
      {"id", "100004"},
      {"location", Object{{"id", 42}, {"name", "Z\xC3\xBCrich, Switzerland"}}},
      {"name", "Ann = \"A&B\" ; #1"},
      {"nothing", Value()},
      {"verified", true},
  };
  {
    SettingsUserDefaults defaults(file());
    defaults.setObjectForKey(user, "Userdetails");
    // Compared before the file is read again, so a failure here points at the value in memory, not
    // at its stored form.
    EXPECT_EQ(defaults.objectForKey("Userdetails"), user);
    EXPECT_TRUE(defaults.synchronize());
  }
  EXPECT_EQ(relaunch()->objectForKey("Userdetails"), user);
}

TEST_F(SettingsUserDefaultsTest, TopLevelValuesReadBackFromTheFile) {
  const struct {
    const char* key;
    Value stored;
    Value readBack;  // what a later instance reads from the file
  } rows[] = {
      {"text", Value("plain, with a comma"), Value("plain, with a comma")},
      {"at", Value("@Variant(looks special)"), Value("@Variant(looks special)")},
      {"empty", Value(""), Value("")},
      {"list", Array{Value(1), Value("two")}, Array{Value(1), Value("two")}},
      {"one", Array{Value(1)}, Array{Value(1)}},
      {"none", Array{}, Array{}},
      {"null", Value(), Value()},
      {"number", Value(7), Value("7")},  // the INI form keeps a plain number as its text
  };
  {
    SettingsUserDefaults defaults(file());
    for (const auto& row : rows) {
      defaults.setObjectForKey(row.stored, row.key);
    }
    EXPECT_TRUE(defaults.synchronize());
  }
  auto later = relaunch();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(later->objectForKey(row.key), row.readBack);
  }
  // An unknown key gives no value at all, unlike the key "null", which gives a JSON null.
  EXPECT_EQ(later->objectForKey("absent"), std::nullopt);
}

TEST_F(SettingsUserDefaultsTest, IntegerForKeyIsZeroForWhatHoldsNoInteger) {
  SettingsUserDefaults defaults(file());
  // Text counts only if the whole of it is an integer that fits 64 bits: "41" gives 41, but a
  // leading space gives 0. A decimal counts when it is whole and in range, so 3.0 gives 3 while
  // 2.5 and 1e30 give 0.
  const struct {
    const char* key;
    Value value;
    std::int64_t integer;
  } rows[] = {
      {"integer", Value(12), 12},
      {"whole decimal", Value(3.0), 3},
      {"integer text", Value("41"), 41},
      {"negative text", Value("-5"), -5},
      {"fraction", Value(2.5), 0},
      {"huge decimal", Value(1e30), 0},
      {"word", Value("many"), 0},
      {"padded text", Value(" 4"), 0},
      {"too big text", Value("99999999999999999999"), 0},
      {"null", Value(), 0},
      {"dictionary", Object{{"a", 1}}, 0},
      {"array", Array{Value(1)}, 0},
  };
  for (const auto& row : rows) {
    defaults.setObjectForKey(row.value, row.key);
  }
  ASSERT_TRUE(defaults.synchronize());
  auto later = relaunch();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    // Both instances must agree although the file keeps a plain number as text: the later one
    // finds "12" where this one holds 12.
    EXPECT_EQ(defaults.integerForKey(row.key), row.integer);
    EXPECT_EQ(later->integerForKey(row.key), row.integer);
  }
  EXPECT_EQ(later->integerForKey("absent"), 0);
}

TEST_F(SettingsUserDefaultsTest, HandEditedOrDamagedFileReadsQuietly) {
  // std::ofstream does not create folders, so the parent has to exist first.
  std::filesystem::create_directories(file().parent_path());
  std::ofstream(file()) << "[General]\nhasRun=lots\nUserdetails=@Variant(\\0\\0\\xff)\n"
                           "broken line without equals\nlist=a, b\n\x01\xfe=x\n";
  SettingsUserDefaults defaults(file());

  EXPECT_EQ(defaults.integerForKey("hasRun"), 0);
  // The entry is there but its contents cannot be decoded, so it reads as a JSON null and not as
  // an absent key.
  EXPECT_EQ(defaults.objectForKey("Userdetails"), Value());
  EXPECT_EQ(defaults.objectForKey("list"), (Array{Value("a"), Value("b")}));
  defaults.setIntegerForKey(1, "hasRun");
  EXPECT_EQ(defaults.integerForKey("hasRun"), 1);
}

TEST_F(SettingsUserDefaultsTest, EmptyKeyHoldsNothing) {
  SettingsUserDefaults defaults(file());
  defaults.setIntegerForKey(3, "");
  defaults.setObjectForKey("x", "");
  // Both writes above were dropped without an error, so the key still counts as absent.
  EXPECT_EQ(defaults.objectForKey(""), std::nullopt);
  EXPECT_EQ(defaults.integerForKey(""), 0);
}

TEST_F(SettingsUserDefaultsTest, SynchronizeReportsAFileThatCannotBeWritten) {
  // A plain file takes the folder's name, so the folder cannot be made and the settings file has
  // nowhere to go.
  std::ofstream(dir_.path() / "Pellora") << "a file where the folder should be";
  SettingsUserDefaults defaults(file());
  defaults.setIntegerForKey(1, "hasRun");

  EXPECT_FALSE(defaults.synchronize());
  EXPECT_EQ(defaults.integerForKey("hasRun"), 1);  // still held in memory
}

TEST_F(SettingsUserDefaultsTest, DefaultFileIsUnderTheConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied, because setenv may invalidate the text that getenv pointed to.
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(SettingsUserDefaults::defaultFile(), "/somewhere/config/Pellora/UserDefaults.conf");
  // A variable that was unset is unset again, since empty text would leave later tests a different
  // environment.
  if (saved != nullptr) {
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace pellora::platform
