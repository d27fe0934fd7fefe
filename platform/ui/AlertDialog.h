#pragma once

#include <QDialog>

#include "platform/core/AlertPresenter.h"

namespace pellora::platform {

/// One alert on the screen: its title and message as plain text and one button that closes it.
/// It deletes itself once closed.
class AlertDialog : public QDialog {
  Q_OBJECT

 public:
  AlertDialog(Alert alert, QWidget* parent);
  ~AlertDialog() override;

  [[nodiscard]] const Alert& alert() const { return alert_; }
  /// Presses the alert's button, as a tap on it would.
  void pressButton();

 private:
  Alert alert_;
};

}  // namespace pellora::platform
