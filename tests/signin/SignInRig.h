#pragma once
// One sign-in screen shown in a window of a device profile, over a faked platform and faked
// sign-in components.

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include "fakes/FakeFacebookSignIn.h"
#include "fakes/FakeGoogleSignIn.h"
#include "fakes/FakePlatform.h"
#include "offers/PageCounter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Window.h"
#include "service/Settings.h"
#include "signin/LaunchCounter.h"
#include "signin/LoginViewController.h"

namespace pellora::signintest {

/// Runs what is queued for the event loop, deferred deletions included.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

/// A tap in the middle of the view, as the pointer would make it.
inline void tap(QWidget* view) {
  QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
  settle();
}

class SignInRig {
 public:
  static constexpr const char* kProbeHost = "probe.invalid";

  explicit SignInRig(const char* deviceName = "iphone")
      : fake(deviceName, kProbeHost),
        window(std::make_unique<platform::Window>(fake.device, fake.scheduler)) {
    settings.probeHost = kProbeHost;
    settings.googleSignInClientID = "client-for-sign-in.test";
    settings.facebookGraphHost = "graph.test";
  }
  SignInRig(const SignInRig&) = delete;
  SignInRig& operator=(const SignInRig&) = delete;
  ~SignInRig() {
    // Loads still running end first, while the screens are all there.
    for (const auto& connection : fake.loading.connections()) {
      if (!connection->ended()) connection->cancel();
    }
  }

  /// A new sign-in screen on this rig, its view not yet loaded.
  std::shared_ptr<LoginViewController> makeScreen() {
    return std::make_shared<LoginViewController>(
        SignInEnvironment{settings, fake.platform, facebook, google, pageCounter, launchCounter,
                          [this] { return window.get(); }});
  }
  /// Makes the screen the window's root and shows the window, as start-up does.
  void show() {
    screen = makeScreen();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    settle();
  }

  /// The spinners standing on the window now.
  std::vector<platform::ActivityIndicatorView*> indicators() const {
    std::vector<platform::ActivityIndicatorView*> shown;
    for (platform::View* view : window->subviews()) {
      auto* indicator = qobject_cast<platform::ActivityIndicatorView*>(view);
      if (indicator != nullptr && indicator->objectName().isEmpty() && indicator->isVisible()) {
        shown.push_back(indicator);
      }
    }
    return shown;
  }

  // Declared first, so it runs last: views taken out of their superviews are deleted at the
  // next turn of the event loop.
  struct FlushDeferredDeletes {
    ~FlushDeferredDeletes() { settle(); }
  } flushLast;
  fakes::FakePlatform fake;
  service::Settings settings;
  std::unique_ptr<platform::Window> window;
  fakes::FakeFacebookSignIn facebook;
  fakes::FakeGoogleSignIn google;
  offers::PageCounter pageCounter;
  signin::LaunchCounter launchCounter;
  std::shared_ptr<LoginViewController> screen;
};

}  // namespace pellora::signintest
