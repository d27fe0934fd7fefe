#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSize>
#include <QStaticText>
#include <QString>

#include "View.h"

namespace pellora::platform {

/// A view that shows plain text: markup is shown as the characters it is made of, never
/// interpreted. The font is the widget's font; the text is centred vertically. It lets
/// touches through to what lies beneath unless interaction is turned on.
class Label : public View {
  Q_OBJECT
  /// Set from interface files; font comes from the widget's own "font" property.
  Q_PROPERTY(QString text READ qtText WRITE setQtText)
  Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
  Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
  Q_PROPERTY(int numberOfLines READ numberOfLines WRITE setNumberOfLines)

 public:
  explicit Label(QWidget* parent = nullptr);
  ~Label() override;

  [[nodiscard]] std::string text() const;
  void setText(std::string_view text);

  [[nodiscard]] QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color);

  /// The horizontal alignment (left by default); a vertical flag, when given, replaces the
  /// vertical centring.
  [[nodiscard]] Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment alignment);

  /// At most this many lines, the last one cut short with an ellipsis; 0 for as many as fit.
  /// Text wraps at word boundaries whenever more than one line is allowed.
  [[nodiscard]] int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// The lines of the text as the current size, font and settings place them.
  struct Layout {
    QString text;
    QFont font;
    QSize size;
    Qt::Alignment alignment;
    int numberOfLines;
    std::vector<std::pair<QPointF, QStaticText>> lines;
  };
  [[nodiscard]] Layout layOut() const;

  [[nodiscard]] QString qtText() const { return text_; }
  void setQtText(const QString& text);

  QString text_;
  QColor textColor_{Qt::black};
  Qt::Alignment alignment_ = Qt::AlignLeft;
  int numberOfLines_ = 1;
  std::optional<Layout> layout_;
};

}  // namespace pellora::platform
