/*
 * Draws a push button and turns mouse input into clicks. Press, move and release events drive the
 * highlighted flag, which paintEvent combines with the selected flag to choose a background and
 * title shade. A left release inside the bounds goes through the virtual sendActions, which emits
 * clicked(). Setters store their value and schedule a repaint.
 */
#include "Button.h"

#include <QMouseEvent>
#include <QPainter>

namespace pellora::platform {

Button::Button(QWidget* parent) : View(parent) {}

Button::~Button() = default;

std::string Button::title() const { return title_.toStdString(); }

void Button::setTitle(std::string_view title) {
  setQtTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

void Button::setQtTitle(const QString& title) {
  title_ = title;
  update();
}

QColor Button::titleColor() const {
  // The palette is read at each call, so a palette change shows for as long as no colour has been
  // set.
  return titleColor_.value_or(palette().color(QPalette::ButtonText));
}

void Button::setTitleColor(const QColor& color) {
  titleColor_ = color;
  update();
}

// Maps a state to its index in backgrounds_. Selected has the value 4, which would lie outside the
// three-element array if used directly.
std::size_t Button::slot(ControlState state) {
  switch (state) {
    case ControlState::Normal:
      return 0;
    case ControlState::Highlighted:
      return 1;
    case ControlState::Selected:
      return 2;
  }
  return 0;
}

void Button::setBackgroundImageForState(const Image& image, ControlState state) {
  backgrounds_.at(slot(state)) = image;
  update();
}

Image Button::backgroundImageForState(ControlState state) const {
  return backgrounds_.at(slot(state));
}

void Button::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void Button::setHighlighted(bool highlighted) {
  // Moves during a drag call this repeatedly; an unchanged state causes no repaint.
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

void Button::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  const Image* background = &backgrounds_.at(slot(ControlState::Normal));
  // Highlighted wins over selected, but only with an image of its own: a pressed, selected button
  // that lacks a highlighted image keeps its selected one.
  if (highlighted_ && !backgrounds_.at(slot(ControlState::Highlighted)).isNull()) {
    background = &backgrounds_.at(slot(ControlState::Highlighted));
  } else if (selected_ && !backgrounds_.at(slot(ControlState::Selected)).isNull()) {
    background = &backgrounds_.at(slot(ControlState::Selected));
  }
  QPainter painter(this);
  if (!background->isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), background->qimage());
  }
  // With no picture to show, a translucent dark layer marks the press.
  if (highlighted_ && background->isNull()) painter.fillRect(rect(), QColor(0, 0, 0, 40));
  if (!title_.isEmpty()) {
    painter.setPen(highlighted_ ? titleColor().darker(140) : titleColor());
    painter.drawText(rect(), static_cast<int>(Qt::AlignCenter | Qt::TextSingleLine), title_);
  }
}

void Button::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    View::mousePressEvent(event);
    return;
  }
  setHighlighted(true);
  event->accept();
}

void Button::mouseMoveEvent(QMouseEvent* event) {
  // Dragging out drops the highlight and dragging back restores it.
  if (event->buttons() & Qt::LeftButton)
    setHighlighted(rect().contains(event->position().toPoint()));
  event->accept();
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    View::mouseReleaseEvent(event);
    return;
  }
  // Only the release position decides, whatever path the drag took.
  const bool inside = rect().contains(event->position().toPoint());
  // Cleared before the actions run, so they find the button no longer highlighted.
  setHighlighted(false);
  event->accept();
  if (inside) sendActions();
}

void Button::sendActions() { Q_EMIT clicked(); }

}  // namespace pellora::platform
