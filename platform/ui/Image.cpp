#include "Image.h"

#include <string>

#include <QByteArray>
#include <QString>

#include "BundlePaths.h"
#include "platform/core/Log.h"

namespace pellora::platform {

Image Image::named(std::string_view name) {
  const QString path = bundle_paths::imagePath(name);
  if (path.isEmpty()) {
    logLine("Could not load the image \"" + std::string(name) + "\" from the bundle");
    return {};
  }
  QImage image(path);
  if (image.isNull()) logLine("The bundle image \"" + std::string(name) + "\" is not a picture");
  return Image(std::move(image));
}

std::optional<Image> Image::withData(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  QImage image;
  if (!image.loadFromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
    return std::nullopt;
  }
  return Image(std::move(image));
}

Size Image::size() const {
  return {static_cast<double>(image_.width()), static_cast<double>(image_.height())};
}

}  // namespace pellora::platform
