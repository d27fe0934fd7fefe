/*
 * Checks how parseStandinOptions() turns a list of arguments into an OptionsResult. The result
 * carries the parsed options, a request for help or an error text, and the tests go through these
 * outcomes in turn: defaults, every option given, refused input and help. The parser is called
 * directly with string lists, so no process is started and no named file has to exist.
 */
#include "standin/StandinOptions.h"

#include <gtest/gtest.h>

namespace pellora::standin {
namespace {

using Args = std::vector<std::string>;

TEST(StandinOptionsTest, DefaultsMatchTheApplication) {
  // The list is empty, so it does not include the program's name.
  const OptionsResult result = parseStandinOptions({});
  ASSERT_TRUE(result.options);
  EXPECT_EQ(result.options->port, 0);
  EXPECT_EQ(result.options->offerCount, 60);
  EXPECT_EQ(result.options->deviceIdentifierKey, "pellora-device-identifier-v1");
  EXPECT_FALSE(result.options->knowThisDevice);
  EXPECT_FALSE(result.options->quiet);
  EXPECT_EQ(result.options->iconDelayMs, 0);
  EXPECT_EQ(result.options->storeFile, "") << "in memory only";
  EXPECT_EQ(result.options->autoConsent, AutoConsent::Off);
  EXPECT_EQ(result.options->codeLifetimeSeconds, 60);
  EXPECT_EQ(result.options->facebookUser, 1);
  EXPECT_EQ(result.options->googleUser, 1);
}

TEST(StandinOptionsTest, ReadsEveryOptionInBothForms) {
  // A value may follow as the next argument or after "=". The device option appears once in each
  // form, and its values add up in the order given instead of the last one winning.
  const OptionsResult result = parseStandinOptions({"--port",
                                                    "8080",
                                                    "--port-file=/tmp/p",
                                                    "--known-device",
                                                    "a",
                                                    "--known-device=b",
                                                    "--know-this-device",
                                                    "--device-identifier-key",
                                                    "k",
                                                    "--offers=7",
                                                    "--icon-delay-ms",
                                                    "9000",
                                                    "--quiet",
                                                    "--store",
                                                    "/tmp/s.json",
                                                    "--auto-consent",
                                                    "deny",
                                                    "--code-lifetime=0",
                                                    "--facebook-user",
                                                    "2",
                                                    "--google-user=2"});
  ASSERT_TRUE(result.options) << result.error;
  const StandinOptions& o = *result.options;
  EXPECT_EQ(o.port, 8080);
  EXPECT_EQ(o.portFile, "/tmp/p");
  EXPECT_EQ(o.knownDevices, (Args{"a", "b"}));
  EXPECT_TRUE(o.knowThisDevice);
  EXPECT_EQ(o.deviceIdentifierKey, "k");
  EXPECT_EQ(o.offerCount, 7);
  // A delay that is too long is lowered to the limit, 9000 to 5000, and not refused; a negative
  // one is an error, as the next test shows.
  EXPECT_EQ(o.iconDelayMs, 5000) << "capped like delay_ms";
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.storeFile, "/tmp/s.json");
  EXPECT_EQ(o.autoConsent, AutoConsent::Deny);
  EXPECT_EQ(o.codeLifetimeSeconds, 0);
  EXPECT_EQ(o.facebookUser, 2);
  EXPECT_EQ(o.googleUser, 2);
  EXPECT_EQ(parseStandinOptions({"--auto-consent=allow"}).options->autoConsent, AutoConsent::Allow);
}

TEST(StandinOptionsTest, RefusesBadArgumentsWithAReason) {
  // Each row holds one fault. Several sit right next to a limit: 65536 is one more than a 16-bit
  // port can hold, and users 0 and 3 lie on either side of the valid 1 and 2.
  const struct {
    const char* name;
    Args args;
  } rows[] = {
      {"unknown option", {"--verbose"}},
      {"stray argument", {"8080"}},
      {"missing value", {"--port"}},
      {"port too large", {"--port", "65536"}},
      {"negative port", {"--port", "-1"}},
      {"port not a number", {"--port", "http"}},
      {"offers not a number", {"--offers", "many"}},
      {"too many offers", {"--offers", "100001"}},
      {"empty device", {"--known-device="}},
      {"empty port file", {"--port-file", ""}},
      {"empty key", {"--device-identifier-key="}},
      {"bad delay", {"--icon-delay-ms", "-3"}},
      {"flag with a value", {"--quiet=yes"}},
      {"empty store file", {"--store="}},
      {"unknown consent", {"--auto-consent", "yes"}},
      {"code lifetime too long", {"--code-lifetime", "3601"}},
      {"code lifetime not a number", {"--code-lifetime", "1.5"}},
      {"no such seeded user", {"--facebook-user", "3"}},
      {"user 0", {"--google-user=0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const OptionsResult result = parseStandinOptions(row.args);
    // A refusal leaves the options unset and gives a reason, without asking for help, so a caller
    // can tell a mistake from a request for the usage text.
    EXPECT_FALSE(result.options);
    EXPECT_FALSE(result.helpRequested);
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(StandinOptionsTest, HelpIsRecognised) {
  // Help is found even after other valid options, and the short form works too.
  EXPECT_TRUE(parseStandinOptions({"--offers", "3", "--help"}).helpRequested);
  EXPECT_TRUE(parseStandinOptions({"-h"}).helpRequested);
}

}  // namespace
}  // namespace pellora::standin
