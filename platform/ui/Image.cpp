#include "Image.h"

#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>
#include <QString>

#include "BundlePaths.h"
#include "platform/core/Log.h"

namespace pellora::platform {

namespace {

// The format the raster painter draws and tiles without converting the pixels first: premultiplied
// alpha, or plain 32-bit for opaque pictures. Decoded pictures are converted once, here, rather
// than at every fill of a patterned background or draw of an icon.
QImage inPaintFormat(QImage image) {
  if (image.isNull()) return image;
  const QImage::Format format =
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  return image.format() == format ? image : image.convertToFormat(format);
}

QImage loadBundleImage(std::string_view name) {
  const QString path = bundle_paths::imagePath(name);
  if (path.isEmpty()) {
    logLine("Could not load the image \"" + std::string(name) + "\" from the bundle");
    return {};
  }
  QImage image(path);
  if (image.isNull()) logLine("The bundle image \"" + std::string(name) + "\" is not a picture");
  return inPaintFormat(std::move(image));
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

namespace {

QImage decodePicture(std::string_view bytes, int maximumSide) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize fits(maximumSide, maximumSide);
  // The header's size, where the format gives one, decides before any pixel is decoded; Qt's
  // own allocation limit bounds the formats whose header gives none.
  if (const QSize size = reader.size(); size.isValid()) {
    if (static_cast<long long>(size.width()) * size.height() > Image::kMaximumSourcePixelCount) {
      return {};
    }
    if (size.width() > maximumSide || size.height() > maximumSide) {
      reader.setScaledSize(size.scaled(fits, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
  }
  QImage image = reader.read();
  if (image.width() > maximumSide || image.height() > maximumSide) {
    image = image.scaled(fits, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return inPaintFormat(std::move(image));
}

/// The pictures of the last few distinct byte strings decoded, and those being decoded now. A
/// list asks for the same icon many times at once (every filling of a row without its icon
/// fetches it, and the fetches of one URL share one load), so the same bytes arrive on many
/// threads together: one of them decodes, the others wait for its picture.
class RecentDecodes {
 public:
  QImage decode(std::string_view bytes, int maximumSide) {
    std::unique_lock lock(mutex_);
    const std::size_t hash = std::hash<std::string_view>{}(bytes);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      if (entry->hash != hash || entry->maximumSide != maximumSide || entry->bytes != bytes) {
        continue;
      }
      std::shared_future<QImage> picture = entry->picture;
      entries_.splice(entries_.begin(), entries_, entry);
      lock.unlock();
      return picture.get();
    }
    std::promise<QImage> promise;
    entries_.push_front({hash, maximumSide, std::string(bytes), promise.get_future().share()});
    if (entries_.size() > kCapacity) entries_.pop_back();
    lock.unlock();
    QImage picture = decodePicture(bytes, maximumSide);
    promise.set_value(picture);
    return picture;
  }

 private:
  static constexpr std::size_t kCapacity = 32;
  struct Entry {
    std::size_t hash;
    int maximumSide;
    std::string bytes;
    std::shared_future<QImage> picture;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace

std::optional<Image> Image::withData(std::string_view bytes, int maximumSide) {
  if (bytes.empty() || maximumSide < 1) return std::nullopt;
  static RecentDecodes recent;
  QImage image = recent.decode(bytes, maximumSide);
  if (image.isNull()) return std::nullopt;
  return Image(std::move(image));
}

Size Image::size() const {
  return {static_cast<double>(image_.width()), static_cast<double>(image_.height())};
}

}  // namespace pellora::platform
