/*
 * Turns the command line into a set of options, a request for help or an error text.
 * parseStandinOptions walks the arguments from left to right, splits "--name=value", checks each
 * value and stores it. The first bad argument ends the walk with a message, and a help option ends
 * it at once, so later arguments are not looked at. A repeated option overwrites its earlier
 * value, except --known-device, which collects them. Values are checked for their form alone; no
 * file is opened here.
 */
#include "standin/StandinOptions.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "standin/IconRoute.h"

namespace pellora::standin {
namespace {

constexpr int kMaximumOffers = 100000;
constexpr int kMaximumCodeLifetimeSeconds = 3600;
// The error text for the user options and the usage text spell out "1 or 2", so they have to
// change along with this number.
constexpr int kSeededUsersPerProvider = 2;

/// A whole number in [0, maximum] from its decimal text, or nothing.
std::optional<int> parseBounded(std::string_view text, int maximum) {
  // At most nine digits, so the value is no more than 999999999 and fits a 32-bit int; that is why
  // the result of from_chars needs no check. Signs and spaces are refused. Leading zeros are
  // accepted: "0080" gives 80.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  // The maximum itself is allowed: with 65535, "65535" passes and "65536" does not.
  if (value > maximum) {
    return std::nullopt;
  }
  return value;
}

// Leaves options empty and helpRequested false, which is how a caller tells an error from the
// other two results.
OptionsResult failed(std::string error) {
  OptionsResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

OptionsResult parseStandinOptions(const std::vector<std::string>& arguments) {
  StandinOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    std::optional<std::string> inlineValue;
    // Splits at the first "=", so "--store=a=b" has the value "a=b". An argument without two
    // leading dashes is left whole.
    if (const std::size_t eq = argument.find('=');
        argument.starts_with("--") && eq != argument.npos) {
      inlineValue = std::string(argument.substr(eq + 1));
      argument = argument.substr(0, eq);
    }
    // For options without a value. "--quiet=" is refused as well as "--quiet=1", since an empty
    // inline value still counts as given. The target is left as it was on an error.
    const auto flag = [&](bool& target) -> std::optional<std::string> {
      if (inlineValue) {
        return std::string(argument) + " takes no value";
      }
      target = true;
      return std::nullopt;
    };
    // The option's value: after "=", else the next argument.
    std::string value;
    // Taking the next argument advances i, so the loop does not read that argument as an option.
    // It is taken whatever it looks like. "--store=" succeeds with an empty value, which is why
    // the options that need a text test for emptiness themselves.
    const auto takeValue = [&]() -> bool {
      if (inlineValue) {
        value = *inlineValue;
        return true;
      }
      if (i + 1 >= arguments.size()) {
        return false;
      }
      value = arguments[++i];
      return true;
    };

    std::optional<std::string> error;
    // Returns straight away: options read so far are dropped, and a value given as "--help=x" is
    // ignored.
    if (argument == "--help" || argument == "-h") {
      OptionsResult result;
      result.helpRequested = true;
      return result;
    } else if (argument == "--know-this-device") {
      error = flag(options.knowThisDevice);
    } else if (argument == "--quiet") {
      // Keep this list in step with the chain inside the block. A name added here without a branch
      // of its own would end in the last else and be read as an icon delay.
      error = flag(options.quiet);
    } else if (argument == "--port" || argument == "--port-file" || argument == "--known-device" ||
               argument == "--device-identifier-key" || argument == "--offers" ||
               argument == "--icon-delay-ms" || argument == "--store" ||
               argument == "--auto-consent" || argument == "--code-lifetime" ||
               argument == "--facebook-user" || argument == "--google-user") {
      if (!takeValue()) {
        return failed(std::string(argument) + " needs a value");
      }
      if (argument == "--port") {
        const auto port = parseBounded(value, 65535);
        if (!port) {
          return failed("--port: \"" + value + "\" is not a port number (0 to 65535)");
        }
        // The bound of 65535 above means the cast loses nothing.
        options.port = static_cast<std::uint16_t>(*port);
      } else if (argument == "--port-file") {
        if (value.empty()) {
          return failed("--port-file needs a file name");
        }
        options.portFile = value;
      } else if (argument == "--known-device") {
        if (value.empty()) {
          return failed("--known-device needs a device identifier");
        }
        // Appended, so the option can be repeated; a device given twice is kept twice here, and
        // the store's addKnownDevice returns the same user for both.
        options.knownDevices.push_back(value);
      } else if (argument == "--device-identifier-key") {
        if (value.empty()) {
          return failed("--device-identifier-key needs a key");
        }
        options.deviceIdentifierKey = value;
      } else if (argument == "--offers") {
        const auto count = parseBounded(value, kMaximumOffers);
        if (!count) {
          return failed("--offers: \"" + value + "\" is not a count from 0 to " +
                        std::to_string(kMaximumOffers));
        }
        options.offerCount = *count;
      } else if (argument == "--store") {
        if (value.empty()) {
          return failed("--store needs a file name");
        }
        options.storeFile = value;
      } else if (argument == "--auto-consent") {
        // The comparison is exact, so "Allow" is refused.
        if (value == "allow") {
          options.autoConsent = AutoConsent::Allow;
        } else if (value == "deny") {
          options.autoConsent = AutoConsent::Deny;
        } else {
          return failed("--auto-consent: \"" + value + "\" is neither allow nor deny");
        }
      } else if (argument == "--code-lifetime") {
        const auto seconds = parseBounded(value, kMaximumCodeLifetimeSeconds);
        if (!seconds) {
          return failed("--code-lifetime: \"" + value + "\" is not a number of seconds from 0 to " +
                        std::to_string(kMaximumCodeLifetimeSeconds));
        }
        options.codeLifetimeSeconds = *seconds;
      } else if (argument == "--facebook-user" || argument == "--google-user") {
        const auto user = parseBounded(value, kSeededUsersPerProvider);
        // parseBounded accepts 0, but the seeded users count from 1, so 0 needs its own test.
        if (!user || *user == 0) {
          return failed(std::string(argument) + ": \"" + value + "\" is not 1 or 2");
        }
        (argument == "--facebook-user" ? options.facebookUser : options.googleUser) = *user;
      } else {
        // What remains of the list is --icon-delay-ms. The delay_ms query parameter of an icon
        // request goes through the same parser, so both accept the same texts.
        const auto delay = parseDelayMs(value);
        if (!delay) {
          return failed("--icon-delay-ms: \"" + value + "\" is not a number of milliseconds");
        }
        options.iconDelayMs = *delay;
      }
    } else {
      // Quotes the argument as it was typed, with any "=value" part that was cut from the view
      // above.
      return failed("unknown argument \"" + std::string(arguments[i]) + "\"");
    }
    // Set by the flag options; the options with a value return their errors directly.
    if (error) {
      return failed(*error);
    }
  }
  // Reached once every argument has been accepted. An empty argument list also gets here and
  // yields the defaults.
  OptionsResult result;
  result.options = std::move(options);
  return result;
}

// The defaults named in the text (60 offers, 60 seconds, the identifier key) repeat the initial
// values in StandinOptions and have to be changed together with them.
std::string standinUsage() {
  return "usage: pellora-standin [options]\n"
         "Serves the Pellora service, its web site, the offer icons and stand-ins of the\n"
         "Facebook and Google sign-in providers (under /facebook and /google) on 127.0.0.1.\n"
         "  --port N                   port to listen on (0, the default: any free port)\n"
         "  --port-file FILE           write the bound port to FILE once listening\n"
         "  --known-device ID          a device the store knows, with a user (repeatable)\n"
         "  --know-this-device         also know this machine's own device identifier\n"
         "  --device-identifier-key K  key of the device identifier\n"
         "                             (default pellora-device-identifier-v1)\n"
         "  --offers N                 number of seeded offers (default 60)\n"
         "  --icon-delay-ms N          hold every icon reply back N ms (at most 5000)\n"
         "  --store FILE               keep the users in FILE across restarts (made when\n"
         "                             missing; default: in memory only)\n"
         "  --auto-consent allow|deny  answer the providers' consent pages at once, as\n"
         "                             Continue or Cancel would (default: show them)\n"
         "  --code-lifetime SECONDS    how long an authorization code can be exchanged\n"
         "                             (default 60; 0: every code is expired)\n"
         "  --facebook-user N          the seeded Facebook user that consent signs in (1 or 2)\n"
         "  --google-user N            the seeded Google user that consent signs in (1 or 2)\n"
         "  --quiet                    no line per request on standard error\n"
         "  --help                     this text\n";
}

}  // namespace pellora::standin
