/*
 * Pins how FormFields turns a form body into ordered name and value pairs and how a lookup picks
 * among them; malformed input still gives fields and no error.
 */
#include "standin/FormFields.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::standin {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The body is split before it is decoded, so "%3d" and "%26" end up inside the value and do not
// cut it. The NUL row gives its length, 3, because a plain literal would end at the NUL.
TEST(FormFieldsTest, DecodesByTheFormRules) {
  const struct {
    const char* name;
    std::string body;
    Fields fields;
  } rows[] = {
      {"plain pairs in order", "b=2&a=1", {{"b", "2"}, {"a", "1"}}},
      {"plus is a space", "name=A+B+", {{"name", "A B "}}},
      {"percent escapes of either case", "v=%41%2b%2F%3d%26", {{"v", "A+/=&"}}},
      {"UTF-8 bytes", "v=%C3%A9t%C3%A9", {{"v", "\xC3\xA9t\xC3\xA9"}}},
      {"broken escapes stay as they are",
       "v=%4&w=%zz&x=%",
       {{"v", "%4"}, {"w", "%zz"}, {"x", "%"}}},
      {"empty segments are skipped", "&&a=1&&", {{"a", "1"}}},
      {"no equals sign gives an empty value", "flag", {{"flag", ""}}},
      {"empty value and empty name", "a=&=v", {{"a", ""}, {"", "v"}}},
      {"split at the first equals sign only", "a=1=2", {{"a", "1=2"}}},
      {"names are decoded too", "user%5Fname=x", {{"user_name", "x"}}},
      {"a NUL byte survives", "v=a%00b", {{"v", std::string("a\0b", 3)}}},
      {"empty body", "", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FormFields::parse(row.body).fields(), row.fields);
  }
}

TEST(FormFieldsTest, ValueIsTheFirstFieldOfThatExactName) {
  // "Start" differs by case and does not count, and the later "start=9" is passed over. An empty
  // value and a missing field differ in value() but look alike in valueOrEmpty().
  const FormFields form = FormFields::parse("start=5&Start=7&start=9&limit=");
  EXPECT_EQ(form.value("start"), "5");
  EXPECT_EQ(form.value("limit"), "");
  EXPECT_EQ(form.value("missing"), std::nullopt);
  EXPECT_EQ(form.valueOrEmpty("missing"), "");
}

}  // namespace
}  // namespace pellora::standin
