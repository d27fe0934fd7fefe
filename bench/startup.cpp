// Whole-process start-up of the application next to a minimal Qt program (startup_floor).
//
// Each run starts the program afresh, offscreen, with HOME and the XDG directories of its own,
// against a loopback server on a thread of this harness that knows this machine's device. The
// application is timed from just before its process is created to the arrival of its first
// offer-page request at the server (the offer list asks for its first page as soon as its view
// has loaded, so the root screen is up by then); the floor to the arrival of the request it
// sends right after showing its window. Runs alternate between the two.
//
// Reports every run, the medians and (median app - 0.4 s) / median floor: the application
// pauses 0.4 s on purpose at launch.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "bench/support/ScratchDirectory.h"
#include "bench/support/Stats.h"
#include "bench/support/TimedLoopbackServer.h"
#include "platform/system/MachineDeviceIdentifier.h"

namespace {

using pellora::bench::ChildProcess;
using pellora::bench::ServerReply;
using pellora::bench::ServerRequest;
using pellora::bench::TimedLoopbackServer;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kDeviceCheckPath = "/index.php/Api/UserInfo/";
constexpr std::string_view kOfferPagePath = "/index.php/Api/Dashboard";
constexpr std::string_view kFloorMarkerPath = "/bench/window-shown";
constexpr double kLaunchPauseMs = 400.0;
constexpr double kGoal = 1.2;

struct Options {
  std::string app = PELLORA_BENCH_APP_PATH;
  std::string floor = PELLORA_BENCH_STARTUP_FLOOR_PATH;
  std::string deviceIdentifierKey = "pellora-device-identifier-v1";
  int runs = 15;
  int timeoutSeconds = 30;
  bool floorOnly = false;
};

void printUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: startup [--runs N] [--app PATH] [--floor PATH] [--floor-only]\n"
               "               [--timeout-s S] [--device-identifier-key KEY]\n"
               "  --runs N      measured runs of each program (default 15, at least 1)\n"
               "  --app PATH    the application (default %s)\n"
               "  --floor PATH  the floor program (default %s)\n"
               "  --floor-only  measure the floor alone (while the application does not build)\n"
               "  --timeout-s S give up on a run after S seconds (default 30)\n",
               PELLORA_BENCH_APP_PATH, PELLORA_BENCH_STARTUP_FLOOR_PATH);
}

std::optional<int> positive(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > 100000) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (text.empty() || value < 1) return std::nullopt;
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--floor-only") {
      options.floorOnly = true;
    } else if (argument == "--runs" && hasValue) {
      const auto runs = positive(argv[++i]);
      if (!runs) return std::nullopt;
      options.runs = *runs;
    } else if (argument == "--timeout-s" && hasValue) {
      const auto seconds = positive(argv[++i]);
      if (!seconds) return std::nullopt;
      options.timeoutSeconds = *seconds;
    } else if (argument == "--app" && hasValue) {
      options.app = argv[++i];
    } else if (argument == "--floor" && hasValue) {
      options.floor = argv[++i];
    } else if (argument == "--device-identifier-key" && hasValue) {
      options.deviceIdentifierKey = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

std::string fieldValue(std::string_view body, std::string_view name) {
  std::size_t position = 0;
  while (position <= body.size()) {
    auto end = body.find('&', position);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view field = body.substr(position, end - position);
    if (field.substr(0, name.size()) == name && field.size() > name.size() &&
        field[name.size()] == '=') {
      return std::string(field.substr(name.size() + 1));
    }
    position = end + 1;
  }
  return {};
}

// The service as far as start-up needs it: the device check knows deviceIdentifier, the offer
// page gives five offers, the floor's marker is acknowledged.
ServerReply serve(const ServerRequest& request, const std::string& deviceIdentifier,
                  const std::string& baseURL) {
  if (request.method == "POST" && request.target == kDeviceCheckPath) {
    const bool known = fieldValue(request.body, "user_device_id") == deviceIdentifier;
    if (!known) {
      return {200, "application/json", R"({"status":"Failure","response":"Device Not Found"})"};
    }
    return {200, "application/json",
            R"({"status":"Success","response":"User Found","user_details":{"user_id":"1",)"
            R"("user_device_id":")" +
                deviceIdentifier + R"("}})"};
  }
  if (request.method == "POST" && request.target == kOfferPagePath) {
    std::string offers;
    for (int n = 1; n <= 5; ++n) {
      if (n > 1) offers += ",";
      offers += R"({"app_id":")" + std::to_string(n) + R"(","app_name":"Offer )" +
                std::to_string(n) + R"(","app_image":")" + baseURL + "/icons/" + std::to_string(n) +
                R"(.png","app_credit_info":")" + std::to_string(10 * n) +
                R"(","app_download_status":"0"})";
    }
    return {200, "application/json", R"({"status":"Success","app_details":[)" + offers + "]}"};
  }
  if (request.target == kFloorMarkerPath) return {200, "application/json", "{}"};
  return {404, "text/plain", "not found"};
}

std::string tail(const std::filesystem::path& file, std::size_t lines) {
  std::ifstream in(file);
  std::vector<std::string> kept;
  for (std::string line; std::getline(in, line);) {
    kept.push_back(line);
    if (kept.size() > lines) kept.erase(kept.begin());
  }
  std::string text;
  for (const auto& line : kept) text += "    " + line + "\n";
  return text;
}

struct Program {
  std::string name;
  std::vector<std::string> arguments;
  std::string_view waitMethod;
  std::string_view waitTarget;
};

class Harness {
 public:
  Harness(const Options& options, TimedLoopbackServer& server, const std::filesystem::path& scratch,
          const std::filesystem::path& seededIdentifier)
      : options_(options), server_(server), scratch_(scratch), seed_(seededIdentifier) {}

  /// Milliseconds from spawn to the awaited request, or nothing (reported) when it never came.
  std::optional<double> run(const Program& program, int number) {
    const auto root = scratch_ / (program.name + "-" + std::to_string(number));
    auto overrides = pellora::bench::isolatedHome(root);
    overrides["QT_QPA_PLATFORM"] = "offscreen";
    seedDeviceIdentifier(overrides.at("XDG_DATA_HOME"));
    const auto log = root / "log.txt";

    auto spawned = ChildProcess::spawn(program.arguments,
                                       pellora::bench::environmentWith(overrides), log.string());
    if (!spawned.process) {
      std::fprintf(stderr, "startup: %s\n", spawned.error.c_str());
      return std::nullopt;
    }
    ChildProcess& child = *spawned.process;
    const auto arrived = server_.waitForRequest(
        program.waitMethod, program.waitTarget, child.spawnedAt(),
        std::chrono::seconds(options_.timeoutSeconds), [&child] { return !child.hasExited(); });
    const bool exited = child.hasExited();
    child.stop();
    if (!arrived) {
      std::fprintf(stderr, "startup: %s run %d: no %s %.*s %s; its log ends:\n%s",
                   program.name.c_str(), number, std::string(program.waitMethod).c_str(),
                   static_cast<int>(program.waitTarget.size()), program.waitTarget.data(),
                   exited ? "before it exited" : "within the time-out", tail(log, 15).c_str());
      return std::nullopt;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return std::chrono::duration<double, std::milli>(*arrived - child.spawnedAt()).count();
  }

 private:
  // Only needed on a machine without a machine id: the identifier then lives in a file under
  // XDG_DATA_HOME, which each run gets a copy of so that the server still knows the device.
  void seedDeviceIdentifier(const std::string& dataHome) const {
    std::error_code error;
    if (!std::filesystem::exists(seed_, error)) return;
    const auto target = std::filesystem::path(dataHome) / "Pellora" / "device-id";
    std::filesystem::create_directories(target.parent_path(), error);
    std::filesystem::copy_file(seed_, target, std::filesystem::copy_options::overwrite_existing,
                               error);
  }

  const Options& options_;
  TimedLoopbackServer& server_;
  std::filesystem::path scratch_;
  std::filesystem::path seed_;
};

void printRuns(const std::vector<double>& app, const std::vector<double>& floor) {
  std::printf("%-5s %12s %12s\n", "run", "app ms", "floor ms");
  const std::size_t count = std::max(app.size(), floor.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::printf("%-5zu", i + 1);
    if (i < app.size()) {
      std::printf(" %12.1f", app[i]);
    } else {
      std::printf(" %12s", "-");
    }
    if (i < floor.size()) {
      std::printf(" %12.1f\n", floor[i]);
    } else {
      std::printf(" %12s\n", "-");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parse(argc, argv);
  if (!parsed) {
    printUsage(stderr);
    return 2;
  }
  const Options& options = *parsed;
  for (const auto& [path, what] :
       {std::pair{options.floor, "floor program"}, std::pair{options.app, "application"}}) {
    if (options.floorOnly && path == options.app) continue;
    if (::access(path.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "startup: the %s is not built: %s\n", what, path.c_str());
      return 2;
    }
  }

  pellora::bench::ScratchDirectory scratch("pellora-startup-");
  if (scratch.path().empty()) {
    std::fprintf(stderr, "startup: cannot make a scratch directory\n");
    return 1;
  }
  auto sources = pellora::platform::MachineDeviceIdentifier::Sources::system();
  sources.keptIdFile = scratch.path() / "device-id";
  pellora::platform::MachineDeviceIdentifier thisDevice(options.deviceIdentifierKey, sources);
  const std::string deviceIdentifier = thisDevice.identifier();

  // The handler runs on the server's thread once the server is made; baseURL() only reads the
  // port, which is fixed before that thread starts.
  TimedLoopbackServer server([&deviceIdentifier, &server](const ServerRequest& request) {
    return serve(request, deviceIdentifier, server.baseURL());
  });
  if (!server.isListening()) {
    std::fprintf(stderr, "startup: cannot listen on 127.0.0.1\n");
    return 1;
  }
  const std::string baseURL = server.baseURL();

  const Program app{
      "app",
      {options.app, "--service-base-url", baseURL, "--site-base-url", baseURL, "--probe-host",
       "127.0.0.1", "--device-identifier-key", options.deviceIdentifierKey},
      "POST",
      kOfferPagePath};
  const Program floor{"floor",
                      {options.floor, "--service-base-url", baseURL, "--marker-path",
                       std::string(kFloorMarkerPath)},
                      "POST",
                      kFloorMarkerPath};

  Harness harness(options, server, scratch.path(), sources.keptIdFile);
  // One unmeasured run of each first, so that both find the libraries in the page cache.
  if (!harness.run(floor, 0) || (!options.floorOnly && !harness.run(app, 0))) return 1;

  std::vector<double> appTimes;
  std::vector<double> floorTimes;
  for (int i = 1; i <= options.runs; ++i) {
    // Alternate which goes first, so that neither always runs right after the other.
    const bool appFirst = (i % 2) == 1;
    for (int turn = 0; turn < 2; ++turn) {
      const bool appTurn = (turn == 0) == appFirst;
      if (appTurn && options.floorOnly) continue;
      const auto measured = harness.run(appTurn ? app : floor, i);
      if (!measured) return 1;
      (appTurn ? appTimes : floorTimes).push_back(*measured);
    }
  }

  printRuns(appTimes, floorTimes);
  const double floorMedian = pellora::bench::median(floorTimes);
  std::printf("\nfloor: spawn to its window-shown request, median %.1f ms (min %.1f)\n",
              floorMedian, pellora::bench::quantile(floorTimes, 0));
  if (options.floorOnly) return 0;
  const double appMedian = pellora::bench::median(appTimes);
  const double ratio = (appMedian - kLaunchPauseMs) / floorMedian;
  std::printf("app:   spawn to its first offer-page request, median %.1f ms (min %.1f)\n",
              appMedian, pellora::bench::quantile(appTimes, 0));
  std::printf("app without the 0.4 s launch pause: %.1f ms\n", appMedian - kLaunchPauseMs);
  std::printf("ratio (app - 0.4 s) / floor: %.2f (goal at most %.1f: %s)\n", ratio, kGoal,
              ratio <= kGoal ? "met" : "not met");
  return 0;
}
