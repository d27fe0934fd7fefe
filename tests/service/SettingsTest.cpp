#include "service/Settings.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pellora::service {
namespace {

constexpr const char* kDefaultFile = "/home/u/.config/pellora/settings.conf";

// Files in memory; remembers which paths were asked for.
struct Files {
  std::map<std::string, FileText> files;
  std::vector<std::string> asked;

  void put(const std::string& path, std::string text) {
    files[path] = FileText{FileText::Status::Read, std::move(text), {}};
  }
  SettingsEnvironment environment(std::optional<std::string> xdg = std::nullopt,
                                  std::optional<std::string> home = "/home/u") {
    SettingsEnvironment environment;
    environment.xdgConfigHome = std::move(xdg);
    environment.home = std::move(home);
    environment.readFile = [this](const std::string& path) {
      asked.push_back(path);
      const auto found = files.find(path);
      return found == files.end() ? FileText{} : found->second;
    };
    return environment;
  }
};

SettingsResult load(std::vector<std::string_view> arguments, const SettingsEnvironment& env) {
  return loadSettings(arguments, env);
}

std::vector<std::string> fieldsOf(const Settings& s) {
  return {s.serviceBaseURL,        s.siteBaseURL,       s.probeHost,
          s.googleUserInfoBaseURL, s.facebookGraphHost, s.googleStartupClientID,
          s.googleSignInClientID,  s.facebookAppID,     s.device,
          s.deviceIdentifierKey};
}

TEST(SettingsTest, DefaultsApplyWithoutFileOrOptionsAndPassTheirOwnChecks) {
  Files files;
  const auto plain = load({}, files.environment());
  ASSERT_TRUE(plain.settings) << plain.error;
  EXPECT_EQ(fieldsOf(*plain.settings), fieldsOf(Settings{}));
  EXPECT_EQ(files.asked, std::vector<std::string>{kDefaultFile});
  EXPECT_EQ(Settings{}.serviceBaseURL, "http://127.0.0.1:8080");
  EXPECT_EQ(Settings{}.probeHost, "www.google.com");
  EXPECT_EQ(Settings{}.device, "iphone");
  EXPECT_EQ(Settings{}.deviceIdentifierKey, "pellora-device-identifier-v1");

  // Every compiled default, given back as an option, is accepted unchanged.
  const Settings defaults;
  const char* names[] = {
      "service-base-url",          "site-base-url",       "probe-host",
      "google-user-info-base-url", "facebook-graph-host", "google-startup-client-id",
      "google-signin-client-id",   "facebook-app-id",     "device",
      "device-identifier-key"};
  const auto values = fieldsOf(defaults);
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < values.size(); ++i) {
    arguments.push_back(std::string("--") + names[i] + "=" + values[i]);
  }
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  const auto echoed = load(views, files.environment());
  ASSERT_TRUE(echoed.settings) << echoed.error;
  EXPECT_EQ(fieldsOf(*echoed.settings), values);
}

TEST(SettingsTest, OptionsWinOverTheFileWhichWinsOverDefaults) {
  Files files;
  files.put("/xdg/pellora/settings.conf",
            "# where the service runs\n"
            "\n"
            "  service-base-url =  http://10.0.0.1:81/  \r\n"
            "device=ipad\n"
            "\tfacebook-app-id = 1234 # kept as written\n"
            "probe-host = first.example\n"
            "probe-host = second.example");
  const auto result =
      load({"--service-base-url", "http://127.0.0.1:9000", "--google-signin-client-id=cli"},
           files.environment("/xdg"));
  ASSERT_TRUE(result.settings) << result.error;
  const Settings& s = *result.settings;
  EXPECT_EQ(s.serviceBaseURL, "http://127.0.0.1:9000");
  EXPECT_EQ(s.device, "ipad");
  EXPECT_EQ(s.facebookAppID, "1234 # kept as written");
  EXPECT_EQ(s.probeHost, "second.example");
  EXPECT_EQ(s.googleSignInClientID, "cli");
  EXPECT_EQ(s.siteBaseURL, Settings{}.siteBaseURL);
}

TEST(SettingsTest, FindsTheDefaultFileByTheXDGRules) {
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<std::string> path;
  } rows[] = {
      {"XDG_CONFIG_HOME", "/xdg", "/home/u", "/xdg/pellora/settings.conf"},
      {"XDG_CONFIG_HOME unset", std::nullopt, "/home/u", kDefaultFile},
      {"XDG_CONFIG_HOME empty", "", "/home/u", kDefaultFile},
      {"XDG_CONFIG_HOME relative", "cfg", "/home/u", kDefaultFile},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Files files;
    const auto environment = files.environment(row.xdg, row.home);
    EXPECT_EQ(defaultSettingsPath(environment), row.path);
    EXPECT_TRUE(load({}, environment).settings);
    EXPECT_EQ(files.asked.size(), row.path ? 1u : 0u);
  }
}

TEST(SettingsTest, ANamedFileReplacesTheDefaultOneAndMustExist) {
  Files files;
  files.put(kDefaultFile, "device = ipad\n");
  files.put("/etc/p.conf", "device = iphone-legacy\n");

  const auto named = load({"--settings=/etc/p.conf"}, files.environment());
  ASSERT_TRUE(named.settings) << named.error;
  EXPECT_EQ(named.settings->device, "iphone-legacy");
  EXPECT_EQ(files.asked, std::vector<std::string>{"/etc/p.conf"});

  EXPECT_EQ(load({"--settings", "/nowhere.conf"}, files.environment()).error,
            "settings file \"/nowhere.conf\" does not exist");

  files.files["/locked.conf"] = FileText{FileText::Status::Unreadable, {}, "Permission denied"};
  EXPECT_EQ(load({"--settings", "/locked.conf"}, files.environment()).error,
            "cannot read settings file \"/locked.conf\": Permission denied");
  files.files[kDefaultFile] = FileText{FileText::Status::Unreadable, {}, "Is a directory"};
  EXPECT_EQ(load({}, files.environment()).error,
            std::string("cannot read settings file \"") + kDefaultFile + "\": Is a directory");
}

TEST(SettingsTest, RefusesBadCommandLinesWithAClearError) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* error;
  } rows[] = {
      {{"--colour", "red"}, "unknown option --colour"},
      {{"-d", "ipad"}, "unexpected argument \"-d\""},
      {{"ipad"}, "unexpected argument \"ipad\""},
      {{"--device"}, "--device needs a value"},
      {{"--device", "--probe-host", "x"}, "--device needs a value"},
      {{"--settings="}, "--settings needs a value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--device=android"},
       "--device: unknown device \"android\" (iphone, ipad or iphone-legacy)"},
      {{"--device=iPad"}, "--device: unknown device \"iPad\" (iphone, ipad or iphone-legacy)"},
      {{"--facebook-app-id="}, "--facebook-app-id: the value is empty"},
      {{"--service-base-url=127.0.0.1:8080"},
       "--service-base-url: \"127.0.0.1:8080\" is not an absolute http or https URL"},
      {{"--service-base-url=ftp://host"},
       "--service-base-url: \"ftp://host\" is not an absolute http or https URL"},
      {{"--site-base-url=http://host/site"},
       "--site-base-url: \"http://host/site\" may hold only a scheme and host (and port): no "
       "path, query or fragment"},
      {{"--site-base-url=http://host//"},
       "--site-base-url: \"http://host//\" may hold only a scheme and host (and port): no path, "
       "query or fragment"},
      {{"--service-base-url=http://host?a=1"},
       "--service-base-url: \"http://host?a=1\" may hold only a scheme and host (and port): no "
       "path, query or fragment"},
      {{"--service-base-url=http://host#top"},
       "--service-base-url: \"http://host#top\" may hold only a scheme and host (and port): no "
       "path, query or fragment"},
      {{"--service-base-url=http://me:secret@host"},
       "--service-base-url: \"http://host\" may not hold a user name or password"},
      {{"--site-base-url=http://me:secret@host/x"},
       "--site-base-url: \"http://host/x\" may hold only a scheme and host (and port): no "
       "path, query or fragment"},
      {{"--facebook-graph-host=me:secret@graph"},
       "--facebook-graph-host: \"...@graph\" is not a host name with an optional port (no "
       "scheme or path)"},
      {{"--service-base-url=http://"},
       "--service-base-url: \"http://\" has no valid host and port"},
      {{"--service-base-url=http://host:0"},
       "--service-base-url: \"http://host:0\" has no valid host and port"},
      {{"--service-base-url=http://host:65536"},
       "--service-base-url: \"http://host:65536\" has no valid host and port"},
      {{"--service-base-url=http://host:"},
       "--service-base-url: \"http://host:\" has no valid host and port"},
      {{"--google-user-info-base-url=https://bad host"},
       "--google-user-info-base-url: \"https://bad host\" has no valid host and port"},
      {{"--probe-host=http://www.google.com"},
       "--probe-host: \"http://www.google.com\" is not a bare host name (no scheme, port or path)"},
      {{"--probe-host=www.google.com:80"},
       "--probe-host: \"www.google.com:80\" is not a bare host name (no scheme, port or path)"},
      {{"--probe-host=www.google.com/x"},
       "--probe-host: \"www.google.com/x\" is not a bare host name (no scheme, port or path)"},
      {{"--probe-host="}, "--probe-host: \"\" is not a bare host name (no scheme, port or path)"},
      {{"--facebook-graph-host=https://graph.facebook.com"},
       "--facebook-graph-host: \"https://graph.facebook.com\" is not a host name with an optional "
       "port (no scheme or path)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    Files files;
    const auto result = load(row.arguments, files.environment());
    EXPECT_FALSE(result.settings);
    EXPECT_FALSE(result.helpRequested);
    EXPECT_EQ(result.error, row.error);
  }
}

TEST(SettingsTest, NormalisesAcceptedAddresses) {
  const struct {
    std::string_view argument;
    std::string Settings::*field;
    const char* stored;
  } rows[] = {
      {"--service-base-url=http://127.0.0.1:8080/", &Settings::serviceBaseURL,
       "http://127.0.0.1:8080"},
      {"--site-base-url=HTTPS://Example.COM", &Settings::siteBaseURL, "HTTPS://Example.COM"},
      {"--service-base-url=http://[::1]:8080", &Settings::serviceBaseURL, "http://[::1]:8080"},
      {"--google-user-info-base-url=http://127.0.0.1:65535/", &Settings::googleUserInfoBaseURL,
       "http://127.0.0.1:65535"},
      {"--probe-host=localhost", &Settings::probeHost, "localhost"},
      {"--probe-host=127.0.0.1", &Settings::probeHost, "127.0.0.1"},
      {"--facebook-graph-host=127.0.0.1:9000", &Settings::facebookGraphHost, "127.0.0.1:9000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.argument);
    Files files;
    const auto result = load({row.argument}, files.environment());
    ASSERT_TRUE(result.settings) << result.error;
    EXPECT_EQ((*result.settings).*(row.field), row.stored);
  }
}

TEST(SettingsTest, RefusesBadFileLinesNamingTheLine) {
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"device = ipad\ncolour = red\n", "/f.conf:2: unknown key \"colour\""},
      {"# ok\nsettings = /other.conf\n", "/f.conf:2: unknown key \"settings\""},
      {"\n\ndevice ipad\n", "/f.conf:3: expected \"key = value\""},
      {"= ipad\n", "/f.conf:1: expected \"key = value\""},
      {"device-identifier-key: my-secret-key-123\n", "/f.conf:1: expected \"key = value\""},
      {"device-identifier-key: my-secret-key-123 = x\n", "/f.conf:1: unknown key"},
      {"device-identifier-key =\n", "/f.conf:1: device-identifier-key: the value is empty"},
      {"--device = ipad\n", "/f.conf:1: unknown key \"--device\""},
      {"device = android",
       "/f.conf:1: device: unknown device \"android\" (iphone, ipad or "
       "iphone-legacy)"},
      {"service-base-url = http://h/x\n",
       "/f.conf:1: service-base-url: \"http://h/x\" may hold only a scheme and host (and port): "
       "no path, query or fragment"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    Files files;
    files.put("/f.conf", row.text);
    // A bad file is an error even where the command line would override the value.
    const auto result = load({"--settings", "/f.conf", "--device", "iphone"}, files.environment());
    EXPECT_FALSE(result.settings);
    EXPECT_EQ(result.error, row.error);
  }
}

TEST(SettingsTest, SignInEndpointsPortAndSecret) {
  const Settings defaults;
  EXPECT_EQ(defaults.facebookAuthorizeURL, "https://www.facebook.com/v19.0/dialog/oauth");
  EXPECT_EQ(defaults.facebookTokenURL, "https://graph.facebook.com/v19.0/oauth/access_token");
  EXPECT_EQ(defaults.facebookGraphBaseURL, "https://graph.facebook.com/v19.0");
  EXPECT_EQ(defaults.googleAuthorizeURL, "https://accounts.google.com/o/oauth2/v2/auth");
  EXPECT_EQ(defaults.googleTokenURL, "https://oauth2.googleapis.com/token");
  EXPECT_EQ(defaults.googleClientSecret, "");
  EXPECT_EQ(defaults.signInRedirectPort, 0);

  Files files;
  files.put("/f.conf",
            "google-client-secret = GOCSPX-file\n"
            "sign-in-redirect-port = 8123\n"
            "facebook-graph-base-url = http://127.0.0.1:9000/graph/\n");
  const auto loaded = load({"--settings=/f.conf", "--google-token-url", "http://127.0.0.1:9000/t",
                            "--facebook-authorize-url=https://h/v1/dialog/oauth"},
                           files.environment());
  ASSERT_TRUE(loaded.settings) << loaded.error;
  EXPECT_EQ(loaded.settings->googleClientSecret, "GOCSPX-file");
  EXPECT_EQ(loaded.settings->signInRedirectPort, 8123);
  EXPECT_EQ(loaded.settings->facebookGraphBaseURL, "http://127.0.0.1:9000/graph");
  EXPECT_EQ(loaded.settings->googleTokenURL, "http://127.0.0.1:9000/t");
  EXPECT_EQ(loaded.settings->facebookAuthorizeURL, "https://h/v1/dialog/oauth");
  const auto empty =
      load({"--google-client-secret=", "--sign-in-redirect-port=0"}, files.environment());
  ASSERT_TRUE(empty.settings) << empty.error;
  EXPECT_EQ(empty.settings->googleClientSecret, "");

  const struct {
    std::vector<std::string_view> arguments;
    const char* error;
  } rows[] = {
      {{"--sign-in-redirect-port=65536"},
       "--sign-in-redirect-port: \"65536\" is not a port (0 to 65535)"},
      {{"--sign-in-redirect-port=-1"},
       "--sign-in-redirect-port: \"-1\" is not a port (0 to 65535)"},
      {{"--google-token-url=https://h/token?x=1"},
       "--google-token-url: \"https://h/token?x=1\" may hold a scheme, host, port and path only"},
      {{"--facebook-token-url=h/token"},
       "--facebook-token-url: \"h/token\" is not an absolute http or https URL"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    const auto result = load(row.arguments, files.environment());
    EXPECT_FALSE(result.settings);
    EXPECT_EQ(result.error, row.error);
  }

  // The secret is shown nowhere: not in an error about its own line, not in the usage text.
  const struct {
    const char* line;
    const char* error;
  } secretLines[] = {
      {"google-client-secret GOCSPX-typo\n", "/bad.conf:1: expected \"key = value\""},
      {"google-client-secret x=y\n", "/bad.conf:1: unknown key"},
  };
  for (const auto& [line, error] : secretLines) {
    SCOPED_TRACE(line);
    files.put("/bad.conf", line);
    const auto result = load({"--settings=/bad.conf"}, files.environment());
    EXPECT_FALSE(result.settings);
    EXPECT_EQ(result.error, error);
  }
  EXPECT_NE(usage().find("--google-client-secret SECRET"), std::string::npos);
  EXPECT_NE(usage().find("--sign-in-redirect-port PORT\n"), std::string::npos);
}

TEST(SettingsTest, HelpIsAnsweredWithoutReadingTheFile) {
  Files files;
  const auto result = load({"--device", "ipad", "--help"}, files.environment());
  EXPECT_TRUE(result.helpRequested);
  EXPECT_FALSE(result.settings);
  EXPECT_TRUE(files.asked.empty());
  EXPECT_EQ(load({"--help", "--colour"}, files.environment()).error, "unknown option --colour");

  const std::string text = usage();
  const Settings defaults;
  for (const char* option :
       {"--service-base-url URL", "--site-base-url URL", "--probe-host HOST",
        "--google-user-info-base-url URL", "--facebook-graph-host HOST",
        "--google-startup-client-id ID", "--google-signin-client-id ID", "--facebook-app-id ID",
        "--device NAME", "--device-identifier-key KEY", "--settings FILE", "--help"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
  for (const std::string& value : fieldsOf(defaults)) {
    EXPECT_NE(text.find("default: " + value + "\n"), std::string::npos) << value;
  }
}

TEST(SettingsTest, ReadsFilesFromDisk) {
  const std::string path = testing::TempDir() + "pellora-settings-test.conf";
  std::ofstream(path, std::ios::binary) << "device = ipad\r\n";
  const FileText read = readFileFromDisk(path);
  std::remove(path.c_str());
  EXPECT_EQ(read.status, FileText::Status::Read);
  EXPECT_EQ(read.text, "device = ipad\r\n");

  EXPECT_EQ(readFileFromDisk(path).status, FileText::Status::Missing);
  EXPECT_EQ(readFileFromDisk(path + "/below").status, FileText::Status::Missing);
  const FileText directory = readFileFromDisk(testing::TempDir());
  EXPECT_EQ(directory.status, FileText::Status::Unreadable);
  EXPECT_FALSE(directory.reason.empty());
}

TEST(SettingsTest, ReadsOnlyRegularFilesOfBoundedSize) {
  const std::string fifo = testing::TempDir() + "pellora-settings-fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = testing::TempDir() + "pellora-settings-large.conf";
  std::ofstream(large, std::ios::binary) << std::string(kMaximumSettingsFileSize + 1, '#');
  const std::string largest = testing::TempDir() + "pellora-settings-largest.conf";
  std::ofstream(largest, std::ios::binary) << std::string(kMaximumSettingsFileSize, '#');

  const struct {
    std::string path;
    FileText::Status status;
    const char* reason;
  } rows[] = {
      {"/dev/zero", FileText::Status::Unreadable, "not a regular file"},
      {fifo, FileText::Status::Unreadable, "not a regular file"},
      {large, FileText::Status::Unreadable, "larger than 65536 bytes"},
      {largest, FileText::Status::Read, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const FileText read = readFileFromDisk(row.path);
    EXPECT_EQ(read.status, row.status);
    EXPECT_EQ(read.reason, row.reason);
  }
  EXPECT_EQ(load({"--settings", "/dev/zero"}, SettingsEnvironment{}).error,
            "cannot read settings file \"/dev/zero\": not a regular file");
  std::remove(fifo.c_str());
  std::remove(large.c_str());
  std::remove(largest.c_str());
}

}  // namespace
}  // namespace pellora::service
