/*
 * Shows alerts as overlays of the current window and keeps input from the widgets beneath them.
 * show queues an alert in waiting_, and placeWaitingAlerts moves the queue into views_ once there
 * is a window, retried whenever something is shown. An application-wide event filter drives that
 * retry and swallows input meant for widgets under an open alert. views_ runs from oldest to
 * newest, so its last open entry is the top alert.
 */
#include "QtAlertPresenter.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

#include "InputEvents.h"
#include "Window.h"

namespace pellora::platform {

namespace {

// Hands the application's events to a function before anyone else sees them.
class EventFilter final : public QObject {
 public:
  explicit EventFilter(std::function<bool(QObject*, QEvent*)> filter)
      : filter_(std::move(filter)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override { return filter_(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> filter_;
};

}  // namespace

QtAlertPresenter::QtAlertPresenter(WindowSource currentWindow)
    : currentWindow_(std::move(currentWindow)),
      filter_(std::make_unique<EventFilter>(
          [this](QObject* receiver, QEvent* event) { return filterEvent(receiver, event); })) {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(filter_.get());
  }
}

QtAlertPresenter::~QtAlertPresenter() {
  // The filter goes first, so events sent while the views are deleted no longer reach this object.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeEventFilter(filter_.get());
  }
  // A view already destroyed elsewhere reads as null here, and deleting null does nothing.
  for (const QPointer<AlertView>& view : views_) delete view.data();
}

void QtAlertPresenter::show(const Alert& alert) {
  waiting_.push_back(alert);
  placeWaitingAlerts();
}

void QtAlertPresenter::placeWaitingAlerts() {
  if (waiting_.empty() || !currentWindow_) return;
  Window* window = currentWindow_();
  // Without a window the alerts stay queued for the next Show event.
  if (window == nullptr) return;
  std::erase_if(views_, [](const QPointer<AlertView>& view) { return view.isNull(); });
  // Taken first: placing shows widgets, which comes back here through the filter.
  const std::deque<Alert> alerts = std::exchange(waiting_, {});
  for (const Alert& alert : alerts) {
    auto* view = new AlertView(alert, window);
    views_.emplace_back(view);
    window->addOverlay(view);
  }
}

std::vector<AlertView*> QtAlertPresenter::openViews() const {
  std::vector<AlertView*> open;
  for (const QPointer<AlertView>& view : views_) {
    if (view && !view->isClosed()) open.push_back(view.data());
  }
  return open;
}

AlertView* QtAlertPresenter::topAlertIn(const QWidget* window) const {
  for (auto view = views_.rbegin(); view != views_.rend(); ++view) {
    // Alerts of other windows are passed over, so an alert blocks only the window it lies in.
    if (*view && !(*view)->isClosed() && (*view)->parentWidget() == window) return view->data();
  }
  return nullptr;
}

std::vector<Alert> QtAlertPresenter::visibleAlerts() const {
  std::vector<Alert> alerts;
  for (AlertView* view : openViews()) alerts.push_back(view->alert());
  return alerts;
}

bool QtAlertPresenter::dismissTopAlert() {
  const std::vector<AlertView*> open = openViews();
  if (open.empty()) return false;
  // The newest open alert of all windows, unlike the per-window choice in filterEvent.
  open.back()->pressButton();
  return true;
}

// Returning true swallows the event; false lets it go on to its receiver.
bool QtAlertPresenter::filterEvent(QObject* receiver, QEvent* event) {
  // filter_ is the context object, so a call still queued when the presenter is destroyed is
  // dropped with it. Several shows may queue several calls; the later ones find waiting_ empty and
  // return.
  if (event->type() == QEvent::Show && !waiting_.empty()) {
    // After the show has run its course: the window may be the widget being shown.
    QMetaObject::invokeMethod(
        filter_.get(), [this] { placeWaitingAlerts(); }, Qt::QueuedConnection);
    return false;
  }
  const bool pointer = isPointerInput(event->type());
  if ((!pointer && !isKeyInput(event->type())) || views_.empty()) return false;
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (widget == nullptr) return false;
  AlertView* top = topAlertIn(widget->window());
  if (top == nullptr) return false;
  // Clicks on the alert and its child widgets pass; those on the rest of the window are swallowed.
  if (pointer) return widget != top && !top->isAncestorOf(widget);
  // Every key of the window is the top alert's, wherever the keyboard focus lies beneath.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat is ignored, so holding Return down cannot dismiss a stack of alerts one after
    // another.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
      top->pressButton();
    }
  }
  return true;
}

}  // namespace pellora::platform
