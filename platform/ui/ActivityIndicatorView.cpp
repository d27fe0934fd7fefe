#include "ActivityIndicatorView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

namespace pellora::platform {

namespace {

constexpr int kSpokes = 12;
// One turn a second, a spoke at a time.
constexpr int kStepMilliseconds = 1000 / kSpokes;

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(QWidget* parent)
    : ActivityIndicatorView(ActivityIndicatorViewStyle::White, parent) {}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style, QWidget* parent)
    : View(parent), style_(style) {
  const int side = sideForStyle(style_);
  resize(side, side);
  // The spinner shows but never takes a touch, like its counterpart on the phone.
  setUserInteractionEnabled(false);
  timer_.setInterval(kStepMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &ActivityIndicatorView::advance);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

int ActivityIndicatorView::sideForStyle(ActivityIndicatorViewStyle style) {
  return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
  const Point keep = center();
  style_ = style;
  const int side = sideForStyle(style_);
  resize(side, side);
  setCenter(keep);
  update();
}

void ActivityIndicatorView::setStyleNumber(int style) {
  switch (style) {
    case 0:
      setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::WhiteLarge);
      break;
    case 2:
      setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::Gray);
      break;
    default:
      setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::White);
      break;
  }
}

void ActivityIndicatorView::startAnimating() {
  if (timer_.isActive()) return;
  timer_.start();
  update();
}

void ActivityIndicatorView::stopAnimating() {
  timer_.stop();
  update();
}

void ActivityIndicatorView::advance() {
  step_ = (step_ + 1) % kSpokes;
  update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  if (!isAnimating()) return;
  // Each frame is drawn once per style, step and size for the whole process: several spinners
  // can turn at once over a list that is busy loading, and antialiased paths are costly.
  const QString key = QStringLiteral("pellora-spinner:%1:%2:%3x%4")
                          .arg(static_cast<int>(style_))
                          .arg(step_)
                          .arg(width())
                          .arg(height());
  QPixmap frame;
  if (!QPixmapCache::find(key, &frame)) {
    frame = drawFrame(style_, step_, size());
    QPixmapCache::insert(key, frame);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, frame);
}

QPixmap ActivityIndicatorView::drawFrame(ActivityIndicatorViewStyle style, int step, QSize size) {
  QPixmap frame(size);
  frame.fill(Qt::transparent);
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(size.width(), size.height());
  const QColor base =
      style == ActivityIndicatorViewStyle::Gray ? QColor(128, 128, 128) : QColor(Qt::white);
  painter.translate(size.width() / 2.0, size.height() / 2.0);
  const double outer = side / 2.0;
  const double inner = outer * 0.45;
  const double thickness = std::max(1.5, side / 11.0);
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the current step is the brightest; the ones behind it fade out.
    const int age = (step - i + kSpokes) % kSpokes;
    QColor colour = base;
    colour.setAlphaF(static_cast<float>(1.0 - 0.75 * age / (kSpokes - 1)));
    painter.save();
    painter.rotate(360.0 * i / kSpokes);
    QPainterPath spoke;
    spoke.addRoundedRect(QRectF(-thickness / 2, -outer, thickness, outer - inner), thickness / 2,
                         thickness / 2);
    painter.fillPath(spoke, colour);
    painter.restore();
  }
  return frame;
}

}  // namespace pellora::platform
