/*
 * Exercises a Window end to end: its size and visibility, how it places a root controller's view,
 * how it stacks added views, and its network activity flag. Each test builds its own
 * ManualScheduler and Window from a phone-idiom profile, so no window state carries over between
 * tests. The layout test shows the window and waits for exposure before it reads any frames, while
 * the others check state without showing it.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "UiTestSupport.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/ManualScheduler.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace pellora::platform {
namespace {

DeviceProfile profile(const char* name, Size screen) {
  return DeviceProfile{name, name, UserInterfaceIdiom::Phone, screen};
}

class Screen : public ViewController {
 public:
  // Binds the name "panel" to the member, which stays null until something fills the outlet.
  Screen() : ViewController("Screen", "ScreenFixture") { outlet("panel", panel); }
  void viewWillAppear(bool) override { ++appearances; }
  View* panel = nullptr;
  int appearances = 0;
};

TEST(WindowTest, SizesToTheScreenAndShowsTheRootViewBelowTheStatusBar) {
  const std::pair<DeviceProfile, Size> rows[] = {
      {profile("iphone", {320, 480}), {320, 480}},
      {profile("ipad", {768, 1024}), {768, 1024}},
  };
  for (const auto& [device, size] : rows) {
    SCOPED_TRACE(device.name);
    // Declared before the window so that it is destroyed after it.
    ManualScheduler scheduler;
    Window window(device, scheduler);
    const auto screen = std::make_shared<Screen>();
    window.setRootViewController(screen);
    window.setBackgroundColor(Color::whiteColor());
    EXPECT_FALSE(window.isVisible()) << "nothing shows before makeKeyAndVisible";
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.frame().size, size);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_EQ(window.rootViewController(), screen);
    EXPECT_EQ(window.backgroundColor(), Color::whiteColor());
    View* root = screen->view();
    EXPECT_EQ(root->superview(), &window);
    EXPECT_TRUE(root->isVisible());
    // For a 320 by 480 screen the root view must be 460 high, starting just below the status bar.
    EXPECT_EQ(root->frame(), (Rect{{0, Window::kStatusBarHeight}, {size.width, size.height - 20}}));
    ASSERT_NE(screen->panel, nullptr);
    // The panel's frame is relative to the root view: on the 480-high screen it starts at 40 and
    // is 420 high, ending at the root's bottom edge, 460.
    EXPECT_EQ(screen->panel->frame(), (Rect{{0, 40}, {size.width, size.height - 60}}))
        << "the file's flexible views follow the root view's new size";
    EXPECT_EQ(screen->appearances, 1);
  }
}

TEST(WindowTest, ViewsAddedToTheWindowLieAboveTheRootView) {
  ManualScheduler scheduler;
  Window window(profile("iphone", {320, 480}), scheduler);
  const auto screen = std::make_shared<Screen>();
  window.setRootViewController(screen);
  auto* overlay = new View();
  window.addSubview(overlay);
  // The last subview is the topmost one, so the overlay must come after the root view.
  EXPECT_EQ(window.subviews().back(), overlay);
}

TEST(WindowTest, ANewRootLeavesTheOldViewToItsController) {
  ManualScheduler scheduler;
  Window window(profile("iphone", {320, 480}), scheduler);
  const auto first = std::make_shared<Screen>();
  const auto second = std::make_shared<Screen>();
  window.setRootViewController(first);
  // QPointer turns null if the view is destroyed, so a deletion fails the assertion below instead
  // of leaving a dangling pointer.
  QPointer<View> firstView = first->view();
  window.setRootViewController(second);
  testing::settle();
  ASSERT_FALSE(firstView.isNull());
  EXPECT_EQ(firstView->superview(), nullptr);
  EXPECT_EQ(second->view()->superview(), &window);
}

TEST(WindowTest, TheStatusBarSpinnerFollowsTheNetworkActivityFlag) {
  ManualScheduler scheduler;
  Window window(profile("iphone", {320, 480}), scheduler);
  EXPECT_FALSE(window.isNetworkActivityIndicatorVisible());
  window.setNetworkActivityIndicatorVisible(true);
  EXPECT_TRUE(window.isNetworkActivityIndicatorVisible());
  window.setNetworkActivityIndicatorVisible(false);
  EXPECT_FALSE(window.isNetworkActivityIndicatorVisible());
}

}  // namespace
}  // namespace pellora::platform
