#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QString>

#include "Image.h"
#include "View.h"

namespace pellora::platform {

/// UIControlState values a button keeps a background image for.
enum class ControlState : unsigned { Normal = 0, Highlighted = 1, Selected = 4 };

/// A push button: a title over a background image chosen by its state. A click (press and
/// release inside) emits clicked(); interface files connect it to the owner's action named by
/// the button's "action" property.
class Button : public View {
  Q_OBJECT
  /// Set from interface files.
  Q_PROPERTY(QString title READ qtTitle WRITE setQtTitle)
  Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)

 public:
  explicit Button(QWidget* parent = nullptr);
  ~Button() override;

  [[nodiscard]] std::string title() const;
  void setTitle(std::string_view title);
  /// The title's colour; the widget palette's button text colour until set.
  [[nodiscard]] QColor titleColor() const;
  void setTitleColor(const QColor& color);

  /// A null image removes the state's own image; a state without one shows the normal image.
  void setBackgroundImageForState(const Image& image, ControlState state);
  /// The state's own image, or a null image when it has none.
  [[nodiscard]] Image backgroundImageForState(ControlState state) const;

  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  void setSelected(bool selected);

 Q_SIGNALS:
  void clicked();

 protected:
  /// A tap: emits clicked(), which runs the actions connected to it.
  virtual void sendActions();
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] QString qtTitle() const { return title_; }
  void setQtTitle(const QString& title);
  [[nodiscard]] static std::size_t slot(ControlState state);
  void setHighlighted(bool highlighted);

  QString title_;
  std::optional<QColor> titleColor_;
  std::array<Image, 3> backgrounds_;
  bool highlighted_ = false;
  bool selected_ = false;
};

}  // namespace pellora::platform
