#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "AlertDialog.h"
#include "platform/core/AlertPresenter.h"

namespace pellora::platform {

/// Alerts as dialogs over the application: show returns at once (the dialog is opened, never
/// run in a loop of its own), each new alert lies above those still up and takes the input
/// until it is closed, and its one button closes it.
class QtAlertPresenter : public AlertPresenter {
 public:
  /// parent: the window the alerts are centred on (may be null).
  explicit QtAlertPresenter(QWidget* parent = nullptr);
  /// Closes the alerts still up.
  ~QtAlertPresenter() override;
  QtAlertPresenter(const QtAlertPresenter&) = delete;
  QtAlertPresenter& operator=(const QtAlertPresenter&) = delete;

  void show(const Alert& alert) override;

  /// The alerts up now, bottom first, the top one last.
  [[nodiscard]] std::vector<Alert> visibleAlerts() const;
  /// Presses the top alert's button; false when no alert is up.
  bool dismissTopAlert();

 private:
  [[nodiscard]] std::vector<AlertDialog*> shownDialogs() const;

  QPointer<QWidget> parent_;
  std::vector<QPointer<AlertDialog>> dialogs_;
};

}  // namespace pellora::platform
