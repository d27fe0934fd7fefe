#pragma once
// The framing rules that the stand-in holds its HTTP requests to before Qt's server reads them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellora::standin {

/// How much of one request the stand-in reads.
struct RequestLimits {
  /// The request line and the header fields, with their line ends.
  std::size_t headBytes = 16 * 1024;
  /// The body, as its Content-Length declares it.
  std::uint64_t bodyBytes = 64 * 1024;
};

/// A request refused: the status of the reply and a line that says why.
struct FramingRefusal {
  int status = 400;
  std::string reason;
};

/// Follows the requests of one connection through its bytes, in order, and finds the first one
/// to refuse: a head longer than the limit (431), a body declared longer than the limit (413),
/// a Transfer-Encoding (411: bodies must declare their length), or a head that two parsers could
/// read two ways (400): a Content-Length that is not one decimal number or comes twice, both
/// Content-Length and Transfer-Encoding, a line end without its CR or a CR without its LF, a
/// folded header line, a header name with blanks. Qt's parser reads the same bytes after this
/// and lets all of these through; refusing them first leaves it only requests with one reading.
class RequestFraming {
 public:
  explicit RequestFraming(RequestLimits limits = {}) : limits_(limits) {}

  /// Takes the connection's next bytes; the refusal when they complete one. After a refusal
  /// the connection is to be answered with it and closed: every later call returns it again.
  std::optional<FramingRefusal> take(std::string_view bytes);

 private:
  enum class State { Head, Body, Refused };

  std::optional<FramingRefusal> refuse(int status, std::string reason);
  /// Checks a whole head (ending in an empty line) and sets bodyLeft_.
  std::optional<FramingRefusal> checkHead(std::string_view head);

  RequestLimits limits_;
  State state_ = State::Head;
  std::string head_;
  std::uint64_t bodyLeft_ = 0;
  FramingRefusal refusal_;
};

}  // namespace pellora::standin
