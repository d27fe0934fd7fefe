/*
 * Launches a program in a scratch home, learns its port from a file the program writes, and later
 * reads its counters over loopback HTTP. A nonzero port_ is the one sign of success: every failing
 * path of the constructor leaves it 0 and sets error_.
 */
#include "StandinProcess.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "LoopbackGet.h"

namespace pellora::bench {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStatsTimeout = std::chrono::seconds(5);

}  // namespace

StandinProcess::StandinProcess(const std::string& program,
                               const std::vector<std::string>& arguments)
    : scratch_("pellora-bench-standin-") {
  if (scratch_.path().empty()) {
    error_ = "cannot make a scratch directory";
    return;
  }
  const auto portFile = scratch_.path() / "port";
  std::vector<std::string> command{program, "--port", "0", "--port-file", portFile.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  auto environment = isolatedHome(scratch_.path());
  environment["QT_QPA_PLATFORM"] = "offscreen";
  auto spawned = ChildProcess::spawn(command, environmentWith(environment),
                                     (scratch_.path() / "log.txt").string());
  if (!spawned.process) {
    error_ = spawned.error;
    return;
  }
  process_ = std::move(spawned.process);

  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Checked on each pass, so a program that dies at start ends the wait at once instead of after
    // the full timeout.
    if (process_->hasExited()) {
      error_ = "the stand-in exited at start; see " + program + " --help";
      return;
    }
    std::ifstream in(portFile);
    unsigned port = 0;
    // A file that is missing or still empty fails the extraction, and the loop tries again.
    if (in >> port && port > 0 && port <= 65535) {
      port_ = static_cast<std::uint16_t>(port);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error_ = "the stand-in wrote no port within 10 s";
}

// Tests process_, not port_, so a program that timed out without a port is stopped too. scratch_
// is declared before process_ and so is removed after it.
StandinProcess::~StandinProcess() {
  if (process_) process_->stop();
}

std::string StandinProcess::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::optional<IconRequestCounts> StandinProcess::iconRequestCounts() const {
  if (!isRunning()) return std::nullopt;
  const auto body = loopbackGet(port_, "/stats", kStatsTimeout);
  if (!body) return std::nullopt;
  // The false turns exceptions off: malformed text gives a discarded value, which is_object
  // rejects.
  const auto stats = nlohmann::json::parse(*body, nullptr, false);
  if (!stats.is_object() || !stats.contains("icon_requests") ||
      !stats["icon_requests"].is_number_unsigned()) {
    return std::nullopt;
  }
  IconRequestCounts counts;
  counts.total = stats["icon_requests"].get<std::uint64_t>();
  if (const auto byPath = stats.find("icon_requests_by_path");
      byPath != stats.end() && byPath->is_object()) {
    for (const auto& [path, count] : byPath->items()) {
      // A bad entry is skipped alone, while a bad total fails the whole call.
      if (count.is_number_unsigned()) counts.byPath[path] = count.get<std::uint64_t>();
    }
  }
  return counts;
}

}  // namespace pellora::bench
