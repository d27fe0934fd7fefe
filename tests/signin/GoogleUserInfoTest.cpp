/*
 * Pins how the user-info address is put together from a host and an access token, and which
 * characters come out percent-escaped.
 */
#include "signin/GoogleUserInfo.h"

#include <gtest/gtest.h>

namespace pellora::signin {
namespace {

TEST(GoogleUserInfoTest, TheWholeAddressIsEscapedAndItsDelimitersStay) {
  EXPECT_EQ(googleUserInfoURL("https://www.googleapis.com", "ya29.a-b_c~d"),
            "https://www.googleapis.com/oauth2/v1/userinfo?access_token=ya29.a-b_c~d");
  // The accented letter is escaped as its two UTF-8 bytes, %C3%A9.
  EXPECT_EQ(googleUserInfoURL("http://127.0.0.1:8080", "t k|é%\"<>{}^`\\[]"),
            "http://127.0.0.1:8080/oauth2/v1/userinfo?access_token="
            "t%20k%7C%C3%A9%25%22%3C%3E%7B%7D%5E%60%5C%5B%5D");
  EXPECT_EQ(addingPercentEscapes("a:/?#@!$&'()*+,;=b\n\x7f"), "a:/?#@!$&'()*+,;=b%0A%7F");
}

}  // namespace
}  // namespace pellora::signin
