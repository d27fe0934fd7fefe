#include "ImageView.h"

#include <QPainter>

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
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), image_.qimage());
}

}  // namespace pellora::platform
