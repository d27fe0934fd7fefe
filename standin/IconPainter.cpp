/*
 * Paints an icon in layers, each over the last: gradient square, sheen, letter shadow, letter. The
 * picture depends only on the number, the name and the installed fonts, and sizes derive from
 * kSize so that they scale together.
 */
#include "standin/IconPainter.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace pellora::standin {

QImage IconPainter::paint(int number, std::string_view name) {
  const double size = kSize;
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // Hues a golden angle apart, so neighbouring offers never look alike.
  const int hue = (number * 137) % 360;
  // Offer 3 gets hue 3 * 137 % 360 = 51. The number must not be negative, since % keeps the sign
  // and fromHsv takes no such hue.
  QLinearGradient fill(0, 0, 0, size);
  fill.setColorAt(0.0, QColor::fromHsv(hue, 150, 245));
  fill.setColorAt(1.0, QColor::fromHsv(hue, 220, 185));
  const QRectF square(1, 1, size - 2, size - 2);
  const double corner = size * 0.22;
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(square, corner, corner);

  // A soft sheen over the top half.
  QPainterPath clip;
  clip.addRoundedRect(square, corner, corner);
  // The ellipse is 180 pixels wide on a 120 pixel image, so without the clip it would tint the
  // transparent corners.
  p.setClipPath(clip);
  QLinearGradient sheen(0, 0, 0, size * 0.5);
  sheen.setColorAt(0.0, QColor(255, 255, 255, 90));
  sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.setBrush(sheen);
  p.drawEllipse(QPointF(size * 0.5, size * 0.05), size * 0.75, size * 0.45);
  p.setClipping(false);

  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  const QString initial = text.isEmpty() ? QStringLiteral("?") : text.left(1).toUpper();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(static_cast<int>(size * 0.56));
  p.setFont(font);
  // The shadow sits 120 * 0.025 = 3 pixels lower and is drawn first, so the white letter covers
  // it.
  p.setPen(QColor(0, 0, 0, 60));
  p.drawText(square.translated(0, size * 0.025), Qt::AlignCenter, initial);
  p.setPen(Qt::white);
  p.drawText(square, Qt::AlignCenter, initial);
  // The painter must let go of the image before it is returned.
  p.end();
  return image;
}

QByteArray IconPainter::paintPng(int number, std::string_view name) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  paint(number, name).save(&buffer, "PNG");
  return bytes;
}

}  // namespace pellora::standin
