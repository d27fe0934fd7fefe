/*
 * Turns JSON values into text and compares them, keeping whole numbers exact throughout.
 * Number::text() is the one source of number text: textForm(), describe() and the JSON writer
 * share it, so a finite number reads the same in each. The constructors and set() of Object keep
 * its keys unique, and its equality relies on that. Writing and comparing both recurse into nested
 * values, so the stack they use grows with the nesting.
 */
#include "Value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace pellora::json {

namespace {

// Decimals whose decimal exponent lies in this range print in plain notation ("1000000",
// "0.0001"); others in exponent notation ("1e+20", "1e-05"), as printf's %.17g chooses.
constexpr int kLowestPlainExponent = -4;
// An exponent of 16 means 17 digits before the point: 1e16 prints as "10000000000000000", 1e17 as
// "1e+17".
constexpr int kHighestPlainExponent = 16;

std::string decimalText(double value) {
  std::array<char, 64> buffer{};
  char* const first = buffer.data();
  char* const last = buffer.data() + buffer.size();
  // Infinities and NaN have no exponent to look for; to_chars spells them in letters, such as
  // "inf".
  if (!std::isfinite(value)) {
    return std::string(first, std::to_chars(first, last, value).ptr);
  }
  // The shortest digits that read back as the same double, in exponent notation first to learn
  // the exponent.
  const std::to_chars_result scientific =
      std::to_chars(first, last, value, std::chars_format::scientific);
  const std::string_view text(first, static_cast<std::size_t>(scientific.ptr - first));
  int exponent = 0;
  const std::size_t e = text.find('e');
  const char* exponentStart = text.data() + e + 1;
  // from_chars accepts a minus but no plus, so the "+20" of "1e+20" must lose its sign or the
  // exponent would stay 0.
  if (*exponentStart == '+') ++exponentStart;
  std::from_chars(exponentStart, scientific.ptr, exponent);
  if (exponent < kLowestPlainExponent || exponent > kHighestPlainExponent) return std::string(text);
  // This overwrites the buffer that text views, so text must not be used afterwards. With the
  // exponents left here the result has at most 23 characters: a sign, "0.", three zeros and 17
  // digits.
  return std::string(first, std::to_chars(first, last, value, std::chars_format::fixed).ptr);
}

void appendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative; compared as a char it would
    // count as below 0x20 and be escaped. As an unsigned byte it passes through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendJSON(std::string& out, const Value& value) {
  if (value.isNull()) {
    out += "null";
  } else if (const Number* number = value.asNumber()) {
    // JSON has no text for infinities or NaN; they cannot be read, only built.
    out += number->isWhole() || std::isfinite(number->decimal()) ? number->text() : "null";
  } else if (const std::string* string = value.asString()) {
    appendQuoted(out, *string);
  } else if (const Array* array = value.asArray()) {
    out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) out += ',';
      appendJSON(out, (*array)[i]);
    }
    out += ']';
  } else if (const Object* object = value.asObject()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : object->members()) {
      if (!first) out += ',';
      first = false;
      appendQuoted(out, key);
      out += ':';
      appendJSON(out, member);
    }
    out += '}';
  }
}

// Whether a decimal and an integer denote the same number, without the rounding of a cast.
bool sameNumber(double decimal, std::int64_t integer) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // The upper bound is exclusive because 2^63 is a double but no int64_t, and casting it would be
  // undefined. The negated test also turns NaN away.
  if (!(decimal >= -kTwoTo63 && decimal < kTwoTo63) || decimal != std::trunc(decimal)) return false;
  // Casting the integer to double instead would round: 9007199254740993 would wrongly equal
  // 9007199254740992.0.
  return static_cast<std::int64_t>(decimal) == integer;
}

// Whether a decimal and the digits of a whole number beyond 64 bits denote the same number: the
// decimal is whole and its exact decimal digits are those.
bool sameNumber(double decimal, const std::string& digits) {
  if (!std::isfinite(decimal) || decimal != std::trunc(decimal)) return false;
  // The largest double has 309 digits.
  std::array<char, 320> buffer{};
  // Precision 0 writes the exact value, not the shortest digits: 1e20 matches a 1 and twenty
  // zeros, but 1e23 is stored as 99999999999999991611392 and so differs from a 1 and twenty-three
  // zeros.
  const std::to_chars_result exact = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                   decimal, std::chars_format::fixed, 0);
  return std::string_view(buffer.data(), static_cast<std::size_t>(exact.ptr - buffer.data())) ==
         digits;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Number> Number::wholeNumber(std::string_view text) {
  // Only the sign is cut off here, so a lone "-" leaves nothing and is refused below, as is
  // "-017".
  const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
  if (digits.empty() || (digits[0] == '0' && digits.size() > 1) ||
      !std::all_of(digits.begin(), digits.end(), isDigit)) {
    return std::nullopt;
  }
  std::int64_t integer = 0;
  const char* const end = text.data() + text.size();
  // The form is already checked, so this fails only when the number is out of range:
  // "9223372036854775807" becomes an integer, "9223372036854775808" is kept as digits.
  if (const auto [ptr, error] = std::from_chars(text.data(), end, integer);
      error == std::errc() && ptr == end) {
    return Number(integer);
  }
  return Number(std::make_shared<const std::string>(text));
}

double Number::decimal() const {
  switch (kind_) {
    case Kind::Integer:
      // Rounds beyond 2^53: 9007199254740993 gives 9007199254740992.0.
      return static_cast<double>(integer_);
    case Kind::Decimal:
      return decimal_;
    case Kind::Digits:
      break;
  }
  // strtod rounds to the nearest double and gives an infinity beyond their range.
  return std::strtod(digits_->c_str(), nullptr);
}

std::string Number::text() const {
  switch (kind_) {
    case Kind::Integer: {
      // The longest text, "-9223372036854775808", has 20 characters; to_chars adds no terminating
      // null, so the length comes from its end pointer.
      std::array<char, 24> buffer{};
      return std::string(buffer.data(),
                         std::to_chars(buffer.data(), buffer.data() + buffer.size(), integer_).ptr);
    }
    case Kind::Decimal:
      return decimalText(decimal_);
    case Kind::Digits:
      break;
  }
  return *digits_;
}

bool operator==(const Number& a, const Number& b) {
  using Kind = Number::Kind;
  if (a.kind_ == b.kind_) {
    switch (a.kind_) {
      case Kind::Integer:
        return a.integer_ == b.integer_;
      case Kind::Decimal:
        // Compares as doubles do: NaN differs from itself, and 0.0 equals -0.0 although their
        // texts are "0" and "-0".
        return a.decimal_ == b.decimal_;
      case Kind::Digits:
        // Without leading zeros a number has just one text, so equal text means equal numbers.
        return *a.digits_ == *b.digits_;
    }
  }
  // The kinds differ from here on, so the operand beside a decimal is whole and holds an integer
  // or digits.
  const auto decimalEquals = [](double decimal, const Number& whole) {
    return whole.kind_ == Kind::Integer ? sameNumber(decimal, whole.integer_)
                                        : sameNumber(decimal, *whole.digits_);
  };
  if (a.kind_ == Kind::Decimal) return decimalEquals(a.decimal_, b);
  if (b.kind_ == Kind::Decimal) return decimalEquals(b.decimal_, a);
  // Digits are kept only for whole numbers that no 64-bit integer holds.
  return false;
}

// The elements of an initializer_list are const, so they are copied into a vector that the other
// constructor can move from.
Object::Object(std::initializer_list<Member> members)
    : Object(std::vector<Member>(members.begin(), members.end())) {}

Object::Object(std::vector<Member> members) {
  // Each distinct key gets one place, that of its first occurrence, and the value of its last.
  // Small objects are searched directly; large ones through an index, so that a reply with
  // many keys cannot make reading quadratic.
  constexpr std::size_t kIndexFrom = 16;
  // Parallel lists, one entry per distinct key: where its key and its value come from. For a:1,
  // b:2, a:3 they end as {0, 1} and {2, 1}, which gives a:3, b:2.
  std::vector<std::size_t> keyFrom;
  std::vector<std::size_t> valueFrom;
  keyFrom.reserve(members.size());
  valueFrom.reserve(members.size());
  // Its keys are views into members, so it must not be used once the strings are moved out below.
  std::unordered_map<std::string_view, std::size_t> index;
  const bool indexed = members.size() >= kIndexFrom;
  if (indexed) index.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string_view key = members[i].first;
    // One past the last place stands for a key not seen before.
    std::size_t place = keyFrom.size();
    if (indexed) {
      // try_emplace leaves an existing entry alone, so a repeated key gets its first place back.
      place = index.try_emplace(key, keyFrom.size()).first->second;
    } else {
      for (std::size_t p = 0; p < keyFrom.size(); ++p) {
        if (members[keyFrom[p]].first == key) {
          place = p;
          break;
        }
      }
    }
    if (place == keyFrom.size()) {
      keyFrom.push_back(i);
      valueFrom.push_back(i);
    } else {
      valueFrom[place] = i;
    }
  }
  members_.reserve(keyFrom.size());
  // Moving waits until all places are settled, since the search above still reads the keys. No key
  // or value is taken twice.
  for (std::size_t p = 0; p < keyFrom.size(); ++p) {
    members_.emplace_back(std::move(members[keyFrom[p]].first),
                          std::move(members[valueFrom[p]].second));
  }
}

// The result points into members_; a later set() that adds a key can reallocate them and leave it
// dangling.
const Value* Object::find(std::string_view key) const {
  const auto it = std::find_if(members_.begin(), members_.end(),
                               [key](const Member& member) { return member.first == key; });
  return it == members_.end() ? nullptr : &it->second;
}

void Object::set(std::string key, Value value) {
  const auto it = std::find_if(members_.begin(), members_.end(),
                               [&key](const Member& member) { return member.first == key; });
  // Searching before adding keeps the keys unique.
  if (it != members_.end()) {
    it->second = std::move(value);
  } else {
    members_.emplace_back(std::move(key), std::move(value));
  }
}

// With equal sizes and unique keys, finding each member of a in b is enough; b cannot hold a
// further key.
bool operator==(const Object& a, const Object& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.members_.begin(), a.members_.end(), [&b](const Object::Member& member) {
    const Value* other = b.find(member.first);
    return other != nullptr && *other == member.second;
  });
}

const Value* Value::find(std::string_view key) const {
  const Object* object = asObject();
  return object == nullptr ? nullptr : object->find(key);
}

// Booleans are stored as numbers, so true gives "1" and false "0".
std::optional<std::string> textForm(const Value& value) {
  if (const std::string* string = value.asString()) return *string;
  if (const Number* number = value.asNumber()) return number->text();
  return std::nullopt;
}

std::string toCompactJSON(const Value& value) {
  std::string out;
  appendJSON(out, value);
  return out;
}

// Only the outermost value gets the log form: null alone shows as "<null>" and a string without
// quotes or escapes, but inside an array they appear as null and "a".
std::string describe(const Value& value) {
  if (value.isNull()) return "<null>";
  if (const std::string* string = value.asString()) return *string;
  if (const Number* number = value.asNumber()) return number->text();
  return toCompactJSON(value);
}

std::string describe(const std::optional<Value>& value) {
  return value ? describe(*value) : std::string("(null)");
}

// Fits the result of find(): a missing key shows as "(null)", a key that holds null as "<null>".
std::string describe(const Value* value) {
  return value != nullptr ? describe(*value) : std::string("(null)");
}

}  // namespace pellora::json
