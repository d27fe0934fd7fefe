/*
 * Pins down what the JSON reader accepts, how it keeps numbers, and which message and byte offset
 * it gives for a refusal. The cases are mainly table rows passed to parse, which returns either a
 * value or an error; the last test calls read, which yields just the value, or nothing, and writes
 * the refusal to standard error. Accepted texts are compared as whole values, so the tests lean on
 * the equality of Value as well as on the reader.
 */
#include "platform/json/JSONReader.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/StderrCapture.h"

namespace pellora::json {
namespace {

using namespace std::string_literals;

// Wraps the number 1 in the given number of containers: nested(2, true) gives {"k":{"k":1}}. Zero
// levels leave a bare 1, which the reader refuses at the top level.
std::string nested(int levels, bool objects) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += objects ? R"({"k":)" : "[";
  text += "1";
  for (int i = 0; i < levels; ++i) text += objects ? "}" : "]";
  return text;
}

// Builds the value that the text from nested with the same arguments must read as, working from
// the inside out: nestedValue(2, false) is [[1]]. Both functions must use the same key and
// innermost number.
Value nestedValue(int levels, bool objects) {
  Value value(1);
  for (int i = 0; i < levels; ++i) {
    value = objects ? Value(Object{{"k", value}}) : Value(Array{value});
  }
  return value;
}

TEST(JSONReaderTest, ReadsOneObjectOrArray) {
  const struct {
    const char* name;
    std::string text;
    // The literals true and false are expected as the integers 1 and 0, while null keeps a kind of
    // its own. In the mixed row an array and an object surround 30 arrays, which makes 32 levels,
    // the most allowed.
    Value expected;
  } rows[] = {
      {"empty object", "{}", Object{}},
      {"empty array", "[]", Array{}},
      {"RFC white space around", " \t\r\n{\"a\":1}\r\n\t ", Object{{"a", 1}}},
      {"every kind",
       R"({"s":"x","i":-12,"d":2.5,"t":true,"f":false,"n":null,"a":[{}],"o":{"k":[]}})",
       Object{{"s", "x"},
              {"i", -12},
              {"d", 2.5},
              {"t", 1},
              {"f", 0},
              {"n", Null{}},
              {"a", Array{Object{}}},
              {"o", Object{{"k", Array{}}}}}},
      {"escapes", R"(["\"\\\/\b\f\n\r\t\u0041\u00e9"])", Array{"\"\\/\b\f\n\r\tA\xC3\xA9"}},
      {"escaped NUL", R"(["a\u0000b"])", Array{"a\0b"s}},
      {"surrogate pair escape", R"(["\ud83d\ude00"])", Array{"\xF0\x9F\x98\x80"}},
      {"raw UTF-8 up to U+10FFFF", "[\"\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF\"]",
       Array{"\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF"}},
      {"32 levels of arrays", nested(kMaximumDepth, false), nestedValue(kMaximumDepth, false)},
      {"32 levels of objects", nested(kMaximumDepth, true), nestedValue(kMaximumDepth, true)},
      {"32 levels mixed", "[{\"a\":" + nested(30, false) + "}]",
       Array{Object{{"a", nestedValue(30, false)}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ReadResult result = parse(row.text);
    // GoogleTest evaluates what is streamed only when the check fails, so the error is
    // dereferenced just when there is one.
    EXPECT_FALSE(result.error) << result.error->message << " at " << result.error->offset;
    ASSERT_TRUE(result.value);
    EXPECT_EQ(*result.value, row.expected) << toCompactJSON(*result.value);
  }
}

TEST(JSONReaderTest, WholeNumbersKeepTheirDigitsOtherNumbersAreDoubles) {
  // This is 10 to the power 399, far above the largest double of about 1.8e308, so its digits can
  // survive only if they are kept as text.
  const std::string digits400 = "1" + std::string(399, '0');
  const struct {
    std::string text;
    // Decided by how the number is written, not by its value: 1.0 and 1e2 have a fraction or an
    // exponent and so are not whole here.
    bool isWhole;
    // True where a whole number also fits 64 signed bits: 9223372036854775807 does, and one more
    // does not.
    bool isInteger;
    // The whole number -0 loses its sign, but the double -0.0 keeps it. A value too small for a
    // double is no fault, so 1e-400 becomes 0, whereas one too large is refused.
    std::string textForm;
  } rows[] = {
      {"0", true, true, "0"},
      {"-0", true, true, "0"},
      {"9223372036854775807", true, true, "9223372036854775807"},
      {"9223372036854775808", true, false, "9223372036854775808"},
      {"-9223372036854775808", true, true, "-9223372036854775808"},
      {"-9223372036854775809", true, false, "-9223372036854775809"},
      {"18446744073709551615", true, false, "18446744073709551615"},
      {"18446744073709551616", true, false, "18446744073709551616"},
      {"-12345678901234567890", true, false, "-12345678901234567890"},
      {digits400, true, false, digits400},
      {"-" + digits400, true, false, "-" + digits400},
      {"1e2", false, false, "100"},
      {"1E2", false, false, "100"},
      {"1.0", false, false, "1"},
      {"-0.0", false, false, "-0"},
      {"-1.5E-3", false, false, "-0.0015"},
      {"1e20", false, false, "1e+20"},
      {"12345678901234567890.0", false, false, "1.2345678901234567e+19"},
      {"1.7976931348623157e308", false, false, "1.7976931348623157e+308"},
      {"1e-400", false, false, "0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Put into an array because a bare number is refused at the top level.
    const ReadResult result = parse("[" + row.text + "]");
    ASSERT_TRUE(result.value);
    const Number* number = result.value->asArray()->at(0).asNumber();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->isWhole(), row.isWhole);
    EXPECT_EQ(number->isInteger(), row.isInteger);
    EXPECT_EQ(number->text(), row.textForm);
  }
}

// Whole numbers beyond the range of a double are read in a second pass over the text with each
// replaced by padding: strings, other numbers and the offsets of faults must not move.
TEST(JSONReaderTest, WholeNumbersBeyondDoublesLeaveTheRestOfTheTextAsItWas) {
  // The two numbers have 400 and 421 digits and one has a minus sign, so padding of a fixed length
  // would shift what follows.
  const std::string big = "7" + std::string(399, '1');
  const std::string longer = "-9" + std::string(420, '8');
  // The string "s" holds an escaped quote and then the same 400 digits. A scan that took that
  // quote for the end of the string would treat the digits as a number and pad them over. The
  // shorter numbers between the big ones check that they are left alone.
  const ReadResult read = parse(R"({"a":)" + big + R"(,"s":"\")" + big + R"(","n":[1.5,17,)" +
                                longer + R"(,18446744073709551616,{"b":)" + big + "}]}");
  ASSERT_TRUE(read.value) << read.error->message;
  const auto whole = [](const std::string& digits) { return Value(*Number::wholeNumber(digits)); };
  EXPECT_EQ(*read.value,
            Value(Object{{"a", whole(big)},
                         {"s", "\"" + big},
                         {"n", Array{1.5, 17, whole(longer), whole("18446744073709551616"),
                                     Object{{"b", whole(big)}}}}}));

  const struct {
    const char* name;
    std::string text;
    // Counts bytes of the text as given. The bracket is byte 0 and the 400 digits are bytes 1 to
    // 400, so whatever follows the separator at 401 starts at 402. The cut-off text ends after its
    // digits, and its fault lies at its length, 401.
    std::size_t offset;
    // Only whole numbers may exceed a double: the same digits followed by .5 are refused, at the
    // start of the number.
    std::string message;
  } faults[] = {
      {"leading zero after", "[" + big + ",01]", 402, "number with a leading zero"},
      {"missing comma after", "[" + big + " 2]", 402, "unexpected character '2'"},
      {"exponent beyond doubles after", "[" + big + ",1e400]", 402,
       "number outside the range of a double"},
      {"fraction beyond doubles", "[" + big + ".5]", 1, "number outside the range of a double"},
      {"leading zero", "[0" + big + "]", 1, "number with a leading zero"},
      {"cut off", "[" + big, 401, "unexpected end of the text"},
  };
  for (const auto& row : faults) {
    SCOPED_TRACE(row.name);
    const ReadResult result = parse(row.text);
    EXPECT_FALSE(result.value);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->message, row.message);
    EXPECT_EQ(result.error->offset, row.offset);
  }
}

TEST(JSONReaderTest, RepeatedKeyKeepsItsLastValueInItsFirstPlace) {
  // Both keys come twice, and the later values differ in kind from the first, so a merge or a
  // leftover of the old value would show.
  const ReadResult result = parse(R"({"a":1,"b":2,"a":{"c":3},"b":null})");
  ASSERT_TRUE(result.value);
  const auto& members = result.value->asObject()->members();
  ASSERT_EQ(members.size(), 2U);
  EXPECT_EQ(members[0], (Object::Member{"a", Object{{"c", 3}}}));
  EXPECT_EQ(members[1], (Object::Member{"b", Null{}}));
}

TEST(JSONReaderTest, RefusesEverythingElseNamingTheFaultAndWhere) {
  const struct {
    const char* name;
    std::string text;
    // Counts from 0 to where the fault begins. Bad numbers are placed at their first character,
    // bad escapes at the backslash, trailing commas at the comma, and a text that stops too soon
    // at its length. The 33rd bracket of nested arrays is at 32, but objects spend five bytes a
    // level on {"k": and so reach it at 32 * 5 = 160.
    std::size_t offset;
    // Part of the contract, since the texts are compared exactly. Where two descriptions could
    // fit, the rows settle which one wins: a stray byte 0xFF after the value is invalid UTF-8
    // rather than trailing text, and so is a character cut short at the end of an unclosed string.
    std::string message;
  } rows[] = {
      {"empty text", "", 0, "empty text"},
      {"white space only", " \n ", 3, "only white space"},
      {"bare string", R"("text")", 0, "top-level value is not an object or array"},
      {"bare number", " 42", 1, "top-level value is not an object or array"},
      {"bare true", "true", 0, "top-level value is not an object or array"},
      {"bare null", "null ", 0, "top-level value is not an object or array"},
      {"33 levels of arrays", nested(kMaximumDepth + 1, false), 32,
       "nesting deeper than 32 levels"},
      {"33 levels of objects", nested(kMaximumDepth + 1, true), 160,
       "nesting deeper than 32 levels"},
      {"33 levels after strings with brackets", R"([{"[{":"\"[","k":)" + nested(31, false) + "}]",
       47, "nesting deeper than 32 levels"},
      {"100000 levels", nested(100000, false), 32, "nesting deeper than 32 levels"},
      {"leading zero", "[01]", 1, "number with a leading zero"},
      {"negative leading zero", "[-01]", 1, "number with a leading zero"},
      {"plus sign", "[+1]", 1, "unexpected character '+'"},
      {"no integer part", "[.5]", 1, "unexpected character '.'"},
      {"no fraction digits", "[1.]", 1, "malformed number"},
      {"dot before exponent", "[1.e2]", 1, "malformed number"},
      {"empty exponent", "[2,1e]", 3, "malformed number"},
      {"lone minus", "[-]", 1, "malformed number"},
      {"hexadecimal", "[0x10]", 2, "unexpected character 'x'"},
      {"NaN", "[NaN]", 1, "unexpected character 'N'"},
      {"Infinity", "[Infinity]", 1, "unexpected character 'I'"},
      {"-Infinity", "[-Infinity]", 1, "malformed number"},
      {"above double range", "[1,1e400]", 3, "number outside the range of a double"},
      {"below -double max", "[-1e309]", 1, "number outside the range of a double"},
      {"escape \\x", R"({"k":"a\x41"})", 7, "unknown escape in a string"},
      {"escape \\'", R"(["\'"])", 2, "unknown escape in a string"},
      {"short \\u escape", R"(["\u12"])", 2, "malformed \\u escape"},
      {"lone high surrogate", R"(["\uD800"])", 2, "unpaired surrogate escape"},
      {"lone low surrogate", R"(["ab\uDC00"])", 4, "unpaired surrogate escape"},
      {"high surrogate then letter", R"(["\uD800\u0041"])", 8, "unpaired surrogate escape"},
      {"raw U+0001 in string", "[\"a\x01z\"]", 3, "unescaped control character in a string"},
      {"raw tab in string", "[\"a\tz\"]", 3, "unescaped control character in a string"},
      {"raw NUL in string", "[\"a\0z\"]"s, 3, "unescaped control character in a string"},
      {"not UTF-8 at byte 7", "{\"k\":\"a\xFF\"}", 7, "invalid UTF-8"},
      {"overlong 2-byte", "[\"\xC0\xAF\"]", 2, "invalid UTF-8"},
      {"overlong 3-byte", "[\"\xE0\x80\xAF\"]", 2, "invalid UTF-8"},
      {"overlong 4-byte", "[\"\xF0\x80\x80\xAF\"]", 2, "invalid UTF-8"},
      {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]", 2, "invalid UTF-8"},
      {"above U+10FFFF", "[\"\xF4\x90\x80\x80\"]", 2, "invalid UTF-8"},
      {"lone continuation", "[\"ab\x80\"]", 4, "invalid UTF-8"},
      {"truncated sequence", "[\"\xE2\x82\"]", 2, "invalid UTF-8"},
      {"truncated at the end", "[\"\xC3", 2, "invalid UTF-8"},
      {"not UTF-8 after the value", "[1]\xFF", 3, "invalid UTF-8"},
      {"trailing comma in array", "[1, ]", 2, "trailing comma"},
      {"trailing comma in object", R"({"a":1,})", 6, "trailing comma"},
      {"line comment", "[1]//c", 3, "text after the top-level value"},
      {"block comment", "[1 /*c*/]", 3, "comment"},
      {"single-quoted string", "['a']", 1, "single-quoted string"},
      {"unquoted key", "{a:1}", 1, "unexpected character 'a'"},
      {"byte-order mark", "\xEF\xBB\xBF[1]", 0, "byte-order mark"},
      {"NUL after the value", "[1]\0"s, 3, "NUL byte after the top-level value"},
      {"NUL and more after the value", "{} \0{}"s, 3, "NUL byte after the top-level value"},
      {"NUL inside the value", "[1,\0]"s, 3, "NUL byte"},
      {"text after the value at byte 12", R"({"a":"bcd"} x)", 12, "text after the top-level value"},
      {"second value", "[1][2]", 3, "text after the top-level value"},
      {"form feed is no white space", "\f[1]", 0, "unexpected byte 0x0C"},
      {"no-break space is no white space", "\xC2\xA0[1]", 0, "unexpected byte 0xC2"},
      {"missing comma", "[1 2]", 3, "unexpected character '2'"},
      {"unclosed array", "[1", 2, "unexpected end of the text"},
      {"unclosed string", R"(["abc)", 5, "unterminated string"},
      {"capital True", "[True]", 1, "unexpected character 'T'"},
      {"cut literal", "[1,nul]", 3, "malformed literal"},
      {"string where a colon belongs", R"({"a" "b"})", 5, "unexpected character '\"'"},
      {"literal where a key belongs", R"({"a":1,true})", 7, "unexpected character 't'"},
  };
  // The row with 100000 levels expects the same offset as the one with 33, so the reader must stop
  // at the limit and not follow the brackets down first.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ReadResult result = parse(row.text);
    // The value is dereferenced only if the check fails, which means that there is one.
    EXPECT_FALSE(result.value) << toCompactJSON(*result.value);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->message, row.message);
    EXPECT_EQ(result.error->offset, row.offset);
  }
}

TEST(JSONReaderTest, ReadLogsOneLineOfItsOwnOnRefusalAndNothingOtherwise) {
  // Must exist before the call to read, since it catches only what is written during its lifetime.
  pellora::test_support::StderrCapture refused;
  EXPECT_FALSE(read(nested(kMaximumDepth + 1, false)));
  // regex_match has to cover the whole captured text, so a second line or a missing newline fails.
  // Time and bracketed numbers change from run to run and are matched by shape; the rest must
  // carry the message and offset that parse reports for 33 levels.
  EXPECT_TRUE(std::regex_match(
      refused.text(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Pellora\[\d+:\d+\] )"
                                 R"(JSON reader: nesting deeper than 32 levels at byte 32\n)")));

  // Starts after text() has given standard error back. Begun earlier, it would save the first
  // capture's file as the place to return to.
  pellora::test_support::StderrCapture accepted;
  EXPECT_EQ(read(R"({"status":"Success"})"), Value(Object{{"status", "Success"}}));
  EXPECT_EQ(accepted.text(), "");
}

}  // namespace
}  // namespace pellora::json
