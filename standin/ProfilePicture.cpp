/*
 * Hashes the id into a number from 0 to 359, so an id keeps its colour across runs, and wraps the
 * painted PNG in a cacheable reply.
 */
#include "standin/ProfilePicture.h"

#include "standin/IconPainter.h"

namespace pellora::standin {

Reply ProfilePicture::reply(std::string_view id, std::string_view name) {
  int colour = 0;
  for (const char c : id) {
    // Id "12" gives 49, then (49 * 31 + 50) % 360 = 129; the remainder at each step keeps long ids
    // from overflowing.
    colour = (colour * 31 + static_cast<unsigned char>(c)) % 360;
  }
  Reply picture;
  picture.contentType = "image/png";
  picture.headers = {{"Cache-Control", "public, max-age=3600"}};
  picture.body = IconPainter::paintPng(colour, name).toStdString();
  return picture;
}

}  // namespace pellora::standin
