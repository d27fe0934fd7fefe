#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPointer>

#include "NibOwner.h"
#include "View.h"
#include "platform/core/Scheduler.h"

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
///
/// A later load of any interface file with the controller as owner (a screen that loads a
/// second file from its viewDidLoad) that connects the outlet "view" gives the controller that
/// view in place of its own: the new view takes the old one's superview, position among its
/// siblings and frame (the initial view frame when the old one stands nowhere yet), and the old
/// one is destroyed at the next turn of the event loop unless something else holds it by then.
/// Outlets that pointed into the old view must be connected again by the new file or be
/// WeakViews. Such a load before the view is loaded sets the view without a viewDidLoad.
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

  /// Presents controller modally over the whole of this one's view. Animated, its view slides
  /// up from the bottom edge over 0.3 s, in frames on the scheduler of the window this view is
  /// in; a view in no window presents at once. The presented controller's viewWillAppear comes
  /// at the start and viewDidAppear at the end. Refused, with a log line, while this one
  /// presents another or is still dismissing one.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated);
  /// Dismisses what this one presents (and what that presents, at once). Animated, the view
  /// slides down out of sight first. Not animated, it leaves at once, also in the middle of a
  /// presentation or dismissal that is animating: nothing of that animation runs afterwards,
  /// and a presentation cut short gets no viewDidAppear.
  void dismissViewController(bool animated);
  /// Set from the start of a presentation until the end of its dismissal.
  [[nodiscard]] ViewController* presentedViewController() const { return presented_.get(); }
  /// True on a presented controller from the start of an animated dismissal until its end, and
  /// during a dismissal without animation.
  [[nodiscard]] bool isBeingDismissed() const { return beingDismissed_; }

 private:
  enum class Transition { None, Presenting, Dismissing };

  /// What a connection of the outlet "view" does outside the controller's own view loading.
  void replaceView(View* replacement);

  void startTransition(Transition kind, Scheduler& scheduler, double fromY, double toY);
  void scheduleTransitionFrame();
  void stepTransition();
  /// Ends the running transition as if its last frame had come.
  void finishTransition();
  /// Ends it where it is: its frames left do nothing.
  void stopTransition();
  /// Takes the presented view off and forgets the presented controller.
  void completeDismissal();

  std::string nibName_;
  std::optional<Rect> initialViewFrame_;
  // The view that the interface file's outlet "view" names while the controller loads its own
  // view.
  View* nibView_ = nullptr;
  bool loadingOwnView_ = false;
  // Guarded: the view may be destroyed by others (its window, a parent) before the controller.
  QPointer<View> view_;
  std::shared_ptr<ViewController> presented_;
  bool beingDismissed_ = false;
  // The animation of the presented view, if one runs. Its frames come from the scheduler and
  // check the generation first: a frame of a transition that has ended since does nothing.
  Transition transition_ = Transition::None;
  std::uint64_t transitionGeneration_ = 0;
  int transitionFrame_ = 0;
  double transitionFromY_ = 0;
  double transitionToY_ = 0;
  Scheduler* transitionScheduler_ = nullptr;
};

}  // namespace pellora::platform
