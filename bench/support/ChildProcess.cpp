/*
 * Starts a program with posix_spawn and sees to it that the program is ended and reaped. spawn
 * sets up the redirections and the vectors, then hands the process id to an object that owns it.
 * hasExited polls without blocking; stop builds on it, going from SIGTERM to SIGKILL. Both record
 * the reaping in reaped_, after which the id is neither signalled nor waited for, since the system
 * may give it to another process.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace pellora::bench {

namespace {

// The pointers lead into texts, which must stay alive and unchanged while they are used; the
// closing null marks the end for posix_spawn.
std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

SpawnResult ChildProcess::spawn(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment,
                                const std::string& logFile) {
  if (arguments.empty()) return {nullptr, "no program to start"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = logFile.empty() ? std::string("/dev/null") : logFile;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order added, so standard output is already the log here, and both
  // streams share one file offset instead of overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

  auto argv = pointersTo(arguments);
  auto envp = pointersTo(environment);
  pid_t pid = 0;
  const Clock::time_point spawnedAt = Clock::now();
  const int failed =
      posix_spawn(&pid, arguments.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return {nullptr, "cannot start " + arguments.front() + ": " + std::strerror(failed)};
  }
  return {std::unique_ptr<ChildProcess>(new ChildProcess(pid, spawnedAt)), {}};
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::hasExited() {
  if (reaped_) return true;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  // ECHILD means there is no such child left to wait for, which counts as ended; a result of 0
  // means it still runs.
  if (done == pid_ || (done < 0 && errno == ECHILD)) reaped_ = true;
  return reaped_;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  if (hasExited()) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    if (hasExited()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid_, SIGKILL);
  int status = 0;
  // Blocks until the killed process is reaped; a signal arriving meanwhile only restarts the wait.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    // The whole name before the first equals sign is compared, so overriding HOME leaves HOMEDIR
    // alone.
    if (equals != std::string::npos && overrides.count(text.substr(0, equals)) != 0) continue;
    result.push_back(text);
  }
  for (const auto& [name, value] : overrides) result.push_back(name + "=" + value);
  return result;
}

}  // namespace pellora::bench
