#include "AlertView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLine>
#include <QTextOption>

#include "InputEvents.h"

namespace pellora::platform {

namespace {

constexpr int kPanelWidth = 270;
constexpr int kWindowMargin = 16;
constexpr int kSidePadding = 16;
constexpr int kTopPadding = 20;
constexpr int kBottomPadding = 20;
constexpr int kTextGap = 6;
constexpr int kButtonHeight = 44;
constexpr int kCornerRadius = 12;
constexpr int kTitlePixels = 17;
constexpr int kMessagePixels = 14;

const QColor kDimColor(0, 0, 0, 102);
const QColor kPanelColor(246, 246, 246);
const QColor kSeparatorColor(0, 0, 0, 46);

QFont alertFont(const QFont& base, int pixels, bool bold) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The text as it is, laid out literally: QTextLayout knows no markup. A line break in the text
// starts a new line.
void setPlainText(QTextLayout& layout, const std::string& text, const QFont& font) {
  QString plain = QString::fromStdString(text);
  plain.replace(u'\n', QChar::LineSeparator);
  layout.setText(plain);
  layout.setFont(font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
}

// Lays the text out in lines of width; its height (0 for no text).
int layOutLines(QTextLayout& layout, int width) {
  if (layout.text().isEmpty()) return 0;
  double height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(height));
}

}  // namespace

AlertView::AlertView(Alert alert, QWidget* window) : QWidget(window), alert_(std::move(alert)) {
  setObjectName(QStringLiteral("alert"));
  setPlainText(title_, alert_.title, alertFont(font(), kTitlePixels, true));
  setPlainText(message_, alert_.message, alertFont(font(), kMessagePixels, false));

  // An alert always has a way out, also when it was given no button title.
  const std::string buttonTitle =
      alert_.cancelButtonTitle.empty() ? "Ok" : alert_.cancelButtonTitle;
  button_ = new QPushButton(QString::fromStdString(buttonTitle), this);
  button_->setObjectName(QStringLiteral("alertButton"));
  // The keyboard stays where it was beneath; the alert answers Return through its presenter.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setFont(alertFont(font(), kTitlePixels, true));
  button_->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; color: #0a64d6; }"
                     "QPushButton:pressed { background: rgba(0, 0, 0, 20); }"));
  connect(button_, &QPushButton::clicked, this, &AlertView::closeAlert);
  if (window != nullptr) setGeometry(window->rect());
  layOut();
}

AlertView::~AlertView() = default;

void AlertView::pressButton() { button_->click(); }

void AlertView::closeAlert() {
  if (closed_) return;
  closed_ = true;
  hide();
  deleteLater();
}

bool AlertView::event(QEvent* event) {
  // What the button does not take stops here instead of reaching the window beneath.
  if (isPointerInput(event->type())) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void AlertView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void AlertView::layOut() {
  const int panelWidth = std::max(1, std::min(kPanelWidth, width() - 2 * kWindowMargin));
  const int textWidth = std::max(1, panelWidth - 2 * kSidePadding);
  const int titleHeight = layOutLines(title_, textWidth);
  const int messageHeight = layOutLines(message_, textWidth);
  const int gap = titleHeight > 0 && messageHeight > 0 ? kTextGap : 0;
  const int textHeight = titleHeight + gap + messageHeight;
  // A window too short for the whole text cuts the text, never the button.
  const int roomForText =
      std::max(0, height() - 2 * kWindowMargin - kButtonHeight - 1 - kTopPadding - kBottomPadding);
  const int shownText = std::min(textHeight, roomForText);
  const int panelHeight = kTopPadding + shownText + kBottomPadding + 1 + kButtonHeight;

  panel_ = QRect((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
  textArea_ = QRect(panel_.left() + kSidePadding, panel_.top() + kTopPadding, textWidth, shownText);
  messageTop_ = textArea_.top() + titleHeight + gap;
  button_->setGeometry(panel_.left(), panel_.bottom() + 1 - kButtonHeight, panelWidth,
                       kButtonHeight);
  update();
}

void AlertView::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  painter.fillRect(rect(), kDimColor);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath panel;
  panel.addRoundedRect(QRectF(panel_), kCornerRadius, kCornerRadius);
  painter.fillPath(panel, kPanelColor);
  painter.fillRect(QRect(panel_.left(), panel_.bottom() - kButtonHeight, panel_.width(), 1),
                   kSeparatorColor);

  // Cut off below when the window is too short for the text; the lines always fit the width.
  painter.setClipRect(QRect(0, textArea_.top(), width(), textArea_.height()));
  painter.setPen(Qt::black);
  title_.draw(&painter, textArea_.topLeft());
  message_.draw(&painter, QPointF(textArea_.left(), messageTop_));
}

}  // namespace pellora::platform
