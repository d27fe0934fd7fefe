/*
 * Takes the sequence's length and the second byte's allowed range from the lead byte, then checks
 * the bytes that follow.
 */
#include "UTF8Sequence.h"

namespace pellora::platform {

std::size_t utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byteAt = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would encode U+D800, the first surrogate, so the second byte ends at 9F.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Comes before the reads below, since byteAt checks no bounds.
  if (text.size() < length) return 0;
  if (byteAt(1) < low || byteAt(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byteAt(k) < 0x80 || byteAt(k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace pellora::platform
