/*
 * Checks the value type behind the JSON code: its log and text forms, its compact JSON, its object
 * members and its equality. Values are built directly rather than read from text, so a failure
 * here points at the type and not at the reader. Numbers get the closest look, because integers,
 * doubles and whole numbers beyond 64 bits must compare and print consistently.
 */
#include "platform/json/Value.h"

#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pellora::json {
namespace {

TEST(ValueTest, DescribeShowsEachKindAsALogLineDoes) {
  const struct {
    const char* name;
    Value value;
    // The outermost value is shown for a person: a string without quotes, null as <null>. Inside
    // an array or object the same values take their JSON form, quoted and escaped, with null as
    // null.
    std::string expected;
  } rows[] = {
      {"string bare", Value("Success"), "Success"},
      {"empty string", Value(""), ""},
      {"integer", Value(42), "42"},
      {"negative integer", Value(-7), "-7"},
      {"decimal", Value(2.5), "2.5"},
      {"whole decimal", Value(3.0), "3"},
      {"true", Value(true), "1"},
      {"null", Value(), "<null>"},
      {"empty array", Value(Array{}), "[]"},
      {"array", Value(Array{1, "a", Null{}, 0.5}), R"([1,"a",null,0.5])"},
      {"object in read order", Value(Object{{"user_id", 12}, {"name", "Ann"}, {"list", Array{}}}),
       R"({"user_id":12,"name":"Ann","list":[]})"},
      {"strings inside escaped",
       Value(Array{std::string("q\"b\\s/\n\r\t\b\f\x01\x1f") + "\xC3\xA9"}),
       R"(["q\"b\\s/\n\r\t\b\f\u0001\u001f)"
       "\xC3\xA9"
       R"("])"},
      {"keys escaped", Value(Object{{"a\"b", Null{}}}), R"({"a\"b":null})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(describe(row.value), row.expected);
  }
  // A missing value shows as (null), which keeps it apart from a JSON null that is present.
  EXPECT_EQ(describe(std::optional<Value>()), "(null)");
  // The cast gives the null a type and so selects the overload for pointers.
  EXPECT_EQ(describe(static_cast<const Value*>(nullptr)), "(null)");
  const Value text("bare");
  EXPECT_EQ(describe(&text), "bare");
  EXPECT_EQ(describe(std::optional<Value>(Value())), "<null>");
}

TEST(ValueTest, TextFormIsTheStringOrTheDecimalNumber) {
  const struct {
    const char* name;
    Value value;
    // Nothing for null, arrays and objects, which is not the same as an empty string. Strings come
    // back untrimmed, and false gives 0 like the number.
    std::optional<std::string> expected;
  } rows[] = {
      {"string unchanged", Value(" 0 "), " 0 "},
      {"integer", Value(42), "42"},
      {"negative", Value(-7), "-7"},
      {"int64 extremes", Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"whole beyond 64 bits", Value(*Number::wholeNumber("-12345678901234567890")),
       "-12345678901234567890"},
      {"decimal", Value(2.5), "2.5"},
      {"whole decimal", Value(3.0), "3"},
      {"shortest digits", Value(0.1), "0.1"},
      {"million without exponent", Value(1e6), "1000000"},
      {"small", Value(0.0001), "0.0001"},
      {"large with exponent", Value(1e20), "1e+20"},
      {"tiny with exponent", Value(1.5e-7), "1.5e-07"},
      {"false", Value(false), "0"},
      {"null", Value(), std::nullopt},
      {"array", Value(Array{1}), std::nullopt},
      {"object", Value(Object{{"a", 1}}), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(textForm(row.value), row.expected);
  }
}

TEST(ValueTest, NonFiniteDecimalsStayValidJSON) {
  // JSON has no notation for infinity or NaN, so both must be written as null for the output to
  // remain readable.
  const Value value(
      Array{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
  EXPECT_EQ(toCompactJSON(value), "[null,null]");
}

TEST(ValueTest, ObjectSetReplacesInPlaceAndFindLooksUp) {
  Object object{{"a", 1}, {"b", 2}};
  // Replacing keeps the member's position, while a new key goes to the end.
  object.set("a", Value("one"));
  object.set("c", Value(3));
  ASSERT_EQ(object.size(), 3U);
  EXPECT_EQ(object.members()[0].first, "a");
  EXPECT_EQ(object.members()[0].second, Value("one"));
  EXPECT_EQ(object.members()[2].first, "c");
  // Compares addresses: find returns a pointer to the stored value itself, not to a copy.
  EXPECT_EQ(object.find("b"), &object.members()[1].second);
  EXPECT_EQ(object.find("B"), nullptr);

  const Value value(object);
  ASSERT_NE(value.find("c"), nullptr);
  EXPECT_EQ(*value.find("c"), Value(3));
  // The lookup does not descend into an array's elements, and on a value of another kind it gives
  // null instead of failing.
  EXPECT_EQ(Value(Array{Value(object)}).find("a"), nullptr);
  EXPECT_EQ(Value("a").find("a"), nullptr);
}

TEST(ValueTest, RepeatedKeysKeepTheLastValueInTheFirstPlace) {
  // Below and above the size from which the constructor indexes its keys.
  for (const int extra : {0, 40}) {
    SCOPED_TRACE(extra);
    std::vector<Object::Member> members{{"a", 1}, {"b", 2}, {"a", 3}};
    // With 40 extras, i % 20 makes the keys k0 to k19 twice over. That leaves 2 + 20 = 22 members,
    // and k0 first gets 0 and then 20, the value that must remain.
    for (int i = 0; i < extra; ++i) members.emplace_back("k" + std::to_string(i % 20), i);
    const Object object(std::move(members));
    ASSERT_EQ(object.size(), extra == 0 ? 2U : 22U);
    EXPECT_EQ(object.members()[0], (Object::Member{"a", 3}));
    EXPECT_EQ(object.members()[1], (Object::Member{"b", 2}));
    if (extra > 0) {
      EXPECT_EQ(*object.find("k0"), Value(20));
    }
  }
}

TEST(ValueTest, EqualityIgnoresMemberOrderAndNumberKind) {
  EXPECT_EQ(Value(Object{{"a", 1}, {"b", 2}}), Value(Object{{"b", 2}, {"a", 1}}));
  // A subset is not equal, and in the next line neither is an object of the same size with a
  // different key.
  EXPECT_NE(Value(Object{{"a", 1}}), Value(Object{{"a", 1}, {"b", 2}}));
  EXPECT_NE(Value(Object{{"a", 1}, {"b", 2}}), Value(Object{{"a", 1}, {"c", 2}}));
  EXPECT_NE(Value(Array{1, 2}), Value(Array{2, 1}));
  EXPECT_EQ(Value(100), Value(100.0));
  EXPECT_NE(Value(1), Value(1.5));
  // 2^63 is no int64, so no integer equals it, however the cast would round.
  EXPECT_NE(Value(std::numeric_limits<std::int64_t>::max()), Value(9223372036854775808.0));
  EXPECT_NE(Value(), Value(0));
  EXPECT_NE(Value("1"), Value(1));

  // Digits beyond 64 bits equal the same digits and a double of exactly that value.
  const auto whole = [](const char* digits) { return Value(*Number::wholeNumber(digits)); };
  EXPECT_EQ(whole("18446744073709551616"), whole("18446744073709551616"));
  // Both numbers round to the same double, 2^64, so they can be told apart only by their digits.
  EXPECT_NE(whole("18446744073709551616"), whole("18446744073709551617"));
  // 2^64 is a power of two and so exactly a double; one more, below, is not and must differ from
  // it.
  EXPECT_EQ(whole("18446744073709551616"), Value(18446744073709551616.0));
  EXPECT_NE(whole("18446744073709551617"), Value(18446744073709551616.0));
  EXPECT_NE(whole("-9223372036854775809"), Value(std::numeric_limits<std::int64_t>::min()));
}

TEST(ValueTest, WholeNumberTakesJSONIntegerTextOnlyAndAnIntegerWhereOneFits) {
  const struct {
    const char* text;
    std::optional<std::string> digits;  // nothing: not a whole number's text
    // Meaningful only in rows with digits, since the loop moves on before reading it for the
    // others.
    bool isInteger;
  } rows[] = {
      {"17", "17", true},
      {"-0", "0", true},
      {"-9223372036854775808", "-9223372036854775808", true},
      {"9223372036854775808", "9223372036854775808", false},
      {"1.0", std::nullopt, false},
      {"1e2", std::nullopt, false},
      {"+1", std::nullopt, false},
      {"017", std::nullopt, false},
      {"-", std::nullopt, false},
      {"", std::nullopt, false},
      {"12 ", std::nullopt, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<Number> number = Number::wholeNumber(row.text);
    // Has to stop the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(number.has_value(), row.digits.has_value());
    if (!number) continue;
    EXPECT_EQ(number->text(), *row.digits);
    EXPECT_EQ(number->isInteger(), row.isInteger);
    EXPECT_TRUE(number->isWhole());
  }
  // A copy shares the digits and compares equal; the nearest double stands for them.
  const Number big = *Number::wholeNumber("123456789012345678901234567890");
  const Number copy = big;
  EXPECT_EQ(copy, big);
  EXPECT_EQ(copy.decimal(), 1.2345678901234568e29);
  // Gives 0 where no 64-bit integer fits. Zero is also a genuine value, so isInteger has to be
  // asked first.
  EXPECT_EQ(copy.integer(), 0);
}

}  // namespace
}  // namespace pellora::json
