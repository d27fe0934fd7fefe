/*
 * Checks which texts become a URL, what is read from them, and how text is encoded for use inside
 * a path. URL::withString is the gate: it yields nothing for refused text and otherwise keeps the
 * text unchanged, and scheme and isHTTP then work on the result.
 */
#include "platform/core/URL.h"

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

TEST(URLTest, WithStringTakesOnlyTextThatMayStandAsAURL) {
  const struct {
    const char* name;
    std::string text;
    bool made;
  } rows[] = {
      {"absolute", "http://127.0.0.1:8080/index.php/Api/UserInfo/", true},
      {"query and fragment", "https://example.test/a?b=c&d=%2F#top", true},
      {"relative path", "site/OfferDetailView/12/ab", true},
      {"relative with slash", "/site/termsandcondition", true},
      {"other scheme", "mailto:someone@example.test", true},
      {"reserved characters", "http://h/a;b=c,d!$&'()*+@:~[]", true},
      {"empty", "", false},
      {"space", "http://h/a b", false},
      {"leading blank", " http://h/", false},
      {"tab", "http://h/\t", false},
      {"newline", "http://h/\nx", false},
      {"NUL", std::string("http://h/\0", 10), false},
      {"DEL", "http://h/\x7F", false},
      {"not ASCII", "http://h/\xC3\xA9", false},
      {"percent without digits", "http://h/100%", false},
      {"percent with one digit", "http://h/%4", false},
      {"percent with non-hex", "http://h/%4G", false},
      {"two fragments", "http://h/#a#b", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<URL> url = URL::withString(row.text);
    EXPECT_EQ(url.has_value(), row.made);
    if (url) {
      EXPECT_EQ(url->absoluteString(), row.text);
    }
  }
  // Printable ASCII that may not stand unescaped, each added to a text that is otherwise accepted,
  // so the refusal is due to that character.
  for (const char c : std::string("<>\"{}|\\^`")) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(URL::withString(std::string("http://h/a") + c));
  }
}

TEST(URLTest, SchemeAndHTTP) {
  const struct {
    const char* text;
    // Expected in lower case, whatever the text has. It is empty where the text does not start
    // with a letter or where a slash comes before the colon.
    const char* scheme;
    bool http;
  } rows[] = {
      {"http://127.0.0.1/x", "http", true},
      {"HTTPS://Example.test", "https", true},
      {"http://user:pw@h:80?q", "http", true},
      {"http://[::1]:8080/", "http", true},
      {"http://[::1]", "http", true},
      {"http:/path", "http", false},
      {"http://", "http", false},
      {"http://:80/", "http", false},
      {"http://user@/", "http", false},
      {"ftp://h/", "ftp", false},
      {"a+b.c-d:x", "a+b.c-d", false},
      {"/relative:path", "", false},
      {"1http://h/", "", false},
      {"no-scheme", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<URL> url = URL::withString(row.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), row.scheme);
    EXPECT_EQ(url->isHTTP(), row.http);
  }
}

TEST(URLTest, PercentEncodedPathSegmentKeepsOnlyUnreservedBytes) {
  EXPECT_EQ(percentEncodePathSegment("AZaz09-._~"), "AZaz09-._~");
  // Dots are unreserved and stay, while a slash becomes %2F, so the text remains one segment.
  EXPECT_EQ(percentEncodePathSegment("../a/b?c#d e%"), "..%2Fa%2Fb%3Fc%23d%20e%25");
  // Works byte by byte: the two bytes of one UTF-8 character give two escapes, with capital hex
  // digits.
  EXPECT_EQ(percentEncodePathSegment(std::string("\0\xC3\xA9+", 4)), "%00%C3%A9%2B");
  EXPECT_EQ(percentEncodePathSegment(""), "");
}

}  // namespace
}  // namespace pellora::platform
