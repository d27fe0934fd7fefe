#include "ViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Bundle.h"
#include "Window.h"
#include "platform/core/Log.h"

namespace pellora::platform {

namespace {

// A presentation slides in over 0.3 s in frames of a sixtieth of a second.
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr int kTransitionFrames = 18;

// Slow at the start and at the end, as sliding screens move.
double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2; }

int toPixels(double points) { return static_cast<int>(std::lround(points)); }

Window* windowOf(const QWidget& view) { return qobject_cast<Window*>(view.window()); }

}  // namespace

ViewController::ViewController(std::string className, std::string nibName)
    : nibName_(nibName.empty() ? std::move(className) : std::move(nibName)) {
  // While the controller loads its own view, the file's "view" is the one it takes; any later
  // load that connects "view" to this owner gives it a new view in place of the one it has.
  outlet("view", [this](View* view) {
    if (loadingOwnView_) {
      nibView_ = view;
    } else {
      replaceView(view);
    }
    return true;
  });
}

ViewController::~ViewController() {
  // What this one presents leaves with it, also in the middle of an animation.
  dismissViewController(false);
  if (View* view = view_.data()) {
    view->heldByOwner_ = false;
    view->hide();
    // Later rather than now: the controller may go away from inside an event of its own view.
    view->deleteLater();
  }
}

View* ViewController::view() {
  if (View* loaded = view_.data()) return loaded;

  nibView_ = nullptr;
  loadingOwnView_ = true;
  const std::vector<View*> topLevel = Bundle::loadNibNamed(nibName_, this).take();
  loadingOwnView_ = false;
  View* chosen = nullptr;
  if (nibView_ != nullptr &&
      std::find(topLevel.begin(), topLevel.end(), nibView_) != topLevel.end()) {
    chosen = nibView_;
  } else if (!topLevel.empty()) {
    logLine("The interface file \"" + nibName_ +
            "\" has no top-level view named \"view\"; its first top-level view is used");
    chosen = topLevel.front();
  } else {
    // The same as a screen without an interface file: a plain, empty view.
    chosen = new View();
  }
  nibView_ = nullptr;
  // Any further top-level views stay alive with the view, as outlets may point into them.
  for (View* other : topLevel) {
    if (other == chosen) continue;
    other->setParent(chosen);
    other->hide();
  }
  chosen->heldByOwner_ = true;
  if (initialViewFrame_) chosen->setFrame(*initialViewFrame_);
  view_ = chosen;
  viewDidLoad();
  return view_.data();
}

void ViewController::replaceView(View* replacement) {
  View* old = view_.data();
  if (replacement == nullptr || replacement == old) return;
  if (old != nullptr && replacement->isAncestorOf(old)) {
    logLine("Cannot give a screen a view that holds its own view");
    return;
  }
  // In the old view's place (its superview, its position among the siblings, its frame), or
  // where the screen will stand when the old one has not been placed yet.
  QWidget* superview = old != nullptr ? old->parentWidget() : nullptr;
  replacement->setParent(superview);
  if (superview != nullptr) {
    replacement->setFrame(old->frame());
    replacement->stackUnder(old);
    replacement->setVisible(!old->isHidden());
  } else if (initialViewFrame_) {
    replacement->setFrame(*initialViewFrame_);
  }
  replacement->heldByOwner_ = true;
  view_ = replacement;
  if (old != nullptr) {
    old->heldByOwner_ = false;
    old->hide();
    old->setParent(nullptr);
    old->destroyLaterUnlessHeld();
  }
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated) {
  if (!controller || controller.get() == this) return;
  if (presented_) {
    logLine(presented_->beingDismissed_
                ? "Cannot present a screen while the one it presented is being dismissed"
                : "Cannot present a screen over one that already presents another");
    return;
  }
  View* host = view();
  if (View* shown = controller->view(); shown == host || shown->isAncestorOf(host)) {
    logLine("Cannot present a screen over itself");
    return;
  }
  presented_ = std::move(controller);
  const std::shared_ptr<ViewController> presented = presented_;
  // Over the whole of the presenting view: in its superview at its frame, or inside it when it
  // stands alone.
  QWidget* container = host->parentWidget();
  const QRect target = container != nullptr ? host->geometry() : host->rect();
  if (container == nullptr) container = host;
  Window* window = windowOf(*host);
  const bool animate = animated && window != nullptr;

  presented->viewWillAppear(animate);
  // Asked again: viewWillAppear may have dismissed the screen or given it another view.
  View* shown = presented->view_.data();
  if (presented_ != presented || shown == nullptr) return;
  if (shown->parentWidget() != container) shown->setParent(container);
  shown->setGeometry(target);
  // Starts just below the container's bottom edge, out of sight.
  if (animate) shown->move(target.x(), container->height());
  if (auto* superview = qobject_cast<View*>(container)) {
    superview->addSubview(shown);
  } else {
    shown->raise();
    shown->show();
  }
  if (animate) {
    startTransition(Transition::Presenting, window->scheduler(), container->height(), target.y());
  } else {
    presented->viewDidAppear(false);
  }
}

void ViewController::dismissViewController(bool animated) {
  if (!presented_) return;
  if (transition_ == Transition::Dismissing) {
    // Already leaving; without animation it leaves now.
    if (!animated) finishTransition();
    return;
  }
  const std::shared_ptr<ViewController> leaving = presented_;
  // A presentation still sliding in stops where it is and never gets its viewDidAppear.
  if (transition_ == Transition::Presenting) stopTransition();
  leaving->beingDismissed_ = true;
  // What the leaving screen presents goes with it, at once.
  leaving->dismissViewController(false);
  View* shown = leaving->view_.data();
  Window* window = shown != nullptr ? windowOf(*shown) : nullptr;
  if (!animated || window == nullptr || shown->parentWidget() == nullptr) {
    completeDismissal();
    return;
  }
  startTransition(Transition::Dismissing, window->scheduler(), shown->y(),
                  shown->parentWidget()->height());
}

void ViewController::startTransition(Transition kind, Scheduler& scheduler, double fromY,
                                     double toY) {
  transition_ = kind;
  ++transitionGeneration_;
  transitionFrame_ = 0;
  transitionFromY_ = fromY;
  transitionToY_ = toY;
  transitionScheduler_ = &scheduler;
  scheduleTransitionFrame();
}

void ViewController::scheduleTransitionFrame() {
  transitionScheduler_->performAfterDelay(
      kFrameInterval, [this, alive = lifetime(), generation = transitionGeneration_] {
        if (alive.expired() || generation != transitionGeneration_) return;
        stepTransition();
      });
}

void ViewController::stepTransition() {
  ++transitionFrame_;
  View* shown = presented_ ? presented_->view_.data() : nullptr;
  if (shown == nullptr) {
    // The view went with its window: a presentation stops, a dismissal ends.
    if (transition_ == Transition::Presenting) {
      stopTransition();
    } else {
      finishTransition();
    }
    return;
  }
  if (transitionFrame_ >= kTransitionFrames) {
    shown->move(shown->x(), toPixels(transitionToY_));
    finishTransition();
    return;
  }
  const double progress = easeInOut(static_cast<double>(transitionFrame_) / kTransitionFrames);
  shown->move(shown->x(),
              toPixels(transitionFromY_ + (transitionToY_ - transitionFromY_) * progress));
  scheduleTransitionFrame();
}

void ViewController::stopTransition() {
  transition_ = Transition::None;
  ++transitionGeneration_;
}

void ViewController::finishTransition() {
  const Transition kind = transition_;
  stopTransition();
  if (kind == Transition::Presenting && presented_) {
    const std::shared_ptr<ViewController> presented = presented_;
    presented->viewDidAppear(true);
  } else if (kind == Transition::Dismissing) {
    completeDismissal();
  }
}

void ViewController::completeDismissal() {
  const std::shared_ptr<ViewController> leaving = std::exchange(presented_, nullptr);
  if (!leaving) return;
  if (View* shown = leaving->view_.data()) {
    shown->hide();
    shown->setParent(nullptr);
  }
  leaving->beingDismissed_ = false;
}

}  // namespace pellora::platform
