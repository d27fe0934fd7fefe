#pragma once
// A program started by a benchmark, with its own arguments, environment and log file.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pellora::bench {

class ChildProcess;

struct SpawnResult {
  std::unique_ptr<ChildProcess> process;  ///< null when the program could not be started
  std::string error;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  /// Starts arguments[0] with arguments, the environment given as "NAME=value" entries, standard
  /// input from /dev/null, and standard output and error into logFile (truncated; /dev/null when
  /// empty).
  [[nodiscard]] static SpawnResult spawn(const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment,
                                         const std::string& logFile = {});

  /// Stops the program if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  /// Taken right before the process was created: the start of every start-up measurement.
  [[nodiscard]] Clock::time_point spawnedAt() const { return spawnedAt_; }

  /// Whether the program has ended (it is then reaped).
  [[nodiscard]] bool hasExited();
  /// Asks the program to end (SIGTERM), waits up to grace, then kills it (SIGKILL) and reaps it.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  ChildProcess(pid_t pid, Clock::time_point spawnedAt) : pid_(pid), spawnedAt_(spawnedAt) {}

  pid_t pid_;
  Clock::time_point spawnedAt_;
  bool reaped_ = false;
};

/// This process's environment with the entries of overrides set (added or replaced).
[[nodiscard]] std::vector<std::string> environmentWith(
    const std::map<std::string, std::string>& overrides);

}  // namespace pellora::bench
