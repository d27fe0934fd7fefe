#pragma once

namespace pellora::platform {

/// Points, sizes and rectangles in points, y growing downwards, as views measure them.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;
  [[nodiscard]] Point center() const {
    return {origin.x + size.width / 2, origin.y + size.height / 2};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace pellora::platform
