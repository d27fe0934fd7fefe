/*
 * Carries SIGTERM and SIGINT from a handler to a thread through a pipe. The handler writes the
 * signal's number as one byte; the thread blocks in poll on that pipe and on a second one that the
 * destructor writes to, and calls onSignal_ for each byte of the first. Teardown keeps an order:
 * handlers back, thread joined, descriptors closed.
 */
#include "TerminationSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "CallLoggingExceptions.h"

namespace pellora::platform {

namespace {

// The write end of the pipe of the one instance, for the handler.
std::atomic<int> signalWriteEnd{-1};

void onTerminationSignal(int number) {
  // write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  const int descriptor = signalWriteEnd.load();
  if (descriptor >= 0) (void)::write(descriptor, &byte, 1);  // async-signal-safe
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal)) {
  // Non-blocking, so that the read loop in watch() ends on an empty pipe instead of blocking
  // there, deaf to stopPipe_.
  if (::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    return;
  }
  // Before sigaction, so that the first signal already finds the pipe.
  signalWriteEnd.store(signalPipe_[1]);
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  ::sigaction(SIGTERM, &action, &previousTerm_);
  ::sigaction(SIGINT, &action, &previousInt_);
  watcher_ = std::thread([this] { watch(); });
}

TerminationSignals::~TerminationSignals() {
  // Without a thread no handler was installed, so none is put back.
  if (watcher_.joinable()) {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    const unsigned char stop = 0;
    (void)::write(stopPipe_[1], &stop, 1);
    watcher_.join();
  }
  signalWriteEnd.store(-1);
  for (const int descriptor : {signalPipe_[0], signalPipe_[1], stopPipe_[0], stopPipe_[1]}) {
    if (descriptor >= 0) ::close(descriptor);
  }
}

void TerminationSignals::watch() {
  for (;;) {
    pollfd watched[] = {{signalPipe_[0], POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    unsigned char number = 0;
    while (::read(signalPipe_[0], &number, 1) == 1) {
      callLoggingExceptions("Application: the termination signal hook",
                            [this, number] { onSignal_(number); });
    }
  }
}

}  // namespace pellora::platform
