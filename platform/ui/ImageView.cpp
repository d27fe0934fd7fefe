#include "ImageView.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace pellora::platform {

ImageView::ImageView(QWidget* parent) : ImageView(Image(), parent) {}

ImageView::ImageView(Image image, QWidget* parent) : View(parent), image_(std::move(image)) {
  // A picture takes no touches: a click on it goes to whatever lies beneath.
  setUserInteractionEnabled(false);
  if (!image_.isNull()) resize(image_.qimage().size());
}

ImageView::~ImageView() = default;

void ImageView::setImage(const Image& image) {
  image_ = image;
  imageName_.clear();
  update();
}

void ImageView::setImageName(const QString& name) {
  setImage(name.isEmpty() ? Image() : Image::named(name.toStdString()));
  imageName_ = name;
}

void ImageView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  if (image_.isNull()) return;
  // Scaled once per picture and size for the whole process, not at every paint: rows repaint
  // and get new background views each time a list reloads.
  const QImage& image = image_.qimage();
  const QString key =
      QStringLiteral("pellora-scaled:%1:%2x%3").arg(image.cacheKey()).arg(width()).arg(height());
  QPixmap scaled;
  if (!QPixmapCache::find(key, &scaled)) {
    scaled =
        QPixmap::fromImage(image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QPixmapCache::insert(key, scaled);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, scaled);
}

}  // namespace pellora::platform
