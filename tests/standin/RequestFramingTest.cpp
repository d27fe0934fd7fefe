/*
 * Feeds raw request bytes to RequestFraming and checks which status it refuses them with, if any.
 * firstRefusal() sends a row either whole or one byte at a time, and the table expects the same
 * answer both ways, so the result cannot depend on how the network cuts the stream.
 */
#include "standin/RequestFraming.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pellora::standin {
namespace {

// Small limits keep the rows short. The head limit includes the blank line: "GET / HTTP/1.1\r\nX:
// " is 19 bytes, 41 more make 60, and the final "\r\n\r\n" brings it to exactly 64.
constexpr RequestLimits kLimits{.headBytes = 64, .bodyBytes = 10};

/// The status of the first refusal, or 0 when the bytes pass.
int firstRefusal(const std::string& bytes, bool byteByByte) {
  RequestFraming framing(kLimits);
  std::optional<FramingRefusal> refusal;
  if (byteByByte) {
    // Stops at the first refusal, since later bytes could only repeat it.
    for (std::size_t i = 0; i < bytes.size() && !refusal; ++i) {
      refusal = framing.take(std::string_view(bytes).substr(i, 1));
    }
  } else {
    refusal = framing.take(bytes);
  }
  if (refusal) {
    EXPECT_FALSE(refusal->reason.empty());
    // Even a well-formed request must now get the same status, because after a refusal the place
    // where the next request starts is no longer known.
    EXPECT_EQ(framing.take("GET / HTTP/1.1\r\n\r\n")->status, refusal->status)
        << "a refusal is final";
  }
  return refusal ? refusal->status : 0;
}

// Rows with a further request after a body pass only if the body's end was found exactly. An
// unfinished body is no refusal, while one declared too long is refused before any of it arrives.
// A length of 2000000000 is a number over the limit, hence 413; twenty digits are not taken as a
// number, hence 400. Transfer-Encoding alone gives 411, but together with Content-Length it gives
// 400. In the row with extra bytes, '{' becomes the start of the next request line.
TEST(RequestFramingTest, RefusesWhatIsTooLongOrCouldBeReadTwoWays) {
  const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const struct {
    const char* name;
    std::string bytes;
    int status;
  } rows[] = {
      {"a plain request", get, 0},
      {"requests one after another, with bodies",
       "POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789" + get +
           "POST /b HTTP/1.1\r\ncontent-length:  3 \r\n\r\nabc",
       0},
      {"a body that looks like a head",
       "POST /a HTTP/1.1\r\nContent-Length: 4\r\n\r\n\n\n\n\n" + get, 0},
      {"empty lines before a request", "\r\n\r\n" + get, 0},
      {"a head just at the limit", "GET / HTTP/1.1\r\nX: " + std::string(41, 'x') + "\r\n\r\n", 0},
      {"a head just over the limit", "GET / HTTP/1.1\r\nX: " + std::string(42, 'x') + "\r\n\r\n",
       431},
      {"a head that never ends", "GET / HTTP/1.1\r\n" + std::string(100, 'x'), 431},
      {"a body at the limit", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n", 0},
      {"a body over the limit", "POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", 413},
      {"a huge declared body", "POST / HTTP/1.1\r\nContent-Length: 2000000000\r\n\r\n", 413},
      {"more bytes after a body than it declared",
       "POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\na{" + get, 400},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\na", 400},
      {"a list of lengths", "POST / HTTP/1.1\r\nContent-Length: 1, 1\r\n\r\na", 400},
      {"a signed length", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\na", 400},
      {"a length of no digits", "POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", 400},
      {"a length too long to be a number",
       "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
      {"a chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411},
      {"length and chunks",
       "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: x\r\n\r\n0\r\n\r\n", 400},
      {"a line end without CR", "GET / HTTP/1.1\nHost: x\n\n", 400},
      {"a CR without LF", "GET / HTTP/1.1\r\nHost: x\ry\r\n\r\n", 400},
      {"a folded header line", "GET / HTTP/1.1\r\nHost: x\r\n y\r\n\r\n", 400},
      {"a blank before the colon", "POST / HTTP/1.1\r\nContent-Length : 900\r\n\r\n", 400},
      {"a header line without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
      {"a request line of two words", "GET /\r\n\r\n", 400},
      {"a request line with another version", "GET / HTTP/2.0\r\n\r\n", 400},
      {"a target with a blank", "GET /a b HTTP/1.1\r\n\r\n", 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(firstRefusal(row.bytes, false), row.status) << "in one piece";
    EXPECT_EQ(firstRefusal(row.bytes, true), row.status) << "byte by byte";
  }
}

}  // namespace
}  // namespace pellora::standin
