#pragma once
// Captures the log lines written while it lives and gives their texts without the
// "date time Pellora[pid:tid] " prefix.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::fakes {

/// Only one capture of standard error can be active at a time (GoogleTest's rule).
class LogCapture {
 public:
  LogCapture() { testing::internal::CaptureStderr(); }
  ~LogCapture() {
    if (!texts_) (void)testing::internal::GetCapturedStderr();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// The texts logged since the capture began, in order; the first call ends the capture.
  const std::vector<std::string>& texts() {
    if (!texts_) texts_ = textsOf(testing::internal::GetCapturedStderr());
    return *texts_;
  }

  /// The log texts in captured standard-error output, one a line (every logged text is one
  /// line); a line without the prefix, which something other than the log wrote, stays whole.
  static std::vector<std::string> textsOf(std::string_view output) {
    std::vector<std::string> texts;
    while (!output.empty()) {
      const std::size_t end = output.find('\n');
      const std::string_view line = output.substr(0, end);
      output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
      texts.emplace_back(line.substr(prefixLength(line)));
    }
    return texts;
  }

 private:
  // The length of "2026-12-18 17:41:23.456 Pellora[pid:tid] " at the start of line, or 0.
  static std::size_t prefixLength(std::string_view line) {
    constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd.ddd Pellora[";
    if (line.size() < kShape.size()) return 0;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
      const bool digit = line[i] >= '0' && line[i] <= '9';
      if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return 0;
    }
    std::size_t i = kShape.size();
    const auto digits = [&line, &i] {
      const std::size_t start = i;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      return i > start;
    };
    if (!digits() || i >= line.size() || line[i++] != ':') return 0;
    if (!digits() || line.substr(i, 2) != "] ") return 0;
    return i + 2;
  }

  std::optional<std::vector<std::string>> texts_;
};

}  // namespace pellora::fakes
