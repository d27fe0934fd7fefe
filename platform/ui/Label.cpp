#include "Label.h"

#include <algorithm>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <QTextOption>
#include <QTransform>

namespace pellora::platform {

Label::Label(QWidget* parent) : View(parent) {
  // Text takes no touches: a click on it goes to whatever lies beneath.
  setUserInteractionEnabled(false);
}

Label::~Label() = default;

std::string Label::text() const { return text_.toStdString(); }

void Label::setText(std::string_view text) {
  setQtText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void Label::setQtText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void Label::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void Label::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void Label::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(0, lines);
  update();
}

void Label::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  if (text_.isEmpty() || width() <= 0 || height() <= 0) return;
  // Laid out again only when what the layout depends on changed: lists repaint their rows far
  // more often than they change their texts.
  if (!layout_ || layout_->text != text_ || layout_->font != font() || layout_->size != size() ||
      layout_->alignment != alignment_ || layout_->numberOfLines != numberOfLines_) {
    layout_ = layOut();
  }
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(textColor_);
  for (const auto& [topLeft, line] : layout_->lines) painter.drawStaticText(topLeft, line);
}

Label::Layout Label::layOut() const {
  Layout result{text_, font(), size(), alignment_, numberOfLines_, {}};

  // The text is laid out by hand with QTextLayout, which treats every character literally: no
  // path here can take the text for rich text.
  const QFontMetricsF metrics(font());
  const double lineHeight = metrics.height();
  const double available = width();
  int maxLines =
      numberOfLines_ == 0 ? std::max(1, static_cast<int>(height() / lineHeight)) : numberOfLines_;
  maxLines = std::max(1, maxLines);

  QString shown = text_;
  shown.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(shown, font());
  QTextOption option;
  option.setWrapMode(maxLines == 1 ? QTextOption::NoWrap : QTextOption::WordWrap);
  layout.setTextOption(option);

  std::vector<QString> lines;
  qsizetype consumed = 0;
  layout.beginLayout();
  while (static_cast<int>(lines.size()) < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(available);
    lines.push_back(shown.mid(line.textStart(), line.textLength()));
    consumed = line.textStart() + line.textLength();
  }
  layout.endLayout();
  if (lines.empty()) return result;

  // The last line shown takes whatever did not fit and ends in an ellipsis when cut short.
  QString& last = lines.back();
  if (consumed < shown.size()) last = (last + shown.mid(consumed)).simplified();
  last = metrics.elidedText(last, Qt::ElideRight, available);

  const double blockHeight = lineHeight * static_cast<double>(lines.size());
  double top = (height() - blockHeight) / 2.0;
  if (alignment_ & Qt::AlignTop) top = 0;
  if (alignment_ & Qt::AlignBottom) top = height() - blockHeight;
  const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
  for (QString text : lines) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    const double textWidth = metrics.horizontalAdvance(text);
    double left = 0;
    if (horizontal & Qt::AlignHCenter) left = (available - textWidth) / 2.0;
    if (horizontal & Qt::AlignRight) left = available - textWidth;
    QStaticText line(text);
    line.setTextFormat(Qt::PlainText);
    line.prepare(QTransform(), font());
    result.lines.emplace_back(QPointF(left, top), std::move(line));
    top += lineHeight;
  }
  return result;
}

}  // namespace pellora::platform
