#pragma once

#include <QRect>
#include <QTextLayout>
#include <QWidget>

#include "platform/core/AlertPresenter.h"

class QPushButton;

namespace pellora::platform {

/// One alert drawn inside a window: a translucent dark layer over the whole window with a
/// rounded light panel at its centre, showing the title in bold, the message, and one button
/// that closes the alert. Texts are plain text (never markup) and wrap, breaking a word that is
/// wider than the panel. Closing hides the alert and deletes it at the next turn of the event
/// loop. The view takes every pointer event over the window, so nothing beneath gets them.
class AlertView : public QWidget {
  Q_OBJECT

 public:
  /// window: the widget the alert covers; its parent.
  AlertView(Alert alert, QWidget* window);
  ~AlertView() override;

  [[nodiscard]] const Alert& alert() const { return alert_; }
  /// Presses the alert's button, as a tap on it does: the alert closes.
  void pressButton();
  /// True from the moment its button was pressed.
  [[nodiscard]] bool isClosed() const { return closed_; }
  /// Where the panel lies, in the alert's (its window's) coordinates.
  [[nodiscard]] QRect panelRect() const { return panel_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void closeAlert();
  void layOut();

  Alert alert_;
  QTextLayout title_;
  QTextLayout message_;
  QPushButton* button_ = nullptr;
  QRect panel_;
  // The panel's text area: the texts are clipped to it when the window is too short for them.
  QRect textArea_;
  int messageTop_ = 0;
  bool closed_ = false;
};

}  // namespace pellora::platform
