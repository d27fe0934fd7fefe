/*
 * Tables of accepted and refused input for the icon route's three parsers: the number in a file
 * name, the delay and the If-None-Match header.
 */
#include "standin/IconRoute.h"

#include <gtest/gtest.h>

namespace pellora::standin {
namespace {

// A name is one to nine digits without a leading zero, then exactly ".png". Ten digits are refused
// by length, even though 1234567890 would fit a 32-bit int.
TEST(IconRouteTest, IconNumberFromFileName) {
  const struct {
    const char* fileName;
    std::optional<int> number;
  } rows[] = {
      {"1.png", 1},
      {"60.png", 60},
      {"123456789.png", 123456789},
      {"0.png", std::nullopt},
      {"07.png", std::nullopt},
      {"-1.png", std::nullopt},
      {"+1.png", std::nullopt},
      {"1.PNG", std::nullopt},
      {"1.png.png", std::nullopt},
      {".png", std::nullopt},
      {"1", std::nullopt},
      {"1234567890.png", std::nullopt},
      {"1 .png", std::nullopt},
      {"a.png", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fileName);
    EXPECT_EQ(iconNumberFromFileName(row.fileName), row.number);
  }
}

// Digits alone count as a number. One too large for 64 bits is still a valid delay and gives the
// maximum, so overflow must not be mistaken for bad text.
TEST(IconRouteTest, DelayIsCappedAndMustBeAWholeNumber) {
  const struct {
    const char* text;
    std::optional<int> delay;
  } rows[] = {
      {"0", 0},
      {"250", 250},
      {"5000", 5000},
      {"5001", kMaximumDelayMs},
      {"999999999999999999", kMaximumDelayMs},
      {"99999999999999999999999", kMaximumDelayMs},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {" 5", std::nullopt},
      {"5ms", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parseDelayMs(row.text), row.delay);
  }
}

// A "W/" prefix is ignored and one match in the list is enough, but the quotes and the case must
// agree.
TEST(IconRouteTest, IfNoneMatchUsesTheWeakComparison) {
  const std::string_view etag = "\"abc\"";
  const struct {
    const char* header;
    bool holds;
  } rows[] = {
      {"\"abc\"", true},  {"W/\"abc\"", true}, {"\"x\", \"abc\"", true}, {"\"x\",W/\"abc\" ", true},
      {"*", true},        {"", false},         {"\"abd\"", false},       {"abc", false},
      {"\"ABC\"", false}, {",,", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.header);
    EXPECT_EQ(ifNoneMatchHolds(row.header, etag), row.holds);
  }
}

}  // namespace
}  // namespace pellora::standin
