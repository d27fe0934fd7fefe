#pragma once
// Draws the offers' icons.

#include <string_view>

#include <QByteArray>
#include <QImage>

namespace pellora::standin {

/// An offer icon: a rounded square in a colour of the offer's own with the first letter of its
/// name. Text needs a QGuiApplication (the offscreen platform will do).
class IconPainter {
 public:
  static constexpr int kSize = 120;

  [[nodiscard]] static QImage paint(int number, std::string_view name);
  /// The icon as PNG bytes.
  [[nodiscard]] static QByteArray paintPng(int number, std::string_view name);
};

}  // namespace pellora::standin
