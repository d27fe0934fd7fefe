/*
 * Makes a tiled fill from an image; a null image gives clear.
 */
#include "Color.h"

namespace pellora::platform {

Color Color::colorWithPatternImage(const Image& image) {
  if (image.isNull()) return Color();
  Color color{QBrush(image.qimage())};
  color.pattern_ = image;
  return color;
}

}  // namespace pellora::platform
