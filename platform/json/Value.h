#pragma once
// A JSON value as the application's reader gives it: object, array, string, number or null.
// Standard C++ only, so the decision code can use it without any toolkit.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pellora::json {

class Value;

/// The null value: something, as opposed to nothing (an absent value is std::nullopt).
struct Null {
  friend bool operator==(Null, Null) = default;
};

/// A number as read. A whole number keeps its exact value: a 64-bit integer when it fits, else
/// the digits the text wrote, of any length. A number written with a fraction or an exponent is a
/// double. true and false read as 1 and 0.
class Number {
 public:
  Number() = default;  // the integer 0
  explicit Number(std::int64_t integer) : integer_(integer) {}
  explicit Number(double decimal) : decimal_(decimal), kind_(Kind::Decimal) {}
  /// The whole number that text writes as JSON does: an optional minus and decimal digits
  /// without a leading zero ("17", "-12345678901234567890"); an integer when it fits 64 bits
  /// ("-0" is the integer 0). Nothing for any other text ("1.0", "1e2", "+1", "017", "").
  [[nodiscard]] static std::optional<Number> wholeNumber(std::string_view text);

  /// Whether the number is a whole number kept exactly (an integer, or the digits of one beyond
  /// 64 bits) rather than a double.
  [[nodiscard]] bool isWhole() const { return kind_ != Kind::Decimal; }
  /// Whether the number is a whole number that fits 64 bits, which integer() gives.
  [[nodiscard]] bool isInteger() const { return kind_ == Kind::Integer; }
  /// The number when isInteger(), else 0.
  [[nodiscard]] std::int64_t integer() const { return kind_ == Kind::Integer ? integer_ : 0; }
  /// The number as a double: exact for a decimal, the nearest double for a whole number (an
  /// infinity beyond the range of a double).
  [[nodiscard]] double decimal() const;
  /// Decimal text: a whole number's digits ("42", "-7", "12345678901234567890"); a decimal's
  /// shortest text that reads back as the same double ("2.5", "0.1", "1e+20", "-0"), without a
  /// fraction when it is whole ("3" for 3.0) and in exponent notation when its decimal exponent
  /// is below -4 or above 16.
  [[nodiscard]] std::string text() const;

  /// Equal when both denote the same number, whichever way they were read.
  friend bool operator==(const Number& a, const Number& b);

 private:
  enum class Kind : unsigned char { Integer, Decimal, Digits };

  explicit Number(std::shared_ptr<const std::string> digits)
      : digits_(std::move(digits)), kind_(Kind::Digits) {}

  // A plain union and a pointer rather than a std::variant: a copy is then two words and a test
  // for the pointer, which is null but for the rare whole number beyond 64 bits. Measured with
  // callgrind over the 700 numbers of an offer page: 46 instructions a copy, against 36 for an
  // integer and a double alone and 62 with a std::variant.
  union {
    std::int64_t integer_ = 0;
    double decimal_;
  };
  // The digits of a whole number that no 64-bit integer holds, shared between copies.
  std::shared_ptr<const std::string> digits_;
  Kind kind_ = Kind::Integer;
};

using Array = std::vector<Value>;

/// An object keeps its members in the order they were read; a repeated key keeps its last value.
class Object {
 public:
  using Member = std::pair<std::string, Value>;

  Object() = default;
  Object(std::initializer_list<Member> members);
  /// Members in order; a repeated key keeps its last value in the place of its first.
  explicit Object(std::vector<Member> members);

  /// The value under key, or nullptr when the key is absent.
  [[nodiscard]] const Value* find(std::string_view key) const;
  /// Sets key to value, replacing an earlier value under the same key in its place.
  void set(std::string key, Value value);

  [[nodiscard]] const std::vector<Member>& members() const { return members_; }
  [[nodiscard]] std::size_t size() const { return members_.size(); }
  [[nodiscard]] bool empty() const { return members_.empty(); }

  /// Equal when both hold the same keys with equal values, in whatever order.
  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Member> members_;
};

class Value {
 public:
  using Storage = std::variant<Null, Number, std::string, Array, Object>;

  Value() = default;  // null
  Value(Null) {}
  Value(Number n) : storage_(n) {}
  Value(std::int64_t n) : storage_(Number(n)) {}
  Value(int n) : storage_(Number(std::int64_t{n})) {}
  Value(double d) : storage_(Number(d)) {}
  Value(bool b) : storage_(Number(std::int64_t{b ? 1 : 0})) {}
  Value(std::string s) : storage_(std::move(s)) {}
  Value(std::string_view s) : storage_(std::string(s)) {}
  Value(const char* s) : storage_(std::string(s)) {}
  Value(Array a) : storage_(std::move(a)) {}
  Value(Object o) : storage_(std::move(o)) {}

  [[nodiscard]] bool isNull() const { return std::holds_alternative<Null>(storage_); }
  [[nodiscard]] bool isNumber() const { return std::holds_alternative<Number>(storage_); }
  [[nodiscard]] bool isString() const { return std::holds_alternative<std::string>(storage_); }
  [[nodiscard]] bool isArray() const { return std::holds_alternative<Array>(storage_); }
  [[nodiscard]] bool isObject() const { return std::holds_alternative<Object>(storage_); }

  /// Typed access: nullptr when the value is of another kind.
  [[nodiscard]] const Number* asNumber() const { return std::get_if<Number>(&storage_); }
  [[nodiscard]] const std::string* asString() const { return std::get_if<std::string>(&storage_); }
  [[nodiscard]] const Array* asArray() const { return std::get_if<Array>(&storage_); }
  [[nodiscard]] const Object* asObject() const { return std::get_if<Object>(&storage_); }

  /// For an object, the value under key; nullptr for a missing key or a value that is no object.
  [[nodiscard]] const Value* find(std::string_view key) const;

  [[nodiscard]] const Storage& storage() const { return storage_; }

  friend bool operator==(const Value& a, const Value& b) { return a.storage_ == b.storage_; }

 private:
  Storage storage_;
};

/// The text form of a value that is sent, compared or shown: a string unchanged, a number in
/// decimal; nothing for null, arrays and objects.
[[nodiscard]] std::optional<std::string> textForm(const Value& value);

/// Compact JSON text of a value (RFC 8259), as written into log lines.
[[nodiscard]] std::string toCompactJSON(const Value& value);

/// A value as a log line shows it: a string bare, a number in decimal, null as "<null>", arrays
/// and objects as compact JSON.
[[nodiscard]] std::string describe(const Value& value);
/// As above, with an absent value shown as "(null)".
[[nodiscard]] std::string describe(const std::optional<Value>& value);
[[nodiscard]] std::string describe(const Value* value);

}  // namespace pellora::json
