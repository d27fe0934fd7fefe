#pragma once

#include <optional>
#include <string_view>

#include <QImage>

#include "platform/core/Geometry.h"

namespace pellora::platform {

/// A decoded picture. Cheap to copy (shared), and safe to make and pass on any thread.
class Image {
 public:
  Image() = default;
  explicit Image(QImage image) : image_(std::move(image)) {}

  /// A picture of the application bundle by name, with or without ".png" ("bg1.png",
  /// "background_converted"); a null image when the bundle has none.
  [[nodiscard]] static Image named(std::string_view name);
  /// Pictures of more pixels than this are refused undecoded (their header tells).
  static constexpr long long kMaximumSourcePixelCount = 8192LL * 8192LL;
  /// The longest side of a picture withData makes unless told otherwise.
  static constexpr int kDefaultMaximumSide = 4096;

  /// Decodes bytes (PNG, JPEG, GIF, …); nothing when they are not a picture, or when their header
  /// gives more than kMaximumSourcePixelCount pixels. A picture with a side longer than
  /// maximumSide is decoded scaled down to fit a square of that side, its proportions kept, so
  /// that what is held fits what it is shown in.
  [[nodiscard]] static std::optional<Image> withData(std::string_view bytes,
                                                     int maximumSide = kDefaultMaximumSide);

  [[nodiscard]] bool isNull() const { return image_.isNull(); }
  [[nodiscard]] Size size() const;
  [[nodiscard]] const QImage& qimage() const { return image_; }

  friend bool operator==(const Image& a, const Image& b) { return a.image_ == b.image_; }

 private:
  QImage image_;
};

}  // namespace pellora::platform
