/*
 * Walks a connection's bytes as a state machine, however they are split into chunks. In Head it
 * gathers bytes up to the empty line and checks the whole head, which sets how many body bytes
 * follow. In Body it only counts those down and then returns to Head for the next request. The
 * first broken rule leads to Refused, which no call leaves. Body bytes are not kept, so the buffer
 * holds at most one byte more than the head limit.
 */
#include "standin/RequestFraming.h"

#include <algorithm>
#include <charconv>

#include "standin/AsciiCase.h"

namespace pellora::standin {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

/// RFC 9110 token characters, which method and field names are made of.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  // The empty text is ruled out first because all_of accepts it; a header line that starts with
  // ":" fails here.
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

/// "METHOD SP target SP HTTP/1.x", the target without blanks.
bool isRequestLine(std::string_view line) {
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // "GET /a b HTTP/1.1" fails here on its third blank. "GET  HTTP/1.1", with two blanks in a row,
  // fails below on its empty target.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view version = line.substr(second + 1);
  return isToken(line.substr(0, first)) && second > first + 1 &&
         (version == "HTTP/1.1" || version == "HTTP/1.0");
}

}  // namespace

std::optional<FramingRefusal> RequestFraming::take(std::string_view bytes) {
  // One chunk can end a body and hold several further requests, so the loop runs until the chunk
  // is used up.
  while (!bytes.empty()) {
    switch (state_) {
      case State::Refused:
        return refusal_;
      case State::Body: {
        // The minimum is taken in 64 bits and is at most the chunk's size, so the cast loses
        // nothing.
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(bodyLeft_, bytes.size()));
        bytes.remove_prefix(count);
        bodyLeft_ -= count;
        if (bodyLeft_ == 0) {
          state_ = State::Head;
        }
        break;
      }
      case State::Head: {
        // Empty lines before a request line are skipped, as the parser after this does.
        while (head_.empty() && !bytes.empty() &&
               (bytes.front() == '\r' || bytes.front() == '\n')) {
          bytes.remove_prefix(1);
        }
        if (bytes.empty()) {
          break;
        }
        // The end mark can be split between calls with up to three of its bytes already stored, so
        // the search steps back three: with 100 bytes stored it starts at 97.
        const std::size_t searchFrom = head_.size() < 3 ? 0 : head_.size() - 3;
        // Room for one byte beyond the limit is what lets an overlong head show itself: with a
        // limit of 16384 and 16380 bytes stored, 5 more are taken.
        const std::size_t room = limits_.headBytes + 1 - std::min(head_.size(), limits_.headBytes);
        const std::size_t taken = std::min(bytes.size(), room);
        head_.append(bytes.substr(0, taken));
        const std::size_t end = head_.find(kHeadEnd, searchFrom);
        // Bytes past the end mark may be a body, where a bare LF is allowed, so the line end check
        // stops at the mark.
        const std::size_t checkedUpTo = end == std::string::npos ? head_.size() : end;
        // A parser that ends lines at a bare LF would see another head than this one.
        for (std::size_t i = searchFrom; i < checkedUpTo; ++i) {
          if (head_[i] == '\n' && (i == 0 || head_[i - 1] != '\r')) {
            return refuse(400, "a line of the head ends without CR");
          }
        }
        // A mark that ends beyond the limit means that head_ is over it too, so the inner test
        // refuses. Only an unfinished head within the limit goes on to wait for more bytes.
        if (end == std::string::npos || end + kHeadEnd.size() > limits_.headBytes) {
          if (head_.size() > limits_.headBytes) {
            return refuse(
                431, "the head is longer than " + std::to_string(limits_.headBytes) + " bytes");
          }
          bytes.remove_prefix(taken);
          break;
        }
        // Bytes after the head belong to the body or the next request.
        const std::size_t headSize = end + kHeadEnd.size();
        // Gives back what was taken beyond the head: with 10 bytes stored, 50 taken and a head of
        // 40, only 30 leave the chunk and 20 stay for the next state.
        bytes.remove_prefix(taken - (head_.size() - headSize));
        head_.resize(headSize);
        if (auto refusal = checkHead(head_)) {
          return refusal;
        }
        // Must be empty again before the next request, since blank lines are skipped only while
        // nothing is stored.
        head_.clear();
        state_ = bodyLeft_ > 0 ? State::Body : State::Head;
        break;
      }
    }
  }
  // Refused is seen here only when an empty chunk comes after a refusal; the loop returns the
  // other cases itself.
  return state_ == State::Refused ? std::optional(refusal_) : std::nullopt;
}

std::optional<FramingRefusal> RequestFraming::refuse(int status, std::string reason) {
  state_ = State::Refused;
  refusal_ = {status, std::move(reason)};
  return refusal_;
}

std::optional<FramingRefusal> RequestFraming::checkHead(std::string_view head) {
  // Every CR of the head is followed by LF (the bare LF was refused as it came).
  for (std::size_t i = head.find('\r'); i != std::string_view::npos; i = head.find('\r', i + 1)) {
    if (i + 1 >= head.size() || head[i + 1] != '\n') {
      return refuse(400, "a CR in the head is not followed by LF");
    }
  }
  // Cut off only after the CR check, which needs the final LF. The last line now has no CRLF, so a
  // head without fields gives lineEnd npos.
  head.remove_suffix(kHeadEnd.size());
  const std::size_t lineEnd = head.find("\r\n");
  if (!isRequestLine(head.substr(0, lineEnd))) {
    return refuse(400, "the request line is not METHOD TARGET HTTP/1.x");
  }
  std::optional<std::uint64_t> contentLength;
  bool transferEncoding = false;
  std::string_view fields =
      lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
  while (!fields.empty()) {
    const std::size_t end = fields.find("\r\n");
    const std::string_view line = fields.substr(0, end);
    fields = end == std::string_view::npos ? std::string_view{} : fields.substr(end + 2);
    if (line.empty() || line.front() == ' ' || line.front() == '\t') {
      return refuse(400, "a folded header line");
    }
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || !isToken(name)) {
      return refuse(400, "a header line that is not NAME: VALUE");
    }
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    if (equalsIgnoringAsciiCase(name, "Content-Length")) {
      std::uint64_t length = 0;
      const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // Eighteen digits always fit 64 bits, so length alone rules out overflow. from_chars stops
      // at the first character that is no digit: "12, 12" reads 12 but ends short of the value's
      // end and is refused.
      if (contentLength || value.empty() || value.size() > 18 || error != std::errc{} ||
          last != value.data() + value.size()) {
        return refuse(400, "Content-Length is not one decimal number");
      }
      contentLength = length;
    } else if (equalsIgnoringAsciiCase(name, "Transfer-Encoding")) {
      transferEncoding = true;
    }
  }
  // Tested after all fields, so their order does not matter, and before the lone
  // Transfer-Encoding, so the pair gets 400 rather than 411.
  if (transferEncoding && contentLength) {
    return refuse(400, "both Content-Length and Transfer-Encoding");
  }
  if (transferEncoding) {
    return refuse(411, "a body must declare its Content-Length");
  }
  // Without a Content-Length there is no body, and the next head starts right after this one.
  bodyLeft_ = contentLength.value_or(0);
  if (bodyLeft_ > limits_.bodyBytes) {
    return refuse(413, "a declared body of " + std::to_string(bodyLeft_) + " bytes is more than " +
                           std::to_string(limits_.bodyBytes));
  }
  return std::nullopt;
}

}  // namespace pellora::standin
