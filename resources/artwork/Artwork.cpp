#include "Artwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pellora::artwork {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// 4x4 ordered dither in [-0.5, 0.5): removes banding from the gentle shading. Its period (4)
// divides every tile side, so it never breaks a seam.
constexpr std::array<std::array<int, 4>, 4> kBayer{{
    {{0, 8, 2, 10}},
    {{12, 4, 14, 6}},
    {{3, 11, 1, 9}},
    {{15, 7, 13, 5}},
}};

double dither(int x, int y) {
  return (kBayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 0.5) / 16.0 -
         0.5;
}

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

QRgb toPixel(Rgb c, double offset) {
  auto channel = [offset](double v) {
    return std::clamp(static_cast<int>(std::lround(v + offset)), 0, 255);
  };
  return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

// Wraps a coordinate into [0, period).
double phase(int value, int period) {
  const int m = ((value % period) + period) % period;
  return static_cast<double>(m) / static_cast<double>(period);
}

}  // namespace

QImage drawBackground(int width, int height) {
  // Every term is periodic in a divisor of the sides: the shading has one period per tile and
  // the quilt a 16-pixel diagonal period, so copies of the tile meet without a seam.
  constexpr int kQuilt = 16;
  const Rgb light{232.0, 238.0, 245.0};
  const Rgb deep{205.0, 216.0, 230.0};

  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double vertical = 0.5 - 0.5 * std::cos(kTau * phase(y, height));
    for (int x = 0; x < width; ++x) {
      const double horizontal = 0.5 - 0.5 * std::cos(kTau * phase(x, width));
      const double u = phase(x + y, kQuilt);
      const double v = phase(x - y, kQuilt);
      // Soft pillows between the diagonals, a crisp seam line on each diagonal.
      double t = 0.72 * vertical + 0.18 * horizontal;
      t += 0.05 * (std::cos(kTau * u) + std::cos(kTau * v));
      Rgb colour = mix(light, deep, std::clamp(t, 0.0, 1.0));
      if (u == 0.0 || v == 0.0) {
        colour = mix(colour, Rgb{180.0, 194.0, 212.0}, 0.22);
      } else if (u == 1.0 / kQuilt || v == 1.0 / kQuilt) {
        colour = mix(colour, Rgb{255.0, 255.0, 255.0}, 0.18);
      }
      line[x] = toPixel(colour, dither(x, y));
    }
  }
  return image;
}

QImage drawRowBackground(int width, int height, bool odd) {
  const Rgb top = odd ? Rgb{236.0, 242.0, 248.0} : Rgb{255.0, 255.0, 255.0};
  const Rgb bottom = odd ? Rgb{225.0, 233.0, 242.0} : Rgb{242.0, 246.0, 250.0};
  const Rgb highlight{255.0, 255.0, 255.0};
  const Rgb edge{184.0, 198.0, 215.0};
  const Rgb edgeSoft{214.0, 223.0, 233.0};

  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double t = static_cast<double>(y) / std::max(1, height - 1);
    Rgb colour = mix(top, bottom, t);
    if (y == 0) {
      colour = mix(colour, highlight, 0.85);
    } else if (y == height - 1 || y == height - 2) {
      colour = edge;
    } else if (y == height - 3) {
      colour = edgeSoft;
    }
    for (int x = 0; x < width; ++x) {
      line[x] = toPixel(colour, dither(x, y));
    }
  }
  return image;
}

namespace {

QPainterPath starPath(QPointF centre, double outer, double inner) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const double radius = (i % 2 == 0) ? outer : inner;
    const double angle = -std::numbers::pi / 2.0 + static_cast<double>(i) * std::numbers::pi / 5.0;
    const QPointF point(centre.x() + radius * std::cos(angle),
                        centre.y() + radius * std::sin(angle));
    if (i == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  path.closeSubpath();
  return path;
}

}  // namespace

QImage drawBlueCoin(int size) {
  // Drawn four times larger and scaled down smoothly: the rims and star points stay crisp.
  constexpr int kOversample = 4;
  const int big = size * kOversample;
  const double s = big;
  QImage canvas(big, big, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);

  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);

  const QPointF centre(s * 0.5, s * 0.47);
  const double radius = s * 0.43;

  // Soft contact shadow under the coin.
  for (int i = 0; i < 12; ++i) {
    const double grow = s * 0.004 * i;
    p.setBrush(QColor(10, 30, 80, 10));
    p.drawEllipse(QPointF(centre.x(), centre.y() + s * 0.035), radius + grow - s * 0.02,
                  radius + grow - s * 0.02);
  }

  // Outer rim, bevelled: light from the top left.
  QLinearGradient rim(QPointF(s * 0.2, s * 0.05), QPointF(s * 0.8, s * 0.92));
  rim.setColorAt(0.0, QColor(164, 214, 255));
  rim.setColorAt(0.45, QColor(48, 124, 232));
  rim.setColorAt(1.0, QColor(14, 52, 140));
  p.setBrush(rim);
  p.drawEllipse(centre, radius, radius);

  // Face, inset and shaded the other way so it reads as recessed.
  const double faceRadius = radius * 0.80;
  QRadialGradient face(QPointF(centre.x() - radius * 0.25, centre.y() - radius * 0.3),
                       radius * 1.2);
  face.setColorAt(0.0, QColor(92, 170, 255));
  face.setColorAt(0.55, QColor(36, 108, 224));
  face.setColorAt(1.0, QColor(20, 70, 176));
  p.setBrush(face);
  p.drawEllipse(centre, faceRadius, faceRadius);

  // Fine engraved ring just inside the face.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(190, 226, 255, 150), s * 0.012));
  p.drawEllipse(centre, faceRadius * 0.90, faceRadius * 0.90);
  p.setPen(Qt::NoPen);

  // Embossed star: a dark copy below, the light star on top.
  const double outer = faceRadius * 0.62;
  const double inner = outer * 0.45;
  p.setBrush(QColor(8, 40, 120, 150));
  p.drawPath(starPath(QPointF(centre.x(), centre.y() + s * 0.014), outer, inner));
  QLinearGradient starFill(QPointF(centre.x(), centre.y() - outer),
                           QPointF(centre.x(), centre.y() + outer));
  starFill.setColorAt(0.0, QColor(255, 255, 255));
  starFill.setColorAt(1.0, QColor(196, 228, 255));
  p.setBrush(starFill);
  p.drawPath(starPath(centre, outer, inner));

  // Gloss across the upper half, kept inside the coin.
  QPainterPath coin;
  coin.addEllipse(centre, radius, radius);
  p.setClipPath(coin);
  QLinearGradient gloss(QPointF(0, centre.y() - radius), QPointF(0, centre.y()));
  gloss.setColorAt(0.0, QColor(255, 255, 255, 110));
  gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.setBrush(gloss);
  p.drawEllipse(QPointF(centre.x(), centre.y() - radius * 0.55), radius * 0.95, radius * 0.62);
  p.end();

  return canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

QImage drawSignInButton(int width, int height) {
  const double w = width;
  const double h = height;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);

  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const double inset = h * 0.03;
  const QRectF body(inset, inset, w - 2 * inset, h - 2 * inset - h * 0.04);
  const double corner = h * 0.14;

  // Drop shadow one step below the face.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(16, 30, 70, 70));
  p.drawRoundedRect(body.translated(0, h * 0.04), corner, corner);

  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  fill.setColorAt(0.0, QColor(98, 132, 214));
  fill.setColorAt(0.5, QColor(66, 100, 188));
  fill.setColorAt(1.0, QColor(50, 80, 162));
  p.setBrush(fill);
  p.setPen(QPen(QColor(38, 62, 132), h * 0.02));
  p.drawRoundedRect(body, corner, corner);

  // Highlight along the top inner edge.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 80), h * 0.02));
  const QRectF shine = body.adjusted(h * 0.03, h * 0.03, -h * 0.03, -h * 0.03);
  p.drawRoundedRect(shine, corner * 0.8, corner * 0.8);

  // Person glyph in its own compartment on the left.
  const double glyphWidth = h * 0.92;
  const QPointF glyphCentre(body.left() + glyphWidth * 0.5, body.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  const double head = h * 0.12;
  p.drawEllipse(QPointF(glyphCentre.x(), glyphCentre.y() - h * 0.1), head, head);
  QPainterPath shoulders;
  const double shoulderWidth = h * 0.27;
  const double shoulderTop = glyphCentre.y() + h * 0.06;
  const double shoulderBottom = glyphCentre.y() + h * 0.25;
  shoulders.moveTo(glyphCentre.x() - shoulderWidth, shoulderBottom);
  shoulders.cubicTo(glyphCentre.x() - shoulderWidth, shoulderTop, glyphCentre.x() + shoulderWidth,
                    shoulderTop, glyphCentre.x() + shoulderWidth, shoulderBottom);
  shoulders.closeSubpath();
  p.drawPath(shoulders);

  // Divider: a dark groove with a light lip.
  const double dividerX = body.left() + glyphWidth;
  p.setPen(QPen(QColor(34, 56, 122, 200), h * 0.02));
  p.drawLine(QPointF(dividerX, body.top() + h * 0.16), QPointF(dividerX, body.bottom() - h * 0.16));
  p.setPen(QPen(QColor(255, 255, 255, 70), h * 0.02));
  p.drawLine(QPointF(dividerX + h * 0.02, body.top() + h * 0.16),
             QPointF(dividerX + h * 0.02, body.bottom() - h * 0.16));

  // Caption, as large as fits the space right of the divider.
  const QString caption = QStringLiteral("Sign in with Facebook");
  const QRectF textBox(dividerX + h * 0.1, body.top(), body.right() - dividerX - h * 0.2,
                       body.height());
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  double pixelSize = h * 0.30;
  for (;;) {
    font.setPixelSize(static_cast<int>(pixelSize));
    if (QFontMetricsF(font).horizontalAdvance(caption) <= textBox.width() || pixelSize <= 8.0) {
      break;
    }
    pixelSize -= 1.0;
  }
  p.setFont(font);
  p.setPen(QColor(20, 36, 90, 160));
  p.drawText(textBox.translated(0, h * 0.02), Qt::AlignCenter, caption);
  p.setPen(QColor(255, 255, 255));
  p.drawText(textBox, Qt::AlignCenter, caption);
  p.end();

  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace pellora::artwork
