#include "JSONReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "UTF8.h"
#include "platform/core/Log.h"

// The grammar, string escapes, UTF-8 and the range of numbers with a fraction or an exponent are
// nlohmann-json's (measured against the alternatives in bench/json_strictness.cpp). This layer
// adds what that library lets through or does not express: a byte-order mark (which it skips), a
// NUL byte (which it takes for the end of the text), a top-level value that is no object or
// array, and the depth limit. It keeps whole numbers exactly, also those that the library reads
// as doubles (beyond 64 bits) or refuses (beyond the range of a double). It also names each
// fault in the reader's own words.

namespace pellora::json {

namespace {

using Library = nlohmann::json;

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipWhiteSpace(std::string_view text, std::size_t from) {
  while (from < text.size() && isWhiteSpace(text[from])) ++from;
  return from;
}

// Walks the brackets of text, outside strings, from its first byte on, and gives the offset of
// the first bracket at which the depth reaches stopAt, or of the bracket that closes the
// top-level value when stopAt is 0; text.size() when there is none. Called only on a prefix
// that the library has read as well-formed, so the walk need not check the grammar.
std::size_t walkBrackets(std::string_view text, int stopAt) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth == stopAt) return i;
    } else if (c == ']' || c == '}') {
      if (--depth == 0 && stopAt == 0) return i;
    }
  }
  return text.size();
}

std::string describeByte(char c) {
  if (c >= 0x21 && c <= 0x7E) return std::string("character '") + c + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0x0F];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNumberByte(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Where the run of bytes that ends before end and that all pass test begins.
template <typename Test>
std::size_t runStart(std::string_view text, std::size_t end, Test test) {
  while (end > 0 && test(text[end - 1])) --end;
  return end;
}

// Refusals are rare: the functions that only they run are marked cold, which keeps them out of
// the inliner's budget for this file, so that the library's lexer stays inlined into its loops
// (measured: a tenth fewer instructions per offer page read).

// Names a fault that the library reported after reading `read` bytes, from its message and the
// text there, at the byte where the faulty token or escape begins. `token` is the library's
// text of the token it stopped in, exact for strings and numbers only.
[[gnu::cold]] ReadError classify(std::string_view text, std::size_t read, std::string_view token,
                                 const std::string& what) {
  const auto says = [&what](const char* phrase) { return what.find(phrase) != std::string::npos; };
  // The byte at which the library stopped: the last of an unexpected token, or the first that
  // cannot continue the token being scanned.
  const std::size_t offset = std::min(read == 0 ? 0 : read - 1, text.size());
  const auto escapeStart = [&] {
    const std::size_t backslash = text.rfind('\\', offset);
    return backslash == std::string_view::npos ? offset : backslash;
  };

  const std::size_t badUTF8 = firstInvalidUTF8(text);
  if (badUTF8 <= offset) return {badUTF8, "invalid UTF-8"};
  if (says("; expected end of input")) {
    return {skipWhiteSpace(text, walkBrackets(text, 0) + 1), "text after the top-level value"};
  }
  if (says("control character")) return {offset, "unescaped control character in a string"};
  if (offset < text.size() && text[offset] == '\0') return {offset, "NUL byte"};
  if (says("forbidden character after backslash")) {
    return {escapeStart(), "unknown escape in a string"};
  }
  if (says("must be followed by 4 hex digits")) return {escapeStart(), "malformed \\u escape"};
  if (says("surrogate")) return {escapeStart(), "unpaired surrogate escape"};
  if (says("missing closing quote")) return {text.size(), "unterminated string"};
  if (says("number overflow")) {
    return {runStart(text, offset + 1, isNumberByte), "number outside the range of a double"};
  }
  if (says("invalid number")) return {runStart(text, offset, isNumberByte), "malformed number"};
  if (offset >= text.size()) return {text.size(), "unexpected end of the text"};
  if (says("invalid literal")) {
    // Stopped inside a word, as in "nul]", or on a byte that starts no token.
    const std::size_t word = runStart(text, offset, isLetter);
    if (word < offset) return {word, "malformed literal"};
    if (text[offset] == '/') return {offset, "comment"};
    if (text[offset] == '\'') return {offset, "single-quoted string"};
    return {offset, "unexpected " + describeByte(text[offset])};
  }

  // A whole token came where the grammar allows none of its kind.
  const char last = text[offset];
  std::size_t start = offset;
  if ((last == '"' || isDigit(last)) && token.size() <= read) {
    start = read - token.size();
  } else if (isLetter(last)) {
    start = runStart(text, offset, isLetter);
  }
  if (isDigit(text[start]) && start > 0 && text[start - 1] == '0') {
    return {runStart(text, start, isNumberByte), "number with a leading zero"};
  }
  if ((last == ']' || last == '}') && offset > 0) {
    const std::size_t before = text.find_last_not_of(" \t\n\r", offset - 1);
    if (before != std::string_view::npos && text[before] == ',') return {before, "trailing comma"};
  }
  return {start, "unexpected " + describeByte(text[start])};
}

// A whole number that the text writes at the ordinal-th number token (counted from 0), kept as
// written.
struct WholeNumberAt {
  std::size_t ordinal = 0;
  Number number;
};

// Builds the Value straight from the library's events, one frame per open object or array.
class Builder {
 public:
  using number_integer_t = Library::number_integer_t;
  using number_unsigned_t = Library::number_unsigned_t;
  using number_float_t = Library::number_float_t;
  using string_t = Library::string_t;
  using binary_t = Library::binary_t;

  /// text: the text as given, for naming faults. wholeNumbers: numbers, in text order, that take
  /// the place of the library's value at their ordinals (those it read from padding).
  explicit Builder(std::string_view text, std::vector<WholeNumberAt> wholeNumbers = {})
      : text_(text), wholeNumbers_(std::move(wholeNumbers)) {
    frames_.reserve(kMaximumDepth);
  }

  bool null() { return add(Value()); }
  bool boolean(bool value) { return add(Value(value)); }
  bool number_integer(number_integer_t value) { return addNumber(Number(value)); }
  bool number_unsigned(number_unsigned_t value) {
    constexpr auto kLargestInteger =
        static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
    if (value <= kLargestInteger) return addNumber(Number(static_cast<std::int64_t>(value)));
    return addNumber(*Number::wholeNumber(std::to_string(value)));
  }
  // The library gives a whole number beyond 64 bits as a double, with its text.
  bool number_float(number_float_t value, const string_t& text) {
    if (std::optional<Number> whole = Number::wholeNumber(text)) return addNumber(*whole);
    return addNumber(Number(value));
  }
  // The library allows its string buffers to be moved from.
  bool string(string_t& value) { return add(Value(std::move(value))); }
  bool binary(binary_t&) { return false; }  // not produced by JSON text
  bool key(string_t& value) {
    frames_.back().key = std::move(value);
    return true;
  }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return close(Value(Object(std::move(frame.members))));
  }
  bool end_array() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return close(Value(std::move(frame.items)));
  }
  [[gnu::cold]] bool parse_error(std::size_t position, const std::string& token,
                                 const nlohmann::detail::exception& error) {
    error_ = classify(text_, position, token, error.what());
    if (error.id == kNumberOverflow && Number::wholeNumber(token)) {
      wholeNumberBeyondDoubles_ = WholeNumberStart{position - token.size(), numbersRead_};
    }
    return false;
  }

  std::optional<Value>& root() { return root_; }
  std::optional<ReadError>& error() { return error_; }

  /// Where the library refused a whole number because no double holds it, if it did.
  struct WholeNumberStart {
    std::size_t offset = 0;
    std::size_t ordinal = 0;
  };
  [[nodiscard]] const std::optional<WholeNumberStart>& wholeNumberBeyondDoubles() const {
    return wholeNumberBeyondDoubles_;
  }

 private:
  struct Frame {
    bool isObject = false;
    Array items;
    std::vector<Object::Member> members;
    std::string key;
  };

  bool open(bool isObject) {
    if (frames_.size() == static_cast<std::size_t>(kMaximumDepth)) {
      error_ = ReadError{walkBrackets(text_, kMaximumDepth + 1),
                         "nesting deeper than " + std::to_string(kMaximumDepth) + " levels"};
      return false;
    }
    frames_.emplace_back().isObject = isObject;
    return true;
  }

  bool addNumber(Number number) {
    if (nextWholeNumber_ < wholeNumbers_.size() &&
        wholeNumbers_[nextWholeNumber_].ordinal == numbersRead_) {
      number = std::move(wholeNumbers_[nextWholeNumber_++].number);
    }
    ++numbersRead_;
    return add(Value(std::move(number)));
  }

  bool add(Value value) {
    if (frames_.empty()) {
      error_ = ReadError{skipWhiteSpace(text_, 0), "top-level value is not an object or array"};
      return false;
    }
    Frame& frame = frames_.back();
    if (frame.isObject) {
      frame.members.emplace_back(std::move(frame.key), std::move(value));
    } else {
      frame.items.push_back(std::move(value));
    }
    return true;
  }

  bool close(Value value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    return add(std::move(value));
  }

  // The library's code for a number that its double cannot hold.
  static constexpr int kNumberOverflow = 406;

  std::string_view text_;
  std::vector<Frame> frames_;
  std::optional<Value> root_;
  std::optional<ReadError> error_;
  std::vector<WholeNumberAt> wholeNumbers_;
  std::size_t nextWholeNumber_ = 0;
  std::size_t numbersRead_ = 0;
  std::optional<WholeNumberStart> wholeNumberBeyondDoubles_;
};

// The library refuses a whole number that no double holds (more than 308 digits). Such a text is
// read again with each whole number of more than 20 characters from `from` on (all beyond 64
// bits) replaced by a 0 padded with spaces to the same length, so that the grammar, and every
// offset a fault is named at, stay as they were; the numbers go to the builder by ordinal.
// `from` is the start of a number token outside strings, whose ordinal is `ordinal`.
[[gnu::cold]] std::vector<WholeNumberAt> padLongWholeNumbers(std::string& text, std::size_t from,
                                                             std::size_t ordinal) {
  constexpr std::size_t kLongestIn64Bits = 20;  // "-9223372036854775808", "18446744073709551615"
  std::vector<WholeNumberAt> numbers;
  bool inString = false;
  for (std::size_t i = from; i < text.size();) {
    const char c = text[i];
    if (inString) {
      inString = c != '"';
      i += c == '\\' ? 2 : 1;
    } else if (c == '"') {
      inString = true;
      ++i;
    } else if (c == '-' || isDigit(c)) {
      std::size_t end = i;
      while (end < text.size() && isNumberByte(text[end])) ++end;
      const std::string_view token(text.data() + i, end - i);
      if (token.size() > kLongestIn64Bits) {
        if (std::optional<Number> whole = Number::wholeNumber(token)) {
          numbers.push_back({ordinal, std::move(*whole)});
          text.replace(i, token.size(), "0" + std::string(token.size() - 1, ' '));
        }
      }
      ++ordinal;
      i = end;
    } else {
      ++i;
    }
  }
  return numbers;
}

ReadResult refuse(ReadError error) { return ReadResult{std::nullopt, std::move(error)}; }

}  // namespace

ReadResult parse(std::string_view text) {
  if (text.empty()) return refuse({0, "empty text"});
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return refuse({0, "byte-order mark"});
  const std::size_t start = skipWhiteSpace(text, 0);
  if (start == text.size()) return refuse({start, "only white space"});

  try {
    Builder builder(text);
    std::string_view bytes = text;
    std::string padded;
    bool read = false;
    // One call of the library's parser, so that the compiler inlines it as it would otherwise.
    for (bool again = true; again;) {
      read = Library::sax_parse(bytes.data(), bytes.data() + bytes.size(), &builder,
                                Library::input_format_t::json, true, false) &&
             builder.root();
      const auto longNumber = builder.wholeNumberBeyondDoubles();
      again = !read && longNumber && padded.empty();
      if (again) {
        padded = text;
        builder =
            Builder(text, padLongWholeNumbers(padded, longNumber->offset, longNumber->ordinal));
        bytes = padded;
      }
    }
    if (!read) return refuse(builder.error().value_or(ReadError{0, "malformed JSON"}));
    const char* const first = text.data();
    // The library stops at a NUL byte as at the end of the text. A NUL inside a string is
    // refused by it, so the first NUL of an accepted text follows the value.
    if (const void* nul = std::memchr(first, '\0', text.size())) {
      const auto offset = static_cast<std::size_t>(static_cast<const char*>(nul) - first);
      return refuse({offset, "NUL byte after the top-level value"});
    }
    return ReadResult{std::move(builder.root()), std::nullopt};
  } catch (const std::exception& exception) {
    return refuse({0, std::string("could not be read: ") + exception.what()});
  }
}

std::optional<Value> read(std::string_view text) {
  ReadResult result = parse(text);
  if (result.error) {
    platform::logLine("JSON reader: " + result.error->message + " at byte " +
                      std::to_string(result.error->offset));
  }
  return std::move(result.value);
}

}  // namespace pellora::json
