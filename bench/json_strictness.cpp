// Measures how strictly candidate JSON libraries hold the reader's rules (one object or array,
// at most 32 levels, RFC 8259 otherwise) and how fast they read a typical offer reply.
//
// Measured (Release, g++ 12, nlohmann-json 3.11.2, simdjson 3.0.1, RapidJSON 1.1.0; 86 inputs,
// 20 valid and 66 malformed). Depth is counted through each library's own means: the SAX
// handlers of nlohmann-json and RapidJSON stop at the 33rd level, simdjson's max_depth is set.
//
//   library            wrongly accepts                                  wrongly refuses
//   nlohmann-json SAX  bare string/number/true/null at the top (4),     an integer of 400 digits
//                      a byte-order mark, a NUL (and more) after the
//                      value (2)                                 = 7
//   simdjson DOM       bare string/number/true/null at the top   = 4   integers beyond 64 bits
//   RapidJSON SAX      bare string/number/true/null at the top (4),     an integer of 400 digits
//                      a lone low surrogate escape "\uDC00" (it
//                      writes invalid UTF-8), a NUL (and more) after
//                      the value (2)                             = 7
//   pellora::json      none                                             none
//
// A whole number is valid JSON of any length; the reader keeps its digits, also beyond the range
// of a double, where the libraries refuse it (JSONReader.cpp reads such a text a second time).
//
//   parse time per reply, median of 7 runs, ratio to copying the text:
//                      5 offers (856 bytes)    100 offers (16081 bytes)
//   copy floor            20 ns                   143 ns
//   nlohmann-json SAX   4605 ns  x234           80351 ns  x563
//   simdjson DOM         300 ns  x15             5887 ns  x41
//   RapidJSON SAX       2138 ns  x109           39364 ns  x276
//   pellora::json       7566 ns  x385          137357 ns  x962   (builds json::Value)
//
// Chosen: nlohmann-json. Its three gaps sit at the edges of the text (the first event, the
// first three bytes, a NUL after the value) and cost one check each; it reports the byte of
// every fault and gives events to build json::Value from directly. simdjson is fastest but
// refuses big integers (a fault inside its number grammar), reports no byte offsets and has no
// event interface, so a Value would be copied out of its document; RapidJSON's surrogate gap
// lies inside its string decoding. Every time above is far below one network round trip.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include "platform/json/JSONReader.h"

namespace {

constexpr int kDepth = pellora::json::kMaximumDepth;

struct Case {
  std::string name;
  std::string text;
  bool valid;
};

std::string nested(int levels, bool objects) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += objects ? "{\"k\":" : "[";
  text += "1";
  for (int i = 0; i < levels; ++i) text += objects ? "}" : "]";
  return text;
}

std::vector<Case> cases() {
  using namespace std::string_literals;
  return {
      // Texts the reader must read.
      {"empty object", "{}", true},
      {"empty array", "[]", true},
      {"RFC white space around", " \t\r\n{\"a\":1}\r\n\t ", true},
      {"nested mix", R"({"a":[1,2,{"b":null}],"c":"x","d":true})", true},
      {"escapes", R"(["\"\\\/\b\f\n\r\t\u0041"])", true},
      {"escaped NUL", R"(["\u0000"])", true},
      {"surrogate pair escape", R"(["\ud83d\ude00"])", true},
      {"raw UTF-8 2/3/4 bytes", "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]", true},
      {"max code point U+10FFFF", "[\"\xF4\x8F\xBF\xBF\"]", true},
      {"minus zero", "[-0]", true},
      {"fraction and exponents", "[0.5,1e2,1E+2,-1.5e-3]", true},
      {"int64 limits", "[9223372036854775807,-9223372036854775808]", true},
      {"integer beyond 64 bits", "[18446744073709551616]", true},
      {"near double max", "[1.7976931348623157e308]", true},
      {"tiny number rounds to zero", "[1e-400]", true},
      {"fraction of 400 digits", "[0." + std::string(400, '3') + "]", true},
      {"integer of 400 digits", "[1" + std::string(399, '0') + "]", true},
      {"duplicate keys", R"({"a":1,"a":2})", true},
      {"32 levels of arrays", nested(kDepth, false), true},
      {"32 levels of objects", nested(kDepth, true), true},
      // Texts the reader must refuse.
      {"empty text", "", false},
      {"white space only", " \n ", false},
      {"bare string", "\"text\"", false},
      {"bare number", "42", false},
      {"bare true", "true", false},
      {"bare null", "null", false},
      {"33 levels of arrays", nested(kDepth + 1, false), false},
      {"33 levels of objects", nested(kDepth + 1, true), false},
      {"100000 levels", nested(100000, false), false},
      {"leading zero", "[01]", false},
      {"negative leading zero", "[-01]", false},
      {"plus sign", "[+1]", false},
      {"no integer part", "[.5]", false},
      {"no fraction digits", "[1.]", false},
      {"dot before exponent", "[1.e2]", false},
      {"empty exponent", "[1e]", false},
      {"lone minus", "[-]", false},
      {"hexadecimal", "[0x10]", false},
      {"NaN", "[NaN]", false},
      {"Infinity", "[Infinity]", false},
      {"-Infinity", "[-Infinity]", false},
      {"number above double range", "[1e400]", false},
      {"number below -double max", "[-1e309]", false},
      {"huge exponent", "[1e99999999999999999999]", false},
      {"escape \\x", R"(["\x41"])", false},
      {"escape \\'", R"(["\'"])", false},
      {"short \\u escape", R"(["\u12"])", false},
      {"raw U+0001 in string", "[\"a\x01z\"]", false},
      {"raw tab in string", "[\"a\tz\"]", false},
      {"raw newline in string", "[\"a\nz\"]", false},
      {"raw NUL in string", "[\"a\0z\"]"s, false},
      {"overlong 2-byte", "[\"\xC0\xAF\"]", false},
      {"overlong 3-byte", "[\"\xE0\x80\xAF\"]", false},
      {"overlong 4-byte", "[\"\xF0\x80\x80\xAF\"]", false},
      {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]", false},
      {"above U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
      {"byte F5", "[\"\xF5\x80\x80\x80\"]", false},
      {"byte FF", "[\"\xFF\"]", false},
      {"lone continuation", "[\"\x80\"]", false},
      {"truncated 2-byte", "[\"\xC3\"]", false},
      {"truncated 3-byte", "[\"\xE2\x82\"]", false},
      {"invalid UTF-8 outside string", "[1]\xFF", false},
      {"lone high surrogate", R"(["\uD800"])", false},
      {"lone low surrogate", R"(["\uDC00"])", false},
      {"high then letter", R"(["\uD800\u0041"])", false},
      {"two high surrogates", R"(["\uD800\uD800"])", false},
      {"trailing comma array", "[1,]", false},
      {"trailing comma object", R"({"a":1,})", false},
      {"line comment", "[1]//c", false},
      {"block comment", "/*c*/[1]", false},
      {"single-quoted string", "['a']", false},
      {"single-quoted key", "{'a':1}", false},
      {"unquoted key", "{a:1}", false},
      {"byte-order mark", "\xEF\xBB\xBF[1]", false},
      {"NUL after value", "[1]\0"s, false},
      {"NUL then text after value", "{}\0{}"s, false},
      {"letter after value", "[1]x", false},
      {"second value", "[1][2]", false},
      {"number after value", "{} 2", false},
      {"form feed white space", "\f[1]", false},
      {"vertical tab white space", "\v[1]", false},
      {"no-break space", "\xC2\xA0[1]", false},
      {"missing comma", "[1 2]", false},
      {"unclosed array", "[1", false},
      {"unclosed string", "[\"abc", false},
      {"capital True", "[True]", false},
  };
}

// ---- candidates ---------------------------------------------------------------------------

// nlohmann-json through its SAX interface, counting depth and stopping at the 33rd level.
class DepthSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_ <= kDepth; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_ >= 0; }
  bool start_array(std::size_t) override { return ++depth_ <= kDepth; }
  bool end_array() override { return --depth_ >= 0; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int depth_ = 0;
};

bool nlohmannAccepts(std::string_view text) {
  DepthSax sax;
  return nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                   nlohmann::json::input_format_t::json, true, false);
}

// simdjson's DOM parser (it validates the whole document) with its depth limit at 32 levels:
// its max_depth counts the document root as one more level, hence 33.
simdjson::dom::parser& simdParser() {
  static simdjson::dom::parser parser = [] {
    simdjson::dom::parser p;
    if (p.allocate(1 << 20, kDepth + 1) != simdjson::SUCCESS) std::abort();
    return p;
  }();
  return parser;
}

bool simdjsonAccepts(std::string_view text) {
  simdjson::padded_string padded(text.data(), text.size());
  simdjson::dom::element element;
  return simdParser().parse(padded).get(element) == simdjson::SUCCESS;
}

// RapidJSON's SAX reader with encoding validation, iterative (no recursion), no lax flags.
struct RapidDepth : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidDepth> {
  int depth = 0;
  bool Default() { return true; }
  bool StartObject() { return ++depth <= kDepth; }
  bool EndObject(rapidjson::SizeType) { return --depth >= 0; }
  bool StartArray() { return ++depth <= kDepth; }
  bool EndArray(rapidjson::SizeType) { return --depth >= 0; }
};

constexpr unsigned kRapidFlags = rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseFullPrecisionFlag;

bool rapidjsonAccepts(std::string_view text) {
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(text.data(), text.size());
  RapidDepth handler;
  return !reader.Parse<kRapidFlags>(stream, handler).IsError();
}

bool pelloraAccepts(std::string_view text) { return pellora::json::parse(text).value.has_value(); }

struct Candidate {
  const char* name;
  std::function<bool(std::string_view)> accepts;
};

// ---- timing -------------------------------------------------------------------------------

std::string offerReply(int offers) {
  std::string text = R"({"status":"Success","response":"Offers","app_details":[)";
  for (int i = 0; i < offers; ++i) {
    if (i > 0) text += ",";
    const std::string id = std::to_string(1000 + i);
    text += R"({"app_id":")" + id + R"(","app_name":"Puzzle Quest )" + id +
            R"( \u00e9dition","app_image":"http://127.0.0.1:8080/icons/)" + id +
            R"(.png","app_credit_info":)" + std::to_string(25 + i) + R"(,"app_download_status":")" +
            std::to_string(i % 2) + R"("})";
  }
  text += "]}";
  return text;
}

template <typename F>
double nanosecondsPerCall(F&& f) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    std::size_t calls = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(60)) {
      for (int i = 0; i < 64; ++i) f();
      calls += 64;
      now = Clock::now();
    }
    runs.push_back(std::chrono::duration<double, std::nano>(now - start).count() /
                   static_cast<double>(calls));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

volatile bool sink;

}  // namespace

int main() {
  const std::vector<Candidate> candidates = {
      {"nlohmann-json SAX", nlohmannAccepts},
      {"simdjson DOM", simdjsonAccepts},
      {"RapidJSON SAX", rapidjsonAccepts},
      {"pellora::json", pelloraAccepts},
  };
  const std::vector<Case> table = cases();

  std::printf("%zu inputs (%zu valid, %zu malformed)\n\n", table.size(),
              static_cast<std::size_t>(
                  std::count_if(table.begin(), table.end(), [](const Case& c) { return c.valid; })),
              static_cast<std::size_t>(std::count_if(table.begin(), table.end(),
                                                     [](const Case& c) { return !c.valid; })));
  for (const Candidate& candidate : candidates) {
    std::vector<std::string> wrongAccepts;
    std::vector<std::string> wrongRefusals;
    for (const Case& c : table) {
      const bool accepted = candidate.accepts(c.text);
      if (accepted && !c.valid) wrongAccepts.push_back(c.name);
      if (!accepted && c.valid) wrongRefusals.push_back(c.name);
    }
    std::printf("%s: %zu wrongly accepted, %zu wrongly refused\n", candidate.name,
                wrongAccepts.size(), wrongRefusals.size());
    for (const std::string& name : wrongAccepts) std::printf("  accepts: %s\n", name.c_str());
    for (const std::string& name : wrongRefusals) std::printf("  refuses: %s\n", name.c_str());
  }

  std::printf("\nparse time per reply (median of 7), ratio to copying the text\n");
  for (const int offers : {5, 100}) {
    const std::string reply = offerReply(offers);
    const double floor = nanosecondsPerCall([&] {
      std::string copy(reply);
      sink = copy.back() == '}';
    });
    std::printf("%d offers (%zu bytes): copy floor %.0f ns\n", offers, reply.size(), floor);
    for (const Candidate& candidate : candidates) {
      const double ns = nanosecondsPerCall([&] { sink = candidate.accepts(reply); });
      std::printf("  %-18s %8.0f ns  x%.1f\n", candidate.name, ns, ns / floor);
    }
  }
  return 0;
}
