/*
 * Sizes and positions a translucent bar from the view, content and offset given to each track
 * call, and paints it with fully rounded ends.
 */
#include "ScrollIndicator.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace pellora::platform {

namespace {

constexpr int kWidth = 3;
constexpr int kMargin = 2;
constexpr int kMinLength = 36;

int toPixels(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace

ScrollIndicator::ScrollIndicator(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void ScrollIndicator::track(QSize view, double contentHeight, double offset, bool shown) {
  const double height = view.height();
  if (!shown || height <= 0 || contentHeight <= height) {
    hide();
    return;
  }
  // A 600 px view of 2400 points of content gives 600 * 600 / 2400 = 150 px. The view's height
  // caps the minimum too, so a 20 px view gets a 20 px bar.
  const int length =
      std::min(view.height(), std::max(kMinLength, toPixels(height * height / contentHeight)));
  // Above zero here, since content that fits has already returned, so the division is sound.
  const double range = contentHeight - height;
  const double share = offset / range;
  const int top = toPixels(share * (height - length));
  setGeometry(view.width() - kWidth - kMargin, top, kWidth, length);
  raise();
  show();
}

void ScrollIndicator::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 110));
  const double radius = width() / 2.0;
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

}  // namespace pellora::platform
