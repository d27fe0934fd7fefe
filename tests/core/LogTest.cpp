#include "platform/core/Log.h"

#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "StderrCapture.h"

namespace pellora::platform {
namespace {

const std::regex kLine(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.\d{3} Pellora\[(\d+):(\d+)\] (.*))");

TEST(LogTest, LineCarriesLocalTimeProcessAndKernelThread) {
  const std::time_t before = std::time(nullptr);
  const std::string line = formatLogLine("status --> Success");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
  EXPECT_EQ(match[2].str(), std::to_string(getpid()));
  EXPECT_EQ(match[3].str(), std::to_string(gettid()));
  EXPECT_EQ(match[4].str(), "status --> Success");

  // Local time, to the second, within the call.
  std::tm local{};
  localtime_r(&before, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &local);
  EXPECT_EQ(match[1].str().substr(0, 16), stamp);

  std::string threadLine;
  std::thread([&] { threadLine = formatLogLine("x"); }).join();
  ASSERT_TRUE(std::regex_match(threadLine, match, kLine));
  EXPECT_NE(match[3].str(), std::to_string(gettid()));
}

TEST(LogTest, ConcurrentLinesReachStandardErrorWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  test_support::StderrCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        logLine("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                std::string(300, static_cast<char>('a' + t)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::istringstream lines(capture.text());
  std::vector<int> seen(kThreads, 0);
  std::string line;
  const std::regex body(R"(thread (\d) line (\d+) ([a-h])\3{299})");
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    const std::string text = match[4].str();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(text, parts, body)) << text;
    const int t = std::stoi(parts[1].str());
    EXPECT_EQ(std::stoi(parts[2].str()), seen[static_cast<std::size_t>(t)]++);
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[static_cast<std::size_t>(t)], kLines);
}

TEST(LogTest, EveryTextIsOneLineThatCannotActOnATerminal) {
  const struct {
    const char* name;
    std::string text;
    std::string logged;
  } rows[] = {
      {"line feed", "userID -->17\n2026-01-01 00:00:00.000 Pellora[1:1] forged",
       "userID -->17\\n2026-01-01 00:00:00.000 Pellora[1:1] forged"},
      {"carriage return", "a\rb\r\n", "a\\rb\\r\\n"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"escape sequences", "\x1B[2J\x1B]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
      {"DEL and the C1 controls", "\x7F\xC2\x80\xC2\x9B", "\\x7F\\u0080\\u009B"},
      {"bytes that are not UTF-8", "caf\xE9 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       "caf\\xE9 \\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
      {"a sequence cut short", "ok\xE2\x82", "ok\\xE2\\x82"},
      {"tabs, backslashes and other characters stay",
       "a\tb \\n caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "a\tb \\n caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(logSafeText(row.text), row.logged);
    const std::string line = formatLogLine(row.text);
    EXPECT_EQ(line.find_first_of(std::string("\n\r\x1B\0", 4)), std::string::npos);
  }
}

TEST(LogTest, ALongTextIsCutAndSaysHowLongItWas) {
  const std::string text(3 * kMaximumLogTextSize, 'a');
  const std::string logged = logSafeText(text);
  EXPECT_EQ(logged, std::string(kMaximumLogTextSize, 'a') +
                        " [... cut: " + std::to_string(text.size()) + " bytes in all]");

  // An escape is never cut in two.
  const std::string controls(kMaximumLogTextSize, '\x01');
  const std::string escaped = logSafeText(controls);
  EXPECT_EQ(escaped.substr(0, escaped.find(" [")).size() % 4, 0U);
  EXPECT_LE(escaped.find(" ["), kMaximumLogTextSize);
}

TEST(LogTest, URLsAreLoggedWithoutTheirUserInformation) {
  const struct {
    const char* text;
    const char* logged;
  } rows[] = {
      {"http://user:secret@host/x", "http://host/x"},
      {"imgStr https://token@cdn.example:8443/a.png?x=@y",
       "imgStr https://cdn.example:8443/a.png?x=@y"},
      {"{\"a\":\"http://u:p@h\",\"b\":\"ftp://v@w/\"}", "{\"a\":\"http://h\",\"b\":\"ftp://w/\"}"},
      {"two@signs http://a@b@host", "two@signs http://host"},
      {"no URL: me@example.com, ://x@y", "no URL: me@example.com, ://x@y"},
      {"http://host/path@not-userinfo", "http://host/path@not-userinfo"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(withoutURLUserInfo(row.text), row.logged);
    EXPECT_EQ(logSafeText(row.text), row.logged);
  }
}

}  // namespace
}  // namespace pellora::platform
