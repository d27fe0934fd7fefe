/*
 * Turns the command line and an optional settings file into a checked Settings value, or into an
 * error or a request for help. One table of options drives everything: findOption looks names up
 * in it, checkValue tests a value by the row's form, assign stores it through the row's member
 * pointer, and usage prints the rows. loadSettings reads the arguments first, because they may
 * name the file, and holds their checked values back until the file's lines have been applied,
 * which is how the command line wins. Values are stored only after passing checkValue, so assign
 * relies on that and checks nothing itself.
 */
#include "Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/DeviceProfile.h"
#include "platform/core/HostName.h"
#include "platform/core/Log.h"
#include "platform/core/URL.h"

namespace pellora::service {
namespace {

/// The form a setting's value must have.
enum class Form {
  BaseURL,       // http(s)://host[:port], one trailing slash dropped
  BareHost,      // host only
  HostWithPort,  // host[:port]
  EndpointURL,   // http(s)://host[:port][/path], one trailing slash dropped
  Device,        // a device profile's name
  Text,          // any text that is not empty
  Secret,        // any text, empty too; never echoed
  Port,          // 0 to 65535, in decimal
};

// One row of the option table. Exactly one of field and number must be set: assign and defaultText
// test field and otherwise use number without a test, so a row with neither would go through a
// null member pointer. number comes last with a default so that the text rows can leave it out.
struct Option {
  std::string_view name;         // without "--"; also the key in the settings file
  std::string Settings::*field;  // the text setting, or nullptr for the port
  Form form;
  std::string_view placeholder;
  std::string_view meaning;
  std::uint16_t Settings::*number = nullptr;  // the port setting
};

// A row added here is accepted on the command line and in the file alike, and appears in the usage
// text at its place in the table. The table has static storage, so pointers to its rows, as
// findOption gives and OptionValue keeps, stay valid.
constexpr Option kOptions[] = {
    {"service-base-url", &Settings::serviceBaseURL, Form::BaseURL, "URL",
     "the service's base address"},
    {"site-base-url", &Settings::siteBaseURL, Form::BaseURL, "URL", "the web site's base address"},
    {"probe-host", &Settings::probeHost, Form::BareHost, "HOST",
     "the host whose reachability the internet check asks for"},
    {"google-user-info-base-url", &Settings::googleUserInfoBaseURL, Form::EndpointURL, "URL",
     "the base address of Google's user-info endpoint"},
    {"facebook-graph-host", &Settings::facebookGraphHost, Form::HostWithPort, "HOST",
     "the host of Facebook's Graph API"},
    {"google-startup-client-id", &Settings::googleStartupClientID, Form::Text, "ID",
     "the Google client identifier given at start-up"},
    {"google-signin-client-id", &Settings::googleSignInClientID, Form::Text, "ID",
     "the Google client identifier for signing in"},
    {"facebook-app-id", &Settings::facebookAppID, Form::Text, "ID",
     "the Facebook application identifier"},
    {"facebook-authorize-url", &Settings::facebookAuthorizeURL, Form::EndpointURL, "URL",
     "Facebook's login dialog"},
    {"facebook-token-url", &Settings::facebookTokenURL, Form::EndpointURL, "URL",
     "Facebook's code exchange"},
    {"facebook-graph-base-url", &Settings::facebookGraphBaseURL, Form::EndpointURL, "URL",
     "the Graph API's base for the user, the permissions and pictures"},
    {"google-authorize-url", &Settings::googleAuthorizeURL, Form::EndpointURL, "URL",
     "Google's authorization endpoint"},
    {"google-token-url", &Settings::googleTokenURL, Form::EndpointURL, "URL",
     "Google's code exchange"},
    {"google-client-secret", &Settings::googleClientSecret, Form::Secret, "SECRET",
     "the secret of the Google client identifier for signing in; empty: none is sent"},
    {"sign-in-redirect-port", nullptr, Form::Port, "PORT",
     "the sign-in redirect's port on 127.0.0.1; 0: a free one for each sign-in",
     &Settings::signInRedirectPort},
    {"device", &Settings::device, Form::Device, "NAME",
     "the device profile: iphone, ipad or iphone-legacy"},
    {"device-identifier-key", &Settings::deviceIdentifierKey, Form::Text, "KEY",
     "the key from which the device identifier is derived"},
};

// Begins with a slash because defaultSettingsPath appends it directly to a directory.
constexpr std::string_view kSettingsFileSuffix = "/pellora/settings.conf";

// Matches the whole name, case included, and gives nullptr when no row has it. "help" and
// "settings" have no row: readCommandLine handles them by name, and in a settings file they are
// unknown keys.
const Option* findOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lowerASCII(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Counts '\r' as a blank, so a file with CRLF line ends reads like one with LF. Text of blanks
// alone gives an empty view; the result points into text and copies nothing.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// "[...]" holding the characters of an IPv6 address.
bool isBracketedIPv6(std::string_view text) {
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
  const std::string_view inside = text.substr(1, text.size() - 2);
  if (inside.find(':') == std::string_view::npos) return false;
  for (const char c : inside) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != ':' && c != '.') return false;
  }
  return true;
}

// Accepts 1 to 65535. Parsing into an unsigned number refuses a sign or a leading blank, and
// comparing end with the end of the text refuses trailing characters, as in "80x". Zero fails
// here, although checkValue allows it for Form::Port, where it asks for a free port.
bool isPort(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

// host, "[ipv6]", either followed by ":port".
bool isHostWithOptionalPort(std::string_view text) {
  std::string_view host = text;
  std::string_view port;
  bool hasPort = false;
  if (text.starts_with('[')) {
    // An IPv6 address holds colons itself, so the port is looked for only after the bracket:
    // "[::1]:8080" splits into the host "[::1]" and the rest ":8080", and anything but a colon
    // right after the bracket is refused.
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(0, close + 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      hasPort = true;
    }
    if (!isBracketedIPv6(host)) return false;
  } else {
    // Splits at the first colon, so in "host:1:2" the port text is "1:2", which isPort then
    // refuses.
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      hasPort = true;
    }
    if (!platform::isHostName(host)) return false;
  }
  // hasPort is kept apart from the port text so that "localhost:", with a colon and nothing after
  // it, is refused instead of passing as a host without a port.
  return !hasPort || isPort(port);
}

/// A value in its stored form, or what is wrong with it.
struct CheckedValue {
  // Callers decide by whether this is set, not by its text, since an empty string is a valid value
  // for Form::Secret.
  std::optional<std::string> value;
  std::string problem;
};

CheckedValue rejected(std::string problem) { return {std::nullopt, std::move(problem)}; }

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

/// An address as an error shows it: quoted, with any user information (a name or a password,
/// before an '@') left out. Addresses are echoed because the mistake is usually in the part that
/// is shown; values of the other forms never are, since they may be secrets.
std::string shownAddress(std::string_view text) {
  std::string shown = platform::withoutURLUserInfo(text);
  if (shown.find("://") == std::string::npos) {
    if (const std::size_t at = shown.rfind('@'); at != std::string::npos)
      shown.replace(0, at, "...");
  }
  return quoted(shown);
}

/// Whether text has the form of a settings key (lower-case letters, digits and '-'), so that
/// naming it cannot show anything else that a malformed line held.
bool looksLikeKey(std::string_view text) {
  // Leaves ample room for the real keys; the longest in the table, "google-user-info-base-url",
  // has 25 characters.
  constexpr std::size_t kLongestShownKey = 64;
  if (text.empty() || text.size() > kLongestShownKey) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

CheckedValue checkURL(std::string_view text, bool pathAllowed) {
  std::string_view authority;
  if (startsWithIgnoringCase(text, "http://")) {
    authority = text.substr(7);
  } else if (startsWithIgnoringCase(text, "https://")) {
    authority = text.substr(8);
  } else {
    return rejected(shownAddress(text) + " is not an absolute http or https URL");
  }
  std::string value(text);
  if (text.ends_with('/')) {
    if (authority.ends_with('/')) authority.remove_suffix(1);
    value.pop_back();
  }
  std::string_view path;
  if (pathAllowed) {
    const std::size_t slash = authority.find('/');
    if (slash != std::string_view::npos) {
      path = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    // Runs only over the part from the first slash on. A '?' or '#' before that slash, as in
    // "h?x/y", stays in authority and is caught by the next check. An empty path skips the URL
    // parse, so a bare host passes.
    if (path.find_first_of("?#") != std::string_view::npos || path.find("//") != path.npos ||
        (!path.empty() && !platform::URL::withString(path))) {
      return rejected(shownAddress(text) + " may hold a scheme, host, port and path only");
    }
  }
  if (authority.find_first_of("/?#") != std::string_view::npos) {
    return rejected(shownAddress(text) +
                    " may hold only a scheme and host (and port): no path, query or fragment");
  }
  if (authority.find('@') != std::string_view::npos) {
    return rejected(shownAddress(text) + " may not hold a user name or password");
  }
  if (!isHostWithOptionalPort(authority)) {
    return rejected(shownAddress(text) + " has no valid host and port");
  }
  return {std::move(value), {}};
}

// Gives the text to store, which can differ from the text given: the URL forms lose a trailing
// slash and a port is rewritten. The other forms leave the switch by break and are stored
// unchanged. A new form needs a case here, or its values would pass unchecked.
CheckedValue checkValue(Form form, std::string_view text) {
  switch (form) {
    case Form::BaseURL:
      return checkURL(text, false);
    case Form::EndpointURL:
      return checkURL(text, true);
    case Form::BareHost:
      if (!platform::isHostName(text)) {
        return rejected(shownAddress(text) + " is not a bare host name (no scheme, port or path)");
      }
      break;
    case Form::HostWithPort:
      if (!isHostWithOptionalPort(text)) {
        return rejected(shownAddress(text) +
                        " is not a host name with an optional port (no scheme or path)");
      }
      break;
    case Form::Device:
      if (!platform::DeviceProfile::named(text)) {
        return rejected("unknown device " + quoted(text) + " (iphone, ipad or iphone-legacy)");
      }
      break;
    case Form::Text:
      if (text.empty()) return rejected("the value is empty");
      break;
    case Form::Secret:
      break;
    case Form::Port: {
      unsigned port = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
      // The length limit comes on top of the range check, so "000080" is refused for its six
      // characters although its number would fit.
      if (text.empty() || text.size() > 5 || error != std::errc() ||
          end != text.data() + text.size() || port > 65535) {
        return rejected(quoted(text) + " is not a port (0 to 65535)");
      }
      // Stores the parsed number instead of the input, so "00080" becomes "80".
      return {std::to_string(port), {}};
    }
  }
  return {std::string(text), {}};
}

// Expects a value that checkValue has accepted for this same option. A later call for the same
// option replaces the earlier value, so the order of calls decides which source wins.
void assign(Settings& settings, const Option& option, const std::string& value) {
  if (option.field != nullptr) {
    settings.*(option.field) = value;
  } else {
    // checkValue has reduced the text to decimal digits of at most 65535, so stoul finds a number
    // and the narrowing to 16 bits loses nothing.
    settings.*(option.number) = static_cast<std::uint16_t>(std::stoul(value));
  }
}

std::string defaultText(const Settings& defaults, const Option& option) {
  // Tested before the value can be returned, so that a compiled default secret would show only as
  // "(not shown)" in the usage text.
  if (option.form == Form::Secret) {
    return (defaults.*(option.field)).empty() ? "(none)" : "(not shown)";
  }
  if (option.field == nullptr) return std::to_string(defaults.*(option.number));
  return defaults.*(option.field);
}

SettingsResult failed(std::string error) {
  SettingsResult result;
  result.error = std::move(error);
  return result;
}

/// An option's checked value, kept until the file has been applied.
struct OptionValue {
  // Points into kOptions and does not own the row.
  const Option* option;
  std::string value;
};

struct CommandLine {
  std::vector<OptionValue> values;
  std::optional<std::string> settingsFile;
  bool helpRequested = false;
};

/// The command line read, or the error of its first bad argument.
struct CommandLineResult {
  std::optional<CommandLine> commandLine;
  std::string error;
};

// Walks the arguments once and stops at the first bad one. Values are checked here but only
// collected, since the settings file has yet to be applied beneath them. A repeated option is
// collected twice and the later one wins when loadSettings assigns them in order; a repeated
// --settings simply replaces the earlier path.
CommandLineResult readCommandLine(std::span<const std::string_view> arguments) {
  CommandLine commandLine;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("--") || argument.size() == 2) {
      return {std::nullopt, "unexpected argument " + quoted(argument)};
    }
    std::string_view name = argument.substr(2);
    std::optional<std::string_view> value;
    // Splits at the first '=', so the value may hold more of them: "--google-client-secret=a=b"
    // gives the value "a=b".
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const std::string flag = "--" + std::string(name);

    if (name == "help") {
      if (value) return {std::nullopt, flag + " takes no value"};
      commandLine.helpRequested = true;
      // Carries on instead of returning, so that a bad argument after --help is still reported as
      // an error.
      continue;
    }
    const Option* option = findOption(name);
    if (option == nullptr && name != "settings") {
      return {std::nullopt, "unknown option " + flag};
    }
    if (!value) {
      // A following option is taken as a forgotten value, not as the value.
      if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) {
        return {std::nullopt, flag + " needs a value"};
      }
      // Moves the index on as well, so the loop does not read the value again as an argument. A
      // value that itself begins with "--" can be given only after '='.
      value = arguments[++i];
    }
    if (option == nullptr) {
      // "--settings=" reaches this point with a value that is present but empty. No row of the
      // table covers this option, so checkValue cannot refuse it.
      if (value->empty()) return {std::nullopt, flag + " needs a value"};
      commandLine.settingsFile = std::string(*value);
      continue;
    }
    CheckedValue checked = checkValue(option->form, *value);
    if (!checked.value) return {std::nullopt, flag + ": " + checked.problem};
    commandLine.values.push_back({option, std::move(*checked.value)});
  }
  return {std::move(commandLine), {}};
}

/// Applies the file's lines to settings; gives the error of the first bad line, or nothing.
std::optional<std::string> applySettingsFile(std::string_view text, const std::string& path,
                                             Settings& settings) {
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // Moves past the newline before any check, so the continue below cannot loop on the same line.
    // Without a final newline the rest becomes empty and the loop ends after this line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;

    const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    const std::size_t equals = line.find('=');
    // A line without '=' gets an empty key and so ends in the same error as a line such as "=
    // value".
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, equals));
    // The line is never shown: it may hold a secret value.
    if (key.empty()) return where + "expected \"key = value\"";
    const Option* option = findOption(key);
    if (option == nullptr) {
      return where + (looksLikeKey(key) ? "unknown key " + quoted(key) : "unknown key");
    }
    // Everything after the first '=' belongs to the value, less the blanks around it, so a '#'
    // there does not start a comment.
    CheckedValue checked = checkValue(option->form, trimmed(line.substr(equals + 1)));
    if (!checked.value) return where + std::string(key) + ": " + checked.problem;
    // Lines take effect one by one, so a repeated key keeps its last value, and an error further
    // down leaves the earlier lines applied. loadSettings then drops the whole Settings object.
    assign(settings, *option, *checked.value);
  }
  return std::nullopt;
}

}  // namespace

FileText readFileFromDisk(const std::string& path) {
  // Non-blocking, so that opening a FIFO cannot hold the process; what is not a regular file is
  // then refused before a byte is read (a device such as /dev/zero never ends).
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // ENOTDIR means that a part of the path before the last is not a directory, so the file cannot
  // exist either. Both cases count as Missing, which loadSettings accepts for the default path;
  // other failures, such as denied permission, are Unreadable and stop the load.
  if (descriptor < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {FileText::Status::Missing, {}, {}};
    return {FileText::Status::Unreadable, {}, std::strerror(errno)};
  }
  // Closes the descriptor on every return below. The returned value is built before the destructor
  // runs, so close cannot change the errno that strerror reads.
  const struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat status {};
  // Asks about the open descriptor, not the path, so the answer concerns the very file read below
  // even if the path is replaced meanwhile.
  if (::fstat(descriptor, &status) != 0) {
    return {FileText::Status::Unreadable, {}, std::strerror(errno)};
  }
  if (!S_ISREG(status.st_mode)) return {FileText::Status::Unreadable, {}, "not a regular file"};
  const std::string tooLarge = "larger than " + std::to_string(kMaximumSettingsFileSize) + " bytes";
  // Refuses a large file before reading any of it; a file of exactly 65536 bytes is still
  // accepted.
  if (status.st_size > static_cast<off_t>(kMaximumSettingsFileSize)) {
    return {FileText::Status::Unreadable, {}, tooLarge};
  }
  FileText result{FileText::Status::Read, {}, {}};
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      // A signal interrupted the read before any byte arrived, so it is tried again.
      if (errno == EINTR) continue;
      return {FileText::Status::Unreadable, {}, std::strerror(errno)};
    }
    // The size is tested after each block, so text never grows past the limit by more than one
    // buffer: 65536 + 4096 = 69632 bytes at most.
    result.text.append(buffer, static_cast<std::size_t>(count));
    // The file may grow while it is read.
    if (result.text.size() > kMaximumSettingsFileSize) {
      return {FileText::Status::Unreadable, {}, tooLarge};
    }
  }
  return result;
}

SettingsEnvironment SettingsEnvironment::fromProcess() {
  SettingsEnvironment environment;
  // An unset variable leaves the optional empty, because a std::string must not be built from a
  // null pointer. A variable set to nothing becomes an empty string, which defaultSettingsPath
  // skips.
  if (const char* value = std::getenv("XDG_CONFIG_HOME")) environment.xdgConfigHome = value;
  if (const char* value = std::getenv("HOME")) environment.home = value;
  return environment;
}

std::optional<std::string> defaultSettingsPath(const SettingsEnvironment& environment) {
  // The XDG base-directory rules: a relative or empty value is ignored.
  if (environment.xdgConfigHome && environment.xdgConfigHome->starts_with('/')) {
    return *environment.xdgConfigHome + std::string(kSettingsFileSuffix);
  }
  // Unlike XDG_CONFIG_HOME, this value need not begin with a slash. A home of "/home/u" gives
  // "/home/u/.config/pellora/settings.conf".
  if (environment.home && !environment.home->empty()) {
    return *environment.home + "/.config" + std::string(kSettingsFileSuffix);
  }
  return std::nullopt;
}

// Layers the sources from weakest to strongest: compiled defaults, file, command line. Each
// failure returns a result holding only the error, so a caller never receives half-loaded
// settings.
SettingsResult loadSettings(std::span<const std::string_view> arguments,
                            const SettingsEnvironment& environment) {
  CommandLineResult read = readCommandLine(arguments);
  if (!read.commandLine) return failed(std::move(read.error));
  const CommandLine& commandLine = *read.commandLine;
  if (commandLine.helpRequested) {
    SettingsResult result;
    result.helpRequested = true;
    return result;
  }

  // Starts from the compiled defaults; what neither the file nor the command line sets stays as it
  // is here.
  Settings settings;
  const bool named = commandLine.settingsFile.has_value();
  const std::optional<std::string> path =
      named ? commandLine.settingsFile : defaultSettingsPath(environment);
  if (path) {
    // Calling an empty std::function would throw, so an environment without a reader counts as a
    // Missing file: harmless for the default path, an error for a named one.
    const FileText file = environment.readFile ? environment.readFile(*path) : FileText{};
    switch (file.status) {
      case FileText::Status::Read:
        if (auto error = applySettingsFile(file.text, *path, settings)) {
          return failed(std::move(*error));
        }
        break;
      case FileText::Status::Missing:
        if (named) return failed("settings file " + quoted(*path) + " does not exist");
        break;
      case FileText::Status::Unreadable:
        return failed("cannot read settings file " + quoted(*path) + ": " + file.reason);
    }
  }

  // Has to follow the file, since assign overwrites. With "device = ipad" in the file and
  // --device=iphone given, the result is "iphone".
  for (const OptionValue& value : commandLine.values) {
    assign(settings, *value.option, value.value);
  }
  SettingsResult result;
  result.settings = std::move(settings);
  return result;
}

std::string usage() {
  // A fresh object, so the text shows the compiled defaults whatever the settings file or the
  // other arguments say.
  const Settings defaults;
  std::string text =
      "Usage: pellora [options]\n"
      "\n"
      "Each option takes its value as the next argument or after '=' (--device=ipad).\n"
      "\n";
  for (const Option& option : kOptions) {
    text += "  --" + std::string(option.name) + " " + std::string(option.placeholder) + "\n";
    text += "        " + std::string(option.meaning) + "\n";
    text += "        default: " + defaultText(defaults, option) + "\n";
  }
  // --settings and --help have no row in the table, so their text is written out by hand and must
  // be kept in step with readCommandLine.
  text += "  --settings FILE\n";
  text += "        read the settings from FILE instead of the default file\n";
  text += "        default: $XDG_CONFIG_HOME" + std::string(kSettingsFileSuffix) +
          " (~/.config when unset)\n";
  text += "  --help\n";
  text += "        show this text\n";
  text +=
      "\n"
      "The settings file holds lines \"key = value\", the keys being the option names without\n"
      "\"--\"; lines beginning with '#' are comments. Options given here win over the file.\n";
  return text;
}

}  // namespace pellora::service
