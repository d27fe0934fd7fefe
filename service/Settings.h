#pragma once
// The application's settings: compiled defaults, then the settings file, then the command line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pellora::service {

/// Everything the application is configured with. A default-constructed value holds the
/// compiled defaults; loadSettings gives only values that passed its checks.
struct Settings {
  /// Absolute http or https URL of scheme and host (and port), without a trailing slash; the
  /// endpoint paths are appended to it.
  std::string serviceBaseURL = "http://127.0.0.1:8080";
  /// The web site's base address, of the same form; page paths are appended to it.
  std::string siteBaseURL = "http://127.0.0.1:8080";
  /// A bare host name (no scheme, port or path) whose reachability the internet check asks for.
  std::string probeHost = "www.google.com";
  /// Base address of Google's user-info endpoint: scheme and host (and port), and a path where
  /// the endpoint does not stand at the root, without a trailing slash.
  std::string googleUserInfoBaseURL = "https://www.googleapis.com";
  /// Host of Facebook's Graph API, optionally with a port.
  std::string facebookGraphHost = "graph.facebook.com";
  /// The Google client identifier given to the Google sign-in component at start-up.
  std::string googleStartupClientID = "000000000000-startup.apps.googleusercontent.com";
  /// The Google client identifier for signing in.
  std::string googleSignInClientID = "000000000000-signin.apps.googleusercontent.com";
  std::string facebookAppID = "000000000000000";
  /// Facebook's login dialog: an absolute http or https URL, which may have a path.
  std::string facebookAuthorizeURL = "https://www.facebook.com/v19.0/dialog/oauth";
  /// Facebook's code exchange, of the same form.
  std::string facebookTokenURL = "https://graph.facebook.com/v19.0/oauth/access_token";
  /// The Graph API's base for "me", "me/permissions" and pictures, of the same form, without a
  /// trailing slash.
  std::string facebookGraphBaseURL = "https://graph.facebook.com/v19.0";
  /// Google's authorization endpoint, of the same form.
  std::string googleAuthorizeURL = "https://accounts.google.com/o/oauth2/v2/auth";
  /// Google's code exchange, of the same form.
  std::string googleTokenURL = "https://oauth2.googleapis.com/token";
  /// The secret Google issues with a desktop client identifier; may be empty (then none is
  /// sent). Never shown: not in an error, a log line or the usage text.
  std::string googleClientSecret;
  /// The sign-in redirect listener's port on 127.0.0.1; 0 picks a free one for each sign-in.
  std::uint16_t signInRedirectPort = 0;
  /// The device profile's name: "iphone", "ipad" or "iphone-legacy".
  std::string device = "iphone";
  /// The application's key from which the device identifier is derived.
  std::string deviceIdentifierKey = "pellora-device-identifier-v1";
};

/// What reading a settings file found.
struct FileText {
  enum class Status { Read, Missing, Unreadable };
  Status status = Status::Missing;
  std::string text;    ///< the file's bytes, when Read
  std::string reason;  ///< why the file could not be read, when Unreadable
};

/// Reads a whole file. The loader takes one so that tests need no real files.
using FileReader = std::function<FileText(const std::string& path)>;

/// The largest settings file that is read; a settings file holds a dozen short lines.
inline constexpr std::size_t kMaximumSettingsFileSize = 65536;

/// Reads a regular file of at most kMaximumSettingsFileSize bytes from the file system, without
/// ever blocking on what is not a regular file (a FIFO, a device): anything else is Unreadable,
/// with the reason.
[[nodiscard]] FileText readFileFromDisk(const std::string& path);

/// What the loader needs of the process to find its default settings file.
struct SettingsEnvironment {
  std::optional<std::string> xdgConfigHome;  ///< $XDG_CONFIG_HOME
  std::optional<std::string> home;           ///< $HOME
  FileReader readFile = readFileFromDisk;

  /// This process's variables, with the file-system reader.
  [[nodiscard]] static SettingsEnvironment fromProcess();
};

/// The loaded settings, a request for the usage text, or an error that names the bad argument,
/// key or file. Exactly one of the three is set.
struct SettingsResult {
  std::optional<Settings> settings;
  bool helpRequested = false;
  std::string error;
};

/// The default settings file: $XDG_CONFIG_HOME/pellora/settings.conf, with ~/.config when the
/// variable is unset, empty or not an absolute path; nothing when neither gives a directory.
[[nodiscard]] std::optional<std::string> defaultSettingsPath(
    const SettingsEnvironment& environment);

/// Loads the settings from the arguments after the program name. Each option takes its value as
/// the next argument or after "=" ("--device ipad", "--device=ipad"). The settings file (the
/// one named by --settings, else the default one) holds lines "key = value" with the option
/// names without "--"; lines whose first non-blank character is '#' and blank lines are skipped.
/// Command-line options win over the file, the file over the compiled defaults. A missing
/// default file is fine; a missing named file is an error. Every value is checked where it is
/// given, so a bad file line is an error even when an option overrides it. The command line is
/// checked whole before --help is answered, and the file is not read when help is asked for.
[[nodiscard]] SettingsResult loadSettings(std::span<const std::string_view> arguments,
                                          const SettingsEnvironment& environment);

/// The text of --help: every option with its compiled default.
[[nodiscard]] std::string usage();

}  // namespace pellora::service
