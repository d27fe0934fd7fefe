#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPointer>

#include "NibOwner.h"
#include "View.h"

namespace pellora::platform {

/// UIInterfaceOrientation.
enum class InterfaceOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 4,
  LandscapeRight = 3,
};

/// A screen: it loads its view from the interface file of its nib name (its class name when it
/// is given none) on first use, connects the file's outlet "view" and then calls viewDidLoad.
/// View controllers are held by std::shared_ptr; the controller owns its view.
class ViewController : public NibOwner, public std::enable_shared_from_this<ViewController> {
 public:
  /// nibName empty: the file named like the class, className.
  ViewController(std::string className, std::string nibName);
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  /// The view, loaded on first call.
  [[nodiscard]] View* view();
  [[nodiscard]] bool isViewLoaded() const { return !view_.isNull(); }
  [[nodiscard]] const std::string& nibName() const { return nibName_; }
  /// The frame the view takes as soon as it is loaded, before viewDidLoad: where the screen
  /// will stand (a window sets its root view's place), so that what viewDidLoad lays out
  /// starts from the real size rather than the interface file's.
  void setInitialViewFrame(const Rect& frame) { initialViewFrame_ = frame; }

  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void didReceiveMemoryWarning() {}
  virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
  }

  /// Presents controller modally over this one; dismisses what this one presents.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated);
  void dismissViewController(bool animated);
  [[nodiscard]] ViewController* presentedViewController() const { return presented_.get(); }
  /// True while this controller's presenter is taking it off the screen.
  [[nodiscard]] bool isBeingDismissed() const { return beingDismissed_; }

 private:
  std::string nibName_;
  std::optional<Rect> initialViewFrame_;
  // The view that the interface file's outlet "view" names while the controller loads its own
  // view; loads of other files with this owner may set it too and are not looked at.
  View* nibView_ = nullptr;
  // Guarded: the view may be destroyed by others (its window, a parent) before the controller.
  QPointer<View> view_;
  std::shared_ptr<ViewController> presented_;
  bool beingDismissed_ = false;
};

}  // namespace pellora::platform
