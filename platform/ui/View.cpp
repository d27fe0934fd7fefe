#include "View.h"

#include <algorithm>
#include <cmath>

#include <QChildEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "InputEvents.h"

namespace pellora::platform {

namespace {

int toPixels(double points) { return static_cast<int>(std::lround(points)); }

// Shares delta among the flexible parts of one axis in proportion to their present lengths, as
// autoresizing does; equally when all of them are zero.
struct AxisParts {
  double lead;
  double length;
  double trail;
};

AxisParts resizeAxis(AxisParts parts, double delta, bool flexLead, bool flexLength,
                     bool flexTrail) {
  const double weightLead = flexLead ? std::max(parts.lead, 0.0) : 0.0;
  const double weightLength = flexLength ? std::max(parts.length, 0.0) : 0.0;
  const double weightTrail = flexTrail ? std::max(parts.trail, 0.0) : 0.0;
  const double total = weightLead + weightLength + weightTrail;
  const int flexCount = int{flexLead} + int{flexLength} + int{flexTrail};
  if (flexCount == 0) return parts;
  auto share = [&](bool flex, double weight) {
    if (!flex) return 0.0;
    return total > 0 ? delta * weight / total : delta / flexCount;
  };
  parts.lead += share(flexLead, weightLead);
  parts.length = std::max(0.0, parts.length + share(flexLength, weightLength));
  return parts;
}

}  // namespace

View::View(QWidget* parent) : QWidget(parent) {}

View::~View() = default;

View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (View* subview : subviews()) {
    if (View* found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::addSubview(View* view) {
  if (view == nullptr || view == this) return;
  if (view->parentWidget() != this) view->setParent(this);
  view->raise();
  view->show();
  didAddSubview(view);
}

void View::removeFromSuperview() {
  if (parentWidget() == nullptr) return;
  hide();
  setParent(nullptr);
  destroyLaterUnlessHeld();
}

void View::destroyLaterUnlessHeld() {
  // Later rather than now, so a caller up the stack may still touch the view; one that has been
  // given a superview or an owner in the meantime is kept.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (parentWidget() == nullptr && !heldByOwner_) delete this;
      },
      Qt::QueuedConnection);
}

View* View::superview() const { return qobject_cast<View*>(parentWidget()); }

std::vector<View*> View::subviews() const {
  std::vector<View*> views;
  // children() lists the children bottom to top: raise() moves a child to its end.
  for (QObject* child : children()) {
    if (auto* view = qobject_cast<View*>(child)) views.push_back(view);
  }
  return views;
}

Rect View::frame() const {
  const QRect g = geometry();
  return {{static_cast<double>(g.x()), static_cast<double>(g.y())},
          {static_cast<double>(g.width()), static_cast<double>(g.height())}};
}

void View::setFrame(const Rect& frame) {
  // Subviews follow at once, not when Qt gets round to the resize event (for a hidden view only
  // when it is shown): code that runs next, such as a screen's viewDidLoad, sees the final
  // layout.
  if (!layoutSize_.isValid()) layoutSize_ = size();
  setGeometry(toPixels(frame.origin.x), toPixels(frame.origin.y), toPixels(frame.size.width),
              toPixels(frame.size.height));
  autoresizeSubviews();
}

Rect View::bounds() const {
  return {{0, 0}, {static_cast<double>(width()), static_cast<double>(height())}};
}

Point View::center() const { return frame().center(); }

void View::setCenter(const Point& center) {
  move(toPixels(center.x - width() / 2.0), toPixels(center.y - height() / 2.0));
}

void View::setBackgroundColor(const Color& color) {
  backgroundColor_ = color;
  update();
}

void View::setUserInteractionEnabled(bool enabled) {
  userInteractionEnabled_ = enabled;
  // A widget transparent for the mouse is skipped with all its children when Qt looks for the
  // widget under the pointer, so the touch goes to what lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

bool View::receivesPointerInput() const {
  for (const QWidget* widget = this; widget != nullptr; widget = widget->parentWidget()) {
    if (const auto* view = qobject_cast<const View*>(widget)) {
      if (!view->userInteractionEnabled_) return false;
    }
    if (widget->isWindow()) break;
  }
  return true;
}

bool View::event(QEvent* event) {
  // Qt passes over a non-interactive view and its subviews when it looks for the widget under
  // the pointer, except at the top of a window: there the views check themselves.
  if (isPointerInput(event->type()) && !receivesPointerInput()) {
    event->ignore();
    return true;
  }
  // Subviews are laid out for the size this view has when the first of them arrives; later
  // resizes move them from there, also resizes made while the view was still hidden (for which
  // Qt reports no previous size).
  if (event->type() == QEvent::ChildAdded && !layoutSize_.isValid()) layoutSize_ = size();
  return QWidget::event(event);
}

void View::paintEvent(QPaintEvent* event) {
  if (backgroundColor_.isClear()) return;
  QPainter painter(this);
  // A texture brush tiles from the painter's origin, the view's top-left corner.
  painter.fillRect(event->rect(), backgroundColor_.brush());
}

void View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  autoresizeSubviews();
}

void View::autoresizeSubviews() {
  const QSize now = size();
  if (!layoutSize_.isValid()) {
    layoutSize_ = now;
    return;
  }
  const double dw = now.width() - layoutSize_.width();
  const double dh = now.height() - layoutSize_.height();
  const double oldWidth = layoutSize_.width();
  const double oldHeight = layoutSize_.height();
  layoutSize_ = now;
  if (dw == 0 && dh == 0) return;
  for (View* subview : subviews()) {
    const unsigned mask = subview->autoresizingMask();
    if (mask == AutoresizingNone) continue;
    const Rect f = subview->frame();
    const AxisParts x = resizeAxis({f.origin.x, f.size.width, oldWidth - f.origin.x - f.size.width},
                                   dw, (mask & AutoresizingFlexibleLeftMargin) != 0,
                                   (mask & AutoresizingFlexibleWidth) != 0,
                                   (mask & AutoresizingFlexibleRightMargin) != 0);
    const AxisParts y = resizeAxis(
        {f.origin.y, f.size.height, oldHeight - f.origin.y - f.size.height}, dh,
        (mask & AutoresizingFlexibleTopMargin) != 0, (mask & AutoresizingFlexibleHeight) != 0,
        (mask & AutoresizingFlexibleBottomMargin) != 0);
    subview->setFrame({{x.lead, y.lead}, {x.length, y.length}});
  }
}

}  // namespace pellora::platform
