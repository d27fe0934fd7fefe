#include "Log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <sys/types.h>
#include <unistd.h>

namespace pellora::platform {

std::string formatLogLine(std::string_view text) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[96];
  const int length =
      std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d Pellora[%ld:%ld] ",
                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec, static_cast<int>(milliseconds),
                    static_cast<long>(getpid()), static_cast<long>(gettid()));
  std::string line(stamp, length > 0 ? static_cast<std::size_t>(length) : 0);
  line += text;
  return line;
}

void logLine(std::string_view text) {
  std::string line = formatLogLine(text);
  line += '\n';
  // One write of the whole line, so that lines of concurrent threads stay whole; the loop only
  // finishes a write that a signal or a full pipe cut short.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace pellora::platform
