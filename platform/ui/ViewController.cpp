#include "ViewController.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Bundle.h"
#include "platform/core/Log.h"

namespace pellora::platform {

ViewController::ViewController(std::string className, std::string nibName)
    : nibName_(nibName.empty() ? std::move(className) : std::move(nibName)) {
  outlet("view", nibView_);
}

ViewController::~ViewController() {
  presented_.reset();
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
  const std::vector<View*> topLevel = Bundle::loadNibNamed(nibName_, this);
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

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated) {
  if (!controller || controller.get() == this) return;
  if (presented_) {
    logLine("Cannot present a screen over one that already presents another");
    return;
  }
  View* host = view();
  View* shown = controller->view();
  if (shown == host || shown->isAncestorOf(host)) {
    logLine("Cannot present a screen over itself");
    return;
  }
  presented_ = std::move(controller);
  // Over the whole of the presenting view: in its superview at its frame, or inside it when it
  // stands alone.
  if (QWidget* container = host->parentWidget()) {
    shown->setParent(container);
    shown->setGeometry(host->geometry());
  } else {
    shown->setParent(host);
    shown->setGeometry(host->rect());
  }
  presented_->viewWillAppear(animated);
  shown->raise();
  shown->show();
  presented_->viewDidAppear(animated);
}

void ViewController::dismissViewController(bool animated) {
  (void)animated;
  if (!presented_ || presented_->beingDismissed_) return;
  const std::shared_ptr<ViewController> leaving = presented_;
  leaving->beingDismissed_ = true;
  // What the leaving screen presents goes with it.
  leaving->dismissViewController(animated);
  if (View* shown = leaving->view_.data()) {
    shown->hide();
    shown->setParent(nullptr);
  }
  presented_.reset();
  leaving->beingDismissed_ = false;
}

}  // namespace pellora::platform
