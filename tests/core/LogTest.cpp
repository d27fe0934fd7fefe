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

}  // namespace
}  // namespace pellora::platform
