#include "QtAlertPresenter.h"

#include <algorithm>

namespace pellora::platform {

QtAlertPresenter::QtAlertPresenter(QWidget* parent) : parent_(parent) {}

QtAlertPresenter::~QtAlertPresenter() {
  for (const QPointer<AlertDialog>& dialog : dialogs_) {
    if (dialog) delete dialog.data();
  }
}

void QtAlertPresenter::show(const Alert& alert) {
  std::erase_if(dialogs_, [](const QPointer<AlertDialog>& dialog) { return dialog.isNull(); });
  auto* dialog = new AlertDialog(alert, parent_.data());
  dialogs_.emplace_back(dialog);
  // Modal to the whole application, yet shown without a loop of its own: show returns at once.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

std::vector<AlertDialog*> QtAlertPresenter::shownDialogs() const {
  std::vector<AlertDialog*> shown;
  for (const QPointer<AlertDialog>& dialog : dialogs_) {
    if (dialog && dialog->isVisible()) shown.push_back(dialog.data());
  }
  return shown;
}

std::vector<Alert> QtAlertPresenter::visibleAlerts() const {
  std::vector<Alert> alerts;
  for (AlertDialog* dialog : shownDialogs()) alerts.push_back(dialog->alert());
  return alerts;
}

bool QtAlertPresenter::dismissTopAlert() {
  const std::vector<AlertDialog*> shown = shownDialogs();
  if (shown.empty()) return false;
  shown.back()->pressButton();
  return true;
}

}  // namespace pellora::platform
