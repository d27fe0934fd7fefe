#pragma once

#include <QBrush>
#include <QColor>

#include "Image.h"

namespace pellora::platform {

/// A fill: a plain colour, or a picture tiled from the view's origin.
class Color {
 public:
  Color() = default;  // clear
  [[nodiscard]] static Color whiteColor() { return Color(QBrush(Qt::white)); }
  [[nodiscard]] static Color clearColor() { return Color(); }
  [[nodiscard]] static Color colorWithPatternImage(const Image& image);

  [[nodiscard]] bool isClear() const { return brush_.style() == Qt::NoBrush; }
  /// The picture of a pattern colour, else a null image.
  [[nodiscard]] const Image& patternImage() const { return pattern_; }
  [[nodiscard]] const QBrush& brush() const { return brush_; }

  friend bool operator==(const Color& a, const Color& b) {
    return a.brush_ == b.brush_ && a.pattern_ == b.pattern_;
  }

 private:
  explicit Color(QBrush brush) : brush_(std::move(brush)) {}
  QBrush brush_;
  Image pattern_;
};

}  // namespace pellora::platform
