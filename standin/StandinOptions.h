#pragma once
// The command line of pellora-standin.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellora::standin {

/// What the providers' authorization endpoints do without a person at the consent page.
enum class AutoConsent { Off, Allow, Deny };

struct StandinOptions {
  /// 0 asks the system for any free port.
  std::uint16_t port = 0;
  /// Where the bound port is written once listening; empty for nowhere.
  std::string portFile;
  /// Devices the store knows from the start, each with a user of its own.
  std::vector<std::string> knownDevices;
  /// Also know this machine's own device identifier, made with deviceIdentifierKey.
  bool knowThisDevice = false;
  /// The application's key for the device identifier: the same default as the application.
  std::string deviceIdentifierKey = "pellora-device-identifier-v1";
  int offerCount = 60;
  /// Delay of every icon reply, capped like the delay_ms query parameter.
  int iconDelayMs = 0;
  /// No line per request.
  bool quiet = false;
  /// The file of the store's users; empty keeps them in memory only.
  std::string storeFile;
  /// Off shows the consent page; Allow and Deny answer it at once, as Continue or Cancel would.
  AutoConsent autoConsent = AutoConsent::Off;
  /// How long an authorization code can be exchanged, in seconds; 0 makes every code expired.
  int codeLifetimeSeconds = 60;
  /// Which seeded user (1 or 2) each provider's consent signs in.
  int facebookUser = 1;
  int googleUser = 1;
};

/// The options, a request for the usage text, or an error that names the bad argument.
struct OptionsResult {
  std::optional<StandinOptions> options;
  bool helpRequested = false;
  std::string error;
};

/// Reads the arguments after the program name. Each option with a value takes it as the next
/// argument or after "=" ("--port 0", "--port=0").
[[nodiscard]] OptionsResult parseStandinOptions(const std::vector<std::string>& arguments);

/// The usage text of --help and of a bad command line.
[[nodiscard]] std::string standinUsage();

}  // namespace pellora::standin
