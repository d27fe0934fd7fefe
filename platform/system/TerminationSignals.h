#pragma once
// SIGTERM and SIGINT turned into an orderly end of the application.

#include <csignal>
#include <functional>
#include <thread>

namespace pellora::platform {

/// While it lives, SIGTERM and SIGINT run onSignal with the signal's number on a thread of its
/// own, never inside the signal handler: the handler only writes the number to a pipe that the
/// thread watches. Being off the main thread, onSignal also reaches a main thread that blocks in
/// a load. Each handler is reset once it has run, so that a second signal of a kind ends the
/// process at once should the orderly end hang. One at a time per process.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  /// Stops watching, joins the thread and puts the previous handlers back.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void watch();

  std::function<void(int)> onSignal_;
  int signalPipe_[2] = {-1, -1};
  int stopPipe_[2] = {-1, -1};
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
  std::thread watcher_;
};

}  // namespace pellora::platform
