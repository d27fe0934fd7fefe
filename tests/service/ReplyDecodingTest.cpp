/*
 * Covers the path of a service reply from raw bytes to a JSON value. replyText lets through only
 * valid UTF-8, and decodeReply then accepts a single object or array and logs the text in a form
 * that depends on the request kind. The tests take the byte check first, then the accepted shapes,
 * then the log lines, where the byte check also tells whether the reader ran.
 */
#include "service/ReplyDecoding.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/LogCapture.h"

namespace pellora::service {
namespace {

using json::Array;
using json::Object;
using json::Value;

// Two levels give "[[]]". Use it with 1 or more to match nestedValue, which still returns one
// empty array for 0.
std::string nestedText(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

Value nestedValue(int levels) {
  // The empty array is already level 1, so the loop starts at 1 and wraps it levels - 1 times.
  Value value = Array{};
  for (int level = 1; level < levels; ++level) value = Array{value};
  return value;
}

// The rows sit on the edges of the encoding: F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 would be the one after it. C0 AF spells the slash, 0x2F, in two bytes where one is
// enough, and ED A0 80 would be the surrogate U+D800.
TEST(ReplyDecodingTest, AcceptsOnlyValidUTF8) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } rows[] = {
      {"ASCII", "{\"a\":1}", true},
      {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"stray continuation", "\x80", false},
      {"invalid byte", "{\xFF}", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end", "ok \xE2\x82", false},
      {"cut by ASCII", "\xE2\x82x", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto text = replyText(row.bytes);
    EXPECT_EQ(text.has_value(), row.valid);
    if (text) {
      EXPECT_EQ(*text, row.bytes);
    }
  }
  // A missing body counts as empty text, not as bad bytes; it is refused only later, when no
  // object or array is found in it.
  EXPECT_EQ(replyText(std::nullopt), std::optional<std::string_view>(""));
}

// The two nesting rows fix the limit from both sides: 32 levels are read and 33 are refused.
TEST(ReplyDecodingTest, ReadsOneObjectOrArrayAndNothingElse) {
  const struct {
    const char* name;
    std::optional<std::string> body;
    std::optional<Value> reply;
  } rows[] = {
      {"object", std::string(" {\"status\":\"Success\"}\n"), Value(Object{{"status", "Success"}})},
      {"array", std::string("[1]"), Value(Array{Value(1)})},
      {"32 levels", nestedText(32), nestedValue(32)},
      {"33 levels", nestedText(33), std::nullopt},
      {"not UTF-8", std::string("{\"a\":\"\xFF\"}"), std::nullopt},
      {"empty", std::string(), std::nullopt},
      {"missing body", std::nullopt, std::nullopt},
      {"bare string", std::string("\"Success\""), std::nullopt},
      {"bare number", std::string("42"), std::nullopt},
      {"text after the object", std::string("{\"a\":1} x"), std::nullopt},
      {"two objects", std::string("{}{}"), std::nullopt},
      {"an error page", std::string("<html>Not Found</html>"), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decodeReply(ServiceRequestKind::Signup, row.body), row.reply);
  }
}

TEST(ReplyDecodingTest, LogsTheTextAsTheRequestSays) {
  const struct {
    const char* name;
    ServiceRequestKind kind;
    std::optional<std::string> body;
    const char* line;
  } rows[] = {
      {"device check", ServiceRequestKind::DeviceCheck, std::string("{\"a\":1}"),
       "encodeData {\"a\":1}"},
      {"offer page", ServiceRequestKind::OfferPage, std::string("{\"a\":1}"), "{\"a\":1}"},
      {"sign-up", ServiceRequestKind::Signup, std::string("[]"), "[]"},
      {"device check, not UTF-8", ServiceRequestKind::DeviceCheck, std::string("\xFF"),
       "encodeData (null)"},
      {"offer page, not UTF-8", ServiceRequestKind::OfferPage, std::string("\xFF"), "(null)"},
      {"device check, no body", ServiceRequestKind::DeviceCheck, std::nullopt, "encodeData "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new capture for each row, made before the call, keeps the first text and the count free of
    // earlier rows.
    fakes::LogCapture log;
    const auto reply = decodeReply(row.kind, row.body);
    const auto& texts = log.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], row.line);
    // Text that is not UTF-8 never reaches the reader; text it refuses gets the reader's line.
    const bool readerRan = replyText(row.body).has_value();
    // "[]" leaves 1 line. The missing body leaves 2, since its empty text reaches the reader and
    // is refused there. The byte 0xFF leaves 1, as the reader is not run.
    EXPECT_EQ(texts.size(), 1u + (readerRan && !reply ? 1u : 0u));
  }
}

}  // namespace
}  // namespace pellora::service
