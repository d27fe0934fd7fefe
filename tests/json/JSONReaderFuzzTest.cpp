// Random and mutated texts with a fixed seed: the reader must never crash or throw, must give
// exactly one of a value or an error, and what it accepts must survive a round trip.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/JSONReader.h"

namespace pellora::json {
namespace {

// Builds the accepted texts that the mutations start from. One puts 31 arrays around an object,
// which is exactly the 32 levels the reader allows, so a single inserted bracket can push it over
// the limit.
std::vector<std::string> seeds() {
  std::string offers = R"({"status":"Success","app_details":[)";
  for (int i = 0; i < 5; ++i) {
    if (i > 0) offers += ",";
    offers += R"({"app_id":")" + std::to_string(i) +
              R"(","app_name":"N\u00e9 \ud83d\ude00","app_image":"http://127.0.0.1/i.png",)"
              R"("app_credit_info":25,"app_download_status":"0","x":[1.5e3,-0,true,null]})";
  }
  offers += "]}";
  return {
      offers,
      R"({"user_details":{"user_id":"12","user_device_id":"ab"},"a":"\"\\\/\b\f\n\r\t"})",
      std::string(31, '[') + "{\"k\":1}" + std::string(31, ']'),
      "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]",
      "[9223372036854775807,-9223372036854775808,18446744073709551616,1e308,0.1]",
      // Whole numbers beyond the range of a double take a second pass of their own.
      "[9" + std::string(330, '1') + R"(,{"k":"-)" + std::string(330, '2') + R"("},-)" +
          std::string(330, '3') + "]",
  };
}

// Bytes that move a reader's state: structure, escapes, number signs and UTF-8 boundaries.
constexpr unsigned char kInteresting[] = {
    '{',  '}',  '[',  ']',  ',',  ':',  '"',  '\\', 'u',  'e',  'E',  '.',  '-',  '+',
    '0',  '1',  '9',  't',  'n',  'f',  ' ',  '\t', '\n', 0x00, 0x01, 0x1F, 0x7F, 0x80,
    0xBF, 0xC0, 0xC3, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 'D',  '8',  'C'};

class Fuzzer {
 public:
  explicit Fuzzer(std::uint32_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) {
    // Both bounds of the distribution are inclusive, so below(4) gives 0 to 3. Zero needs its own
    // answer because n - 1 would wrap round to the largest size.
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  char byte() {
    // One draw in four may be any byte; the others come from the table, since evenly spread bytes
    // would seldom form anything like JSON.
    if (below(4) == 0) return static_cast<char>(below(256));
    return static_cast<char>(kInteresting[below(sizeof kInteresting)]);
  }

  std::string randomText() {
    // Lengths run from 0 to 47, so the empty text is tried too.
    std::string text(below(48), '\0');
    for (char& c : text) c = byte();
    return text;
  }

  // Applies one to four edits, each to the result of the one before. The text is taken by value,
  // so the caller's seed stays whole.
  std::string mutate(std::string text) {
    const std::size_t edits = 1 + below(4);
    for (std::size_t e = 0; e < edits; ++e) {
      // May equal the length: an insertion then appends and an erasure removes nothing, but an
      // overwrite has no byte to change and is skipped.
      const std::size_t at = below(text.size() + 1);
      switch (below(5)) {
        case 0:
          if (at < text.size()) text[at] = byte();
          break;
        case 1:
          text.insert(at, 1, byte());
          break;
        case 2:
          text.erase(at, below(8));
          break;
        case 3:
          // Copies up to 15 bytes of the text into itself. substr returns a string of its own, so
          // the insertion does not disturb its source, and on an empty text the start is 0, which
          // substr permits.
          text.insert(at, text.substr(below(text.size()), below(16)));
          break;
        default:
          // Cuts the text off, possibly down to nothing.
          text.resize(at);
      }
    }
    return text;
  }

 private:
  // All draws share this one generator, so adding or moving a draw changes every text that
  // follows.
  std::mt19937 random_;
};

void expectSound(const std::string& text) {
  const ReadResult result = parse(text);
  // Fails when both are present or both are missing. An ASSERT leaves just this function, so the
  // caller's loops go on with the next text.
  ASSERT_NE(result.value.has_value(), result.error.has_value()) << text;
  if (result.error) {
    // Equality is allowed: a text that ends too soon is faulted at its length.
    EXPECT_LE(result.error->offset, text.size()) << text;
    EXPECT_FALSE(result.error->message.empty()) << text;
    return;
  }
  EXPECT_TRUE(result.value->isObject() || result.value->isArray()) << text;
  const std::string written = toCompactJSON(*result.value);
  const ReadResult again = parse(written);
  ASSERT_TRUE(again.value) << text << " wrote " << written;
  EXPECT_EQ(*again.value, *result.value) << text << " wrote " << written;
}

TEST(JSONReaderFuzzTest, RandomAndMutatedTextsAreReadOrRefusedSoundly) {
  Fuzzer fuzzer(20261218);
  const std::vector<std::string> valid = seeds();
  for (const std::string& seed : valid) {
    // Checked first, because mutations of a refused seed would mostly exercise the same early
    // refusal.
    ASSERT_TRUE(parse(seed).value) << seed;
  }
  for (int i = 0; i < 4000; ++i) expectSound(fuzzer.randomText());
  for (int i = 0; i < 30000; ++i) expectSound(fuzzer.mutate(valid[fuzzer.below(valid.size())]));
}

}  // namespace
}  // namespace pellora::json
