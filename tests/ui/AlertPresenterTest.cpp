/*
 * Shows alerts in a real Qt window and sends clicks and keys to that window, so that Qt's own hit
 * testing and focus decide who receives them. AlertRig holds the scheduler, the window and a
 * presenter that gets its window through a callback. The tests compare the presenter's list of
 * alerts with the AlertView children found in the window. A closed view can remain a child for a
 * while, so the rig filters closed ones out, and settle() comes before checks that rely on their
 * deletion or on the focus coming back.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/ManualScheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/QtAlertPresenter.h"
#include "platform/ui/Window.h"

namespace pellora::platform {
namespace {

using testing::settle;

// Only the screen size differs between tests; the idiom stays Phone even at 768 by 1024.
DeviceProfile device(Size screen) {
  return DeviceProfile{"device", "device", UserInterfaceIdiom::Phone, screen};
}

/// A white window of the screen size, shown, with a presenter that draws alerts in it.
class AlertRig {
 public:
  explicit AlertRig(Size screen = {320, 480}) : window(device(screen), scheduler) {
    window.setBackgroundColor(Color::whiteColor());
    window.makeKeyAndVisible();
    // Typed keys go to the focus widget, which needs an active window. EXPECT is used because the
    // ASSERT macros return from the function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // The body runs before the members are destroyed, so pending events are handled while the window
  // and the scheduler still exist.
  ~AlertRig() { settle(); }

  // Open alerts in the order of the window's children. The tests rely on the alert shown later
  // coming last.
  [[nodiscard]] std::vector<AlertView*> alertViews() const {
    std::vector<AlertView*> views;
    for (auto* view : window.findChildren<AlertView*>()) {
      if (!view->isClosed()) views.push_back(view);
    }
    return views;
  }

  // Goes to the window handle and not to a widget. A click sent straight to a widget would reach
  // it even when an alert covers it.
  void click(QPoint where) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, where); }
  void press(Qt::Key key) { QTest::keyClick(window.windowHandle(), key); }
  /// Types through the window, as the keyboard does: to whatever has the focus.
  void type(const char* text) {
    for (; *text != '\0'; ++text) QTest::keyClick(window.windowHandle(), *text);
  }

  // The member order matters: the window is built on the scheduler, and the presenter asks for the
  // window. Destruction runs the other way, so the presenter goes first.
  ManualScheduler scheduler;
  Window window;
  QtAlertPresenter presenter{[this] { return &window; }};
};

TEST(AlertPresenterTest, AlertsStackCentredInsideTheWindowAndCloseTopFirst) {
  for (const Size screen : {Size{320, 480}, Size{768, 1024}}) {
    SCOPED_TRACE(screen.width);
    AlertRig rig(screen);
    EXPECT_FALSE(rig.presenter.dismissTopAlert());

    // Each show returns at once: a blocking alert would never let the second one come.
    rig.presenter.show({"Internet Failed", "Please check your internet connectivity", "Ok"});
    rig.presenter.show({"Pellora", "Sorry, Device Already Exists.", "Ok"});
    auto alerts = rig.presenter.visibleAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "Internet Failed");
    EXPECT_EQ(alerts[1].message, "Sorry, Device Already Exists.");

    const std::vector<AlertView*> views = rig.alertViews();
    ASSERT_EQ(views.size(), 2u);
    for (AlertView* view : views) {
      EXPECT_FALSE(view->isWindow()) << "drawn inside the application's window";
      EXPECT_EQ(view->geometry(), rig.window.rect()) << "dims the whole window";
      // One point of slack, as QRect::center() rounds to whole points when a side is even.
      EXPECT_LE((view->panelRect().center() - rig.window.rect().center()).manhattanLength(), 1);
      EXPECT_TRUE(rig.window.rect().contains(view->panelRect()));
    }
    // The later alert lies on top, above views added to the window later and the status bar.
    const auto hitsTopAlert = [&](QPoint point) {
      // childAt gives the deepest widget at the point, which may be the panel's label or button,
      // so any descendant of the alert counts as a hit.
      QWidget* hit = rig.window.childAt(point);
      return hit == views[1] || views[1]->isAncestorOf(hit);
    };
    rig.window.setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(hitsTopAlert({10, 10})) << "over the status bar's spinner";
    auto* later = new View();
    rig.window.addSubview(later);
    later->setFrame({{0, 0}, {screen.width, screen.height}});
    EXPECT_TRUE(hitsTopAlert(views[1]->panelRect().center())) << "over a view added later";

    EXPECT_TRUE(rig.presenter.dismissTopAlert());
    alerts = rig.presenter.visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Internet Failed");
    EXPECT_TRUE(rig.presenter.dismissTopAlert());
    EXPECT_TRUE(rig.presenter.visibleAlerts().empty());
    settle();
    // Searches all AlertView children, closed ones included, so this shows that they are deleted
    // and not just closed.
    EXPECT_TRUE(rig.window.findChildren<AlertView*>().isEmpty()) << "closed alerts are deleted";
  }
}

TEST(AlertPresenterTest, TheTopAlertAloneTakesTheWindowsClicksAndKeys) {
  AlertRig rig;
  auto* beneath = new Button();
  rig.window.addSubview(beneath);
  beneath->setFrame({{10, 30}, {100, 40}});
  int beneathClicks = 0;
  QObject::connect(beneath, &Button::clicked, beneath, [&] { ++beneathClicks; });
  auto* field = new QLineEdit(&rig.window);
  field->setGeometry(10, 400, 300, 30);
  field->show();
  field->setFocus();
  const QPoint beneathCentre = beneath->geometry().center();
  rig.click(beneathCentre);
  ASSERT_EQ(beneathClicks, 1) << "the control works while no alert is up";

  rig.presenter.show({"First", "under", "Ok"});
  rig.presenter.show({"Second", "over", "Ok"});
  rig.click(beneathCentre);
  rig.type("abc");
  // This bypasses the window's choice of focus widget, so moving the focus to the alert is not
  // enough to stop the key.
  QTest::keyClick(field, Qt::Key_X);  // also a key sent to the widget itself
  EXPECT_EQ(beneathClicks, 1);
  EXPECT_EQ(field->text(), QString()) << "no key reaches the field beneath";
  ASSERT_EQ(rig.presenter.visibleAlerts().size(), 2u);

  // Both panels are alike and lie at the same place: the click lands on the top one's button.
  const std::vector<AlertView*> views = rig.alertViews();
  ASSERT_EQ(views.size(), 2u);
  auto* topButton = views[1]->findChild<QPushButton*>(QStringLiteral("alertButton"));
  ASSERT_NE(topButton, nullptr);
  // The button's geometry is used as a window point, which works because the alert covers the
  // window from its origin.
  rig.click(topButton->geometry().center());
  auto alerts = rig.presenter.visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "First");

  rig.press(Qt::Key_Return);
  EXPECT_TRUE(rig.presenter.visibleAlerts().empty()) << "Return presses the top alert's button";
  // Runs pending events before typing, so the focus can return to the field.
  settle();
  rig.type("ok");
  rig.click(beneathCentre);
  EXPECT_EQ(field->text(), QStringLiteral("ok")) << "the keyboard is where it was";
  // One click before the alerts and one after; the click made in between never arrived.
  EXPECT_EQ(beneathClicks, 2);

  rig.presenter.show({"Third", "", ""});
  // Qt has two key codes here: Key_Return for the main key and Key_Enter for the one on the
  // keypad.
  rig.press(Qt::Key_Enter);
  EXPECT_TRUE(rig.presenter.visibleAlerts().empty()) << "Enter too";
}

TEST(AlertPresenterTest, TheScreenIsDimmedAndTextsWrapInsideThePanel) {
  AlertRig rig;
  // The device identifier in the address has no place to break, yet stays inside the panel.
  rig.presenter.show({"<b>URL error</b>",
                      "No custom URL defined for http://127.0.0.1:43210/offer?user_device_id="
                      "8f14e45fceea167a5a36dedd4bea2543d0b6a1c9&x=<i>1</i>",
                      ""});
  const std::vector<AlertView*> views = rig.alertViews();
  ASSERT_EQ(views.size(), 1u);
  AlertView& alert = *views.front();
  auto* button = alert.findChild<QPushButton*>(QStringLiteral("alertButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Ok")) << "an alert without a button title gets Ok";
  EXPECT_TRUE(alert.panelRect().contains(button->geometry()));

  const QImage shot = rig.window.grab().toImage();
  // A point to the left of the panel serves as the reference for everything outside it.
  const QColor dimmedWhite = shot.pixelColor(5, 300);
  EXPECT_LT(dimmedWhite.lightness(), 200) << "the screen beneath is dimmed";
  // Together with the check above this allows a band only: the white must be darkened but not
  // blacked out.
  EXPECT_GT(dimmedWhite.lightness(), 80);
  // Everything outside the panel is the dimmed screen: no text runs over its edges.
  const QRect panel = alert.panelRect();
  for (int y = panel.top(); y <= panel.bottom(); ++y) {
    // QRect::right() is the last column inside, so right + 1 is the first one outside. Columns one
    // and three points out on both sides are compared over the full height of the panel.
    for (const int x : {panel.left() - 3, panel.left() - 1, panel.right() + 1, panel.right() + 3}) {
      ASSERT_EQ(shot.pixelColor(x, y), dimmedWhite) << x << "," << y;
    }
  }
  int inked = 0;
  // Counts dark pixels in the upper half only, where the title and message are expected.
  for (int y = panel.top(); y < panel.top() + panel.height() / 2; ++y) {
    for (int x = panel.left(); x <= panel.right(); ++x) {
      if (shot.pixelColor(x, y).lightness() < 100) ++inked;
    }
  }
  EXPECT_GT(inked, 200) << "the title and message are drawn";
  EXPECT_LT(shot.pixelColor(100, 5).lightness(), 20) << "the status bar lies under the dim too";
}

TEST(AlertPresenterTest, AlertsWaitForAWindowAndGoWithIt) {
  ManualScheduler scheduler;
  std::unique_ptr<Window> window;
  // The callback reads the local pointer anew at each call, so it gives null until the window is
  // made below.
  auto presenter = std::make_unique<QtAlertPresenter>([&] { return window.get(); });
  presenter->show({"Early", "before any window", "Ok"});
  EXPECT_TRUE(presenter->visibleAlerts().empty()) << "waiting, not shown";

  window = std::make_unique<Window>(device({320, 480}), scheduler);
  window->makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  settle();
  const auto alerts = presenter->visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Early");
  // Exactly one view: the waiting alert must not be shown twice.
  ASSERT_EQ(window->findChildren<AlertView*>().size(), 1);

  presenter->show({"Late", "", "Ok"});
  // unique_ptr::reset clears the pointer before it deletes the window, so the callback already
  // gives null while the alerts are being destroyed.
  window.reset();  // the alerts still up go with their window
  EXPECT_TRUE(presenter->visibleAlerts().empty());
  EXPECT_FALSE(presenter->dismissTopAlert());
  // The presenter outlives its window here, the reverse of the rig's order, and must not touch the
  // views that went with it.
  presenter.reset();
  settle();
}

}  // namespace
}  // namespace pellora::platform
