/*
 * Keeps one fixed-size window stacked in layers: the root controller's view at the bottom, other
 * subviews and the spinner above it, overlays on top. Adding a subview or starting the spinner
 * ends in raiseOverlays(), which puts the overlays back on top. The appearance callbacks come from
 * setRootViewController() when the window is already visible, otherwise from makeKeyAndVisible().
 */
#include "Window.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>

#include "ActivityIndicatorView.h"
#include "ViewController.h"

namespace pellora::platform {

Window::Window(const DeviceProfile& profile, Scheduler& scheduler)
    : View(nullptr), scheduler_(scheduler) {
  setWindowTitle(QStringLiteral("Pellora"));
  // Rounded to whole pixels; the minimums below leave contentFrame() at least one point high: a
  // height of 10 becomes 21, 1 below the bar.
  const int width = static_cast<int>(std::lround(profile.screenSize.width));
  const int height = static_cast<int>(std::lround(profile.screenSize.height));
  // The device's screen does not turn or change size.
  setFixedSize(std::max(width, 1), std::max(height, kStatusBarHeight + 1));
  networkSpinner_ = new ActivityIndicatorView(ActivityIndicatorViewStyle::White, this);
  networkSpinner_->setObjectName(QStringLiteral("networkActivityIndicator"));
  networkSpinner_->move(4, 0);
}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == rootViewController_) return;
  if (rootViewController_) {
    // isViewLoaded() is asked first so that a view is not loaded just to be removed.
    if (View* old = rootViewController_->isViewLoaded() ? rootViewController_->view() : nullptr) {
      old->hide();
      // Without a parent the view is no longer destroyed along with the window's children.
      old->setParent(nullptr);
    }
  }
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  // The frame must be set before view() below loads the view.
  if (!rootViewController_->isViewLoaded())
    rootViewController_->setInitialViewFrame(contentFrame());
  View* root = rootViewController_->view();
  addSubview(root);
  root->lower();
  layOutRootView();
  if (isVisible()) {
    rootViewController_->viewWillAppear(false);
    rootViewController_->viewDidAppear(false);
  }
}

void Window::makeKeyAndVisible() {
  // Read before show() changes it; a repeated call on a visible window sends no second pair of
  // callbacks.
  const bool appearing = !isVisible();
  if (appearing && rootViewController_) rootViewController_->viewWillAppear(false);
  show();
  raise();
  activateWindow();
  key_ = true;
  if (appearing && rootViewController_) rootViewController_->viewDidAppear(false);
}

bool Window::isKeyWindow() const { return key_ && isVisible(); }

void Window::setNetworkActivityIndicatorVisible(bool visible) {
  if (visible) {
    networkSpinner_->raise();
    raiseOverlays();
    networkSpinner_->startAnimating();
  } else {
    networkSpinner_->stopAnimating();
  }
}

bool Window::isNetworkActivityIndicatorVisible() const { return networkSpinner_->isAnimating(); }

Rect Window::contentFrame() const {
  return {{0, kStatusBarHeight},
          {static_cast<double>(width()), static_cast<double>(height() - kStatusBarHeight)}};
}

void Window::addOverlay(QWidget* overlay) {
  if (overlay == nullptr || overlay == this) return;
  if (overlay->parentWidget() != this) overlay->setParent(this);
  overlay->setGeometry(rect());
  // Adding an overlay again moves it to the top instead of listing it twice.
  std::erase(overlays_, overlay);
  overlays_.emplace_back(overlay);
  overlay->raise();
  overlay->show();
}

void Window::didAddSubview(View* subview) {
  (void)subview;
  raiseOverlays();
}

void Window::raiseOverlays() {
  // Drops overlays that were destroyed or moved to another parent, so raise() is not called
  // through a null pointer.
  std::erase_if(overlays_, [this](const QPointer<QWidget>& overlay) {
    return overlay.isNull() || overlay->parentWidget() != this;
  });
  for (const QPointer<QWidget>& overlay : overlays_) overlay->raise();
}

void Window::layOutRootView() {
  if (!rootViewController_ || !rootViewController_->isViewLoaded()) return;
  rootViewController_->view()->setFrame(contentFrame());
}

void Window::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  // Painted after the base class, so the bar covers whatever that drew there.
  painter.fillRect(QRect(0, 0, width(), kStatusBarHeight), Qt::black);
}

}  // namespace pellora::platform
