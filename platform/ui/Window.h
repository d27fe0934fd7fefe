#pragma once

#include <memory>
#include <vector>

#include <QPointer>

#include "View.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/Scheduler.h"

namespace pellora::platform {

class ActivityIndicatorView;
class ViewController;

/// The application's one top-level window, the size of the device's screen (a point is a
/// pixel) and upright portrait only. It draws a status bar along its top, with a small spinner
/// while the network-activity indicator is on, and shows its root view controller's view in
/// the rest. Views added to the window itself lie above the root view.
class Window : public View {
  Q_OBJECT

 public:
  /// The height of the status bar, in points.
  static constexpr int kStatusBarHeight = 20;

  /// scheduler: the main thread's time, on which what the window shows is animated; it must
  /// outlive every animation that runs in the window.
  Window(const DeviceProfile& profile, Scheduler& scheduler);
  ~Window() override;

  [[nodiscard]] Scheduler& scheduler() const { return scheduler_; }

  /// Loads the controller's view (if not yet loaded) and shows it filling the window below the
  /// status bar, in place of the one before, which leaves the window but stays its
  /// controller's.
  void setRootViewController(std::shared_ptr<ViewController> controller);
  [[nodiscard]] const std::shared_ptr<ViewController>& rootViewController() const {
    return rootViewController_;
  }

  /// Shows the window above the others and gives it the keyboard.
  void makeKeyAndVisible();
  [[nodiscard]] bool isKeyWindow() const;

  /// The status bar's network-activity spinner; the network-activity indicator's flag drives it.
  void setNetworkActivityIndicatorVisible(bool visible);
  [[nodiscard]] bool isNetworkActivityIndicatorVisible() const;

  /// Where the root view lies: the window below the status bar, in window coordinates.
  [[nodiscard]] Rect contentFrame() const;

  /// Lays overlay (an alert) over the whole window, status bar included, and keeps it above
  /// every view of the window, also above views added later; a later overlay lies above the
  /// earlier ones. The window owns it and destroys it with itself.
  void addOverlay(QWidget* overlay);

 protected:
  void didAddSubview(View* subview) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void layOutRootView();
  void raiseOverlays();

  Scheduler& scheduler_;
  std::shared_ptr<ViewController> rootViewController_;
  ActivityIndicatorView* networkSpinner_ = nullptr;
  // Bottom first; an overlay destroyed by its owner reads as null.
  std::vector<QPointer<QWidget>> overlays_;
  bool key_ = false;
};

}  // namespace pellora::platform
