#include "Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <sys/types.h>
#include <unistd.h>

#include "UTF8Sequence.h"

namespace pellora::platform {

namespace {

bool isSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// Where an authority ends: its delimiters, and what cannot stand in a URL at all.
bool endsAuthority(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte >= 0x7F) return true;
  static constexpr std::string_view kEnds = "/?#\\\"<>`{}|^";
  return kEnds.find(c) != std::string_view::npos;
}

void appendHex(std::string& out, std::string_view prefix, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string withoutURLUserInfo(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t found = text.find("://"); found != std::string_view::npos;
       found = text.find("://", found + 3)) {
    if (found == 0 || !isSchemeCharacter(text[found - 1])) continue;
    const std::size_t start = found + 3;
    std::size_t end = start;
    std::size_t lastAt = std::string_view::npos;
    while (end < text.size() && !endsAuthority(text[end])) {
      if (text[end] == '@') lastAt = end;
      ++end;
    }
    if (lastAt == std::string_view::npos) continue;
    out.append(text.substr(copied, start - copied));
    copied = lastAt + 1;
  }
  out.append(text.substr(copied));
  return out;
}

std::string logSafeText(std::string_view text) {
  // No more than the line can carry is looked at: escapes only make the text longer, and the
  // margin lets a URL's user information that begins before the cut be found past it.
  constexpr std::size_t kUserInfoMargin = 4096;
  const std::string_view looked = text.substr(0, kMaximumLogTextSize + kUserInfoMargin);
  const std::string clean = withoutURLUserInfo(looked);
  std::string_view rest = clean;
  bool cut = looked.size() < text.size();
  std::string out;
  out.reserve(std::min(clean.size(), kMaximumLogTextSize));
  std::string unit;
  while (!rest.empty()) {
    unit.clear();
    const auto lead = static_cast<unsigned char>(rest.front());
    std::size_t length = utf8SequenceLength(rest);
    if (lead == '\n') {
      unit = "\\n";
    } else if (lead == '\r') {
      unit = "\\r";
    } else if ((lead < 0x20 && lead != '\t') || lead == 0x7F || length == 0) {
      appendHex(unit, "\\x", lead);
      length = 1;
    } else if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(rest[1]) <= 0x9F) {
      appendHex(unit, "\\u00", static_cast<unsigned char>(rest[1]));
    } else {
      unit = rest.substr(0, length);
    }
    if (out.size() + unit.size() > kMaximumLogTextSize) {
      cut = true;
      break;
    }
    out += unit;
    rest.remove_prefix(length);
  }
  if (cut) out += " [... cut: " + std::to_string(text.size()) + " bytes in all]";
  return out;
}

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
  line += logSafeText(text);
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
