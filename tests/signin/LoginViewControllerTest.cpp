// The sign-in screen in real widgets on the offscreen platform: its view by model name, the
// restyled login view, the launch counter, the terms page and the memory warning.
#include "signin/LoginViewController.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "SignInRig.h"
#include "fakes/LogCapture.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/signin/GoogleSignInButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace pellora::signintest {
namespace {

using platform::ControlState;
using platform::Rect;

// Keeps the order in which the texts were captured, so callers can check the sequence of log lines
// as well as their content.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& texts,
                                           std::string_view prefix) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    if (text.starts_with(prefix)) lines.push_back(text);
  }
  return lines;
}

TEST(LoginViewControllerTest, ModelNameChoosesTheInterfaceFileAndTheLoginViewsFrame) {
  const struct {
    const char* model;
    bool pad;
  } rows[] = {
      {"iPad", true}, {"iPad mini", true}, {"iPhone", false}, {"xiPad", false}, {"ipad", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.model);
    SignInRig rig(row.pad ? "ipad" : "iphone");
    // Overrides the model the device profile came with, so one profile can stand for several model
    // names. It has to happen before show(), which builds the screen and loads its view.
    rig.fake.device.model = row.model;
    rig.show();

    // The pad file's background is the large picture, the phone file's the small one.
    auto* background =
        rig.screen->view()->findChild<platform::ImageView*>(QStringLiteral("backgroundView"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->image(),
              platform::Image::named(row.pad ? "background_converted" : "background.png"));
    const Rect expected = row.pad ? Rect{{286, 420}, {196, 51}} : Rect{{63, 240}, {195, 57}};
    EXPECT_EQ(rig.screen->loginView()->frame(), expected);
    // The outlets point into the view that is shown.
    ASSERT_NE(rig.screen->signInButton(), nullptr);
    ASSERT_NE(rig.screen->profilePic(), nullptr);
    EXPECT_TRUE(rig.screen->view()->isAncestorOf(rig.screen->signInButton()));
    EXPECT_TRUE(rig.screen->view()->isAncestorOf(rig.screen->profilePic()));
  }
}

TEST(LoginViewControllerTest, LoginViewIsRestyledAndAddedAboveTheFilesViews) {
  SignInRig rig;
  // The component's view with a button, a label, a button subclass and another view.
  platform::Button* extraButton = nullptr;
  platform::View* other = nullptr;
  // Registered before show(), because both pointers above stay null until the decorator runs on
  // the login view, and the checks below dereference them.
  rig.facebook.setLoginViewDecorator([&](platform::FacebookLoginView& view) {
    extraButton = new platform::GoogleSignInButton(&view);
    // Gives the button a Selected picture to lose: the restyling must clear it, not merely set the
    // Normal one.
    extraButton->setBackgroundImageForState(platform::Image::named("bg1.png"),
                                            ControlState::Selected);
    other = new platform::ImageView(platform::Image::named("coin_blue.png"), &view);
    other->setFrame({{1, 2}, {3, 4}});
  });
  rig.show();

  platform::FacebookLoginView* login = rig.screen->loginView();
  ASSERT_NE(login, nullptr);
  const platform::Image facebook = platform::Image::named("facebook.png");
  // Both the component's own button and the GoogleSignInButton added by the decorator must be
  // restyled, so the restyling has to reach subclasses of Button too.
  for (platform::Button* button : {login->button(), extraButton}) {
    EXPECT_EQ(button->backgroundImageForState(ControlState::Normal), facebook);
    EXPECT_TRUE(button->backgroundImageForState(ControlState::Selected).isNull());
    EXPECT_TRUE(button->backgroundImageForState(ControlState::Highlighted).isNull());
  }
  // The label is blanked and shrunk to an empty frame, while the image view, being neither button
  // nor label, keeps its frame and picture.
  EXPECT_EQ(login->caption()->text(), "");
  EXPECT_EQ(login->caption()->frame(), (Rect{{0, 0}, {0, 0}}));
  EXPECT_EQ(other->frame(), (Rect{{1, 2}, {3, 4}}));
  EXPECT_EQ(dynamic_cast<platform::ImageView*>(other)->image(),
            platform::Image::named("coin_blue.png"));

  EXPECT_EQ(login->superview(), rig.screen->view());
  // Being last among the subviews is what counts here as lying above the views that came from the
  // interface file.
  EXPECT_EQ(rig.screen->view()->subviews().back(), login);
  EXPECT_TRUE(login->isVisible());
  EXPECT_EQ(login->delegate().get(), rig.screen.get());
  EXPECT_EQ(login->readPermissions(),
            (std::vector<std::string>{"public_profile", "email", "user_friends", "user_photos"}));
  // The optional must hold an empty list; an absent one would fail this comparison.
  EXPECT_EQ(rig.screen->googleProfiles(), std::vector<json::Object>{});
}

// Two counts are followed here: "hasRun" in the user defaults, which outlives a process, and the
// LaunchCounter, which starts at 0 in each one. A load raises the stored number by one, hands the
// result to the counter and logs what the counter held before.
TEST(LoginViewControllerTest, LaunchCounterCountsEveryLoadAndLogsTheProcesssCountBefore) {
  SignInRig rig;
  // The capture has to exist before show(), since the first "launchCount" line is written while
  // the view loads.
  fakes::LogCapture log;
  rig.show();
  EXPECT_EQ(rig.fake.userDefaults.integerForKey("hasRun"), 1);
  EXPECT_EQ(rig.launchCounter.launchCount(), 1);
  EXPECT_EQ(rig.fake.userDefaults.synchronizeCount(), 1);

  // A later launch: a new process, the defaults from before.
  signin::LaunchCounter nextProcess;
  // With 6 stored and a fresh counter, the load must store 7 yet log 0, which shows that the
  // logged number does not come from the defaults.
  rig.fake.userDefaults.setIntegerForKey(6, "hasRun");
  // Built by hand because makeScreen() hands over the rig's own counter, and this screen needs the
  // new one. Asking for view() is enough to load it; no window has to show it.
  auto later = std::make_shared<LoginViewController>(
      SignInEnvironment{rig.settings, rig.fake.platform, rig.facebook, rig.google, rig.pageCounter,
                        nextProcess, [&rig] { return rig.window.get(); }});
  (void)later->view();
  EXPECT_EQ(rig.fake.userDefaults.integerForKey("hasRun"), 7);

  // A second load within the first process logs what the first one stored.
  rig.fake.userDefaults.setIntegerForKey(1, "hasRun");
  // The rig's counter still holds 1 from show(), so this load logs 1 and stores 2.
  auto second = rig.makeScreen();
  (void)second->view();
  EXPECT_EQ(rig.fake.userDefaults.integerForKey("hasRun"), 2);

  // One line for each of the three loads, in order: the first screen, the later process, then the
  // second screen of the first process.
  EXPECT_EQ(linesStartingWith(log.texts(), "launchCount "),
            (std::vector<std::string>{"launchCount 0", "launchCount 0", "launchCount 1"}));
}

TEST(LoginViewControllerTest, TermsControlOpensTheTermsPageOrSaysWhyNot) {
  SignInRig rig;
  // Set before show(), so the address is in place when the screen is built from the settings.
  rig.settings.siteBaseURL = "http://site.test:8080";
  rig.show();
  auto* terms = rig.screen->view()->findChild<platform::Button*>(QStringLiteral("termsButton"));
  ASSERT_NE(terms, nullptr);

  tap(terms);
  EXPECT_EQ(rig.fake.urlOpener.opened(),
            std::vector<std::string>{"http://site.test:8080/site/termsandcondition"});
  EXPECT_TRUE(rig.fake.alerts.alerts().empty());

  // From here the opener refuses addresses, so the second tap must leave the list of opened pages
  // at one and raise an alert that quotes the address.
  rig.fake.urlOpener.setCanOpen(false);
  tap(terms);
  EXPECT_EQ(rig.fake.urlOpener.opened().size(), 1U);
  ASSERT_EQ(rig.fake.alerts.alerts().size(), 1U);
  const platform::Alert& alert = rig.fake.alerts.alerts().front();
  EXPECT_EQ(alert.title, "URL error");
  EXPECT_EQ(alert.message,
            "No custom URL defined for http://site.test:8080/site/termsandcondition");
  EXPECT_EQ(alert.cancelButtonTitle, "Ok");
}

TEST(LoginViewControllerTest, ReturnKeyClosesTheKeyboardOfAFieldWhoseDelegateIsTheScreen) {
  SignInRig rig;
  rig.show();
  auto* field = new platform::TextField();
  field->setDelegate(rig.screen.get(), rig.screen->lifetime());
  rig.screen->view()->addSubview(field);
  field->setFocus();
  ASSERT_TRUE(field->isFirstResponder());

  // Calls the delegate method directly first; the key press further down takes the whole way
  // through the widget. The field gives up focus each time, so it must be focused again in
  // between.
  EXPECT_TRUE(rig.screen->textFieldShouldReturn(*field));
  EXPECT_FALSE(field->isFirstResponder());

  field->setFocus();
  // The key goes to whichever widget holds the focus, so the test need not know whether that is
  // the field itself or a child of it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(field->isFirstResponder());
}

TEST(LoginViewControllerTest, MemoryWarningReleasesNothing) {
  SignInRig rig;
  rig.show();
  rig.screen->didReceiveMemoryWarning();
  EXPECT_NE(rig.screen->loginView(), nullptr);
  EXPECT_NE(rig.screen->signInButton(), nullptr);
  EXPECT_NE(rig.screen->profilePic(), nullptr);
  // Checks that the list is still present, whatever it contains.
  EXPECT_TRUE(rig.screen->googleProfiles().has_value());
}

}  // namespace
}  // namespace pellora::signintest
