#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "AlertView.h"
#include "platform/core/AlertPresenter.h"

class QEvent;
class QObject;

namespace pellora::platform {

class Window;

/// Alerts drawn inside the application's window, over a dimmed screen: show returns at once
/// (no loop of its own runs), each new alert lies above those still up, and the top alert alone
/// takes the window's input: clicks and keys meant for anything else in that window are
/// dropped, Return or Enter presses the top alert's button, and the button closes the alert.
/// Other windows are not affected.
class QtAlertPresenter : public AlertPresenter {
 public:
  /// Gives the application's window at the moment it is asked, or null while there is none.
  using WindowSource = std::function<Window*()>;

  /// To be made on the GUI thread once the application object exists: it watches the
  /// application's events from then on. An alert shown while currentWindow gives no window
  /// waits and is placed as soon as it gives one: at the next alert or when a widget of the
  /// application is next shown. Without a source, alerts wait for good.
  explicit QtAlertPresenter(WindowSource currentWindow = {});
  /// Closes the alerts still up; those already destroyed with their window are left alone.
  ~QtAlertPresenter() override;
  QtAlertPresenter(const QtAlertPresenter&) = delete;
  QtAlertPresenter& operator=(const QtAlertPresenter&) = delete;

  void show(const Alert& alert) override;

  /// The alerts up in a window now, bottom first, the top one last (not those still waiting
  /// for a window).
  [[nodiscard]] std::vector<Alert> visibleAlerts() const;
  /// Presses the top alert's button; false when no alert is up.
  bool dismissTopAlert();

 private:
  void placeWaitingAlerts();
  [[nodiscard]] std::vector<AlertView*> openViews() const;
  /// The top open alert in window, or null.
  [[nodiscard]] AlertView* topAlertIn(const QWidget* window) const;
  /// Sees every event of the application first: true to drop it.
  bool filterEvent(QObject* receiver, QEvent* event);

  WindowSource currentWindow_;
  std::deque<Alert> waiting_;
  std::vector<QPointer<AlertView>> views_;
  std::unique_ptr<QObject> filter_;
};

}  // namespace pellora::platform
