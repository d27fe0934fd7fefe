/*
 * Checks the form encoder in two ways: by sending fields through a separate decoder and comparing
 * them with what went in, and by comparing exact output for chosen bytes. The decoder shares no
 * code with the encoder, so a mistake in the encoder cannot cancel itself out. The round trip
 * proves that nothing is lost, while the exact rows pin which bytes are escaped, something that
 * decoding alone would not show.
 */
#include "service/FormEncoding.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::service {
namespace {

// A plain application/x-www-form-urlencoded parser, as a service would run it: split at '&',
// then at the first '=', then '+' to space and %XX to its byte.
std::string percentDecode(std::string_view text) {
  // The -1 for a character that is no hex digit lets the loop below keep a malformed escape such
  // as "%zz" as plain text.
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
               hex(text[i + 2]) >= 0) {
      // For "%41" this gives 4 * 16 + 1 = 65, the letter A. The index moves over the two digits
      // here and over the percent sign in the loop header.
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splitting comes before decoding, so an escaped '&' or '=' inside a name or value cannot act as a
// separator. With no '&' left, find gives npos, substr takes the rest, and the emptied body ends
// the loop.
std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view field = body.substr(0, amp);
    const std::size_t eq = field.find('=');
    fields.emplace_back(percentDecode(field.substr(0, eq)),
                        eq == std::string_view::npos ? "" : percentDecode(field.substr(eq + 1)));
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
  }
  return fields;
}

TEST(FormEncodingTest, ValuesArriveUnchangedAfterStandardDecoding) {
  // Text that already looks encoded must come back literally, so its percent signs are escaped
  // again: "%41%zz%" travels as "%2541%25zz%25".
  const std::vector<std::pair<std::string, std::string>> sent = {
      {"spaces", "Zoe  Smith "},
      {"reserved", "a&b=c+d%e@f/g:h?i#j;k"},
      {"already encoded", "%41%zz%"},
      {"non-ASCII", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {"kept", "AZaz09*-._"},
      {"controls", "line\r\nbreak\ttab"},
      {"name with = & +", "value"},
      {"empty", ""},
  };
  std::vector<FormField> fields;
  for (const auto& [name, value] : sent) fields.push_back({name, value});

  const std::string body = formBody(fields);

  for (const char c : body) {
    // Without the cast, a byte such as 0xC3 would be reported as a negative number where char is
    // signed, instead of 195.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte > 0x20 && byte < 0x7F) << "byte " << int{byte} << " in " << body;
  }
  EXPECT_EQ(decodeForm(body), sent);
}

TEST(FormEncodingTest, SerialisesByteByByte) {
  const struct {
    const char* text;
    const char* encoded;
  } rows[] = {
      {"AZaz09*-._", "AZaz09*-._"},
      {" ", "+"},
      {"+", "%2B"},
      {"~", "%7E"},
      {"!'()", "%21%27%28%29"},
      {"a@b.c", "a%40b.c"},
      {"100%", "100%25"},
      {"\xC3\xA9", "%C3%A9"},
      {"\x7F", "%7F"},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(formURLEncode(row.text), row.encoded);
  }
  // The explicit length carries the text past its zero byte; built from the bare literal, the view
  // would end after "a".
  EXPECT_EQ(formURLEncode(std::string_view("a\0b", 3)), "a%00b");
}

TEST(FormEncodingTest, JoinsFieldsInOrderWithAbsentValuesEmpty) {
  // An absent value and an empty one both become a name with a bare '=', so the receiver cannot
  // tell them apart.
  const FormField fields[] = {{"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"d", "4"}};
  EXPECT_EQ(formBody(fields), "a=1&b=&c=&d=4");
  EXPECT_EQ(formBody({}), "");
}

}  // namespace
}  // namespace pellora::service
