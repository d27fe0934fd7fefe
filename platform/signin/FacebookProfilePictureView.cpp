/*
 * Shows a user's picture, or a drawn silhouette while there is none. setProfileID() clears the old
 * picture and asks the loader; paintEvent() chooses what to draw from picture_ alone.
 */
#include "FacebookProfilePictureView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace pellora::platform {

FacebookProfilePictureView::FacebookProfilePictureView(QWidget* parent) : View(parent) {
  resize(100, 100);
  // A picture takes no touches.
  setUserInteractionEnabled(false);
}

FacebookProfilePictureView::~FacebookProfilePictureView() = default;

void FacebookProfilePictureView::setProfileID(std::optional<std::string> profileID) {
  profileID_ = std::move(profileID);
  picture_ = Image();
  // Each call takes a new number, even for the same ID or none: after A (1) and B (2), the answer
  // for A carries 1 and is dropped.
  const std::uint64_t asked = ++generation_;
  update();
  // The loader is consulted only here, so one set after the ID fetches nothing until the next
  // call.
  if (!profileID_ || profileID_->empty() || !loader_) return;
  loader_(*profileID_,
          [view = QPointer<FacebookProfilePictureView>(this), asked](std::optional<Image> picture) {
            // The view may be deleted before the answer comes; the QPointer is then null.
            if (view.isNull() || view->generation_ != asked || !picture) return;
            view->picture_ = std::move(*picture);
            view->update();
          });
}

void FacebookProfilePictureView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF bounds = rect();
  QPainterPath rounded;
  // The corners scale with the view: 100 by 100 gives radii of 12.
  rounded.addRoundedRect(bounds, bounds.width() * 0.12, bounds.height() * 0.12);
  painter.setClipPath(rounded);
  if (!picture_.isNull()) {
    painter.drawImage(bounds, picture_.qimage());
    return;
  }
  // The placeholder: a grey silhouette, head and shoulders, on a lighter rounded square.
  painter.fillRect(bounds, QColor(216, 222, 230));
  const double w = bounds.width();
  const double h = bounds.height();
  const QColor figure(160, 170, 184);
  painter.setPen(Qt::NoPen);
  painter.setBrush(figure);
  painter.drawEllipse(QPointF(w * 0.5, h * 0.38), w * 0.19, h * 0.19);
  QPainterPath shoulders;
  shoulders.moveTo(w * 0.14, h);
  shoulders.cubicTo(w * 0.14, h * 0.66, w * 0.32, h * 0.60, w * 0.5, h * 0.60);
  shoulders.cubicTo(w * 0.68, h * 0.60, w * 0.86, h * 0.66, w * 0.86, h);
  shoulders.closeSubpath();
  painter.drawPath(shoulders);
}

}  // namespace pellora::platform
