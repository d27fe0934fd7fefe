/*
 * Hops from one well-formed sequence to the next, so a sequence cut short is reported at its first
 * byte.
 */
#include "UTF8.h"

#include "platform/core/UTF8Sequence.h"

namespace pellora::json {

std::size_t firstInvalidUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = platform::utf8SequenceLength(text.substr(i));
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

}  // namespace pellora::json
