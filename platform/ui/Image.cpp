#include "Image.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include <QByteArray>
#include <QString>

#include "BundlePaths.h"
#include "platform/core/Log.h"

namespace pellora::platform {

namespace {

QImage loadBundleImage(std::string_view name) {
  const QString path = bundle_paths::imagePath(name);
  if (path.isEmpty()) {
    logLine("Could not load the image \"" + std::string(name) + "\" from the bundle");
    return {};
  }
  QImage image(path);
  if (image.isNull()) logLine("The bundle image \"" + std::string(name) + "\" is not a picture");
  return image;
}

}  // namespace

Image Image::named(std::string_view name) {
  // The bundle never changes while the process runs, so each picture is decoded once and then
  // shared (QImage copies share their pixels); screens ask for the same few pictures at every
  // cell they fill.
  static std::mutex mutex;
  static std::unordered_map<std::string, QImage> decoded;
  const std::scoped_lock lock(mutex);
  std::string key(name);
  if (const auto found = decoded.find(key); found != decoded.end()) return Image(found->second);
  QImage image = loadBundleImage(name);
  decoded.emplace(std::move(key), image);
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
