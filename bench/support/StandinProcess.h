#pragma once
// The local stand-in of the service, started for one benchmark on a free loopback port.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ScratchDirectory.h"

namespace pellora::bench {

/// The icon requests the stand-in has served (full replies and 304s), from its GET /stats.
struct IconRequestCounts {
  std::uint64_t total = 0;
  std::map<std::string, std::uint64_t> byPath;
};

class StandinProcess {
 public:
  /// Starts the stand-in at program with the extra arguments (its --port and --port-file are
  /// the harness's) and waits up to 10 s for its port; see isRunning and error.
  StandinProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  [[nodiscard]] bool isRunning() const { return port_ != 0; }
  /// Why it is not running.
  [[nodiscard]] const std::string& error() const { return error_; }
  /// "http://127.0.0.1:<port>".
  [[nodiscard]] std::string baseURL() const;

  /// Its icon counters now; nothing when they cannot be read.
  [[nodiscard]] std::optional<IconRequestCounts> iconRequestCounts() const;

 private:
  ScratchDirectory scratch_;
  std::unique_ptr<ChildProcess> process_;
  std::uint16_t port_ = 0;
  std::string error_;
};

}  // namespace pellora::bench
