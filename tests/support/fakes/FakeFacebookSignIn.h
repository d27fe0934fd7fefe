#pragma once
// The Facebook component for tests: real login views, a session the test opens and closes, the
// three events delivered on the test's word, and a scripted answer to handed-back URLs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>

#include "platform/json/Value.h"
#include "platform/signin/FacebookLoginView.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/signin/FacebookSignIn.h"
#include "platform/ui/Bundle.h"

namespace pellora::fakes {

class FakeFacebookSignIn final : public platform::FacebookSignIn {
 public:
  struct Offer {
    std::string url;
    std::string sourceApplication;
  };

  /// Its view classes are known to interface files from here on, as the real component's are.
  FakeFacebookSignIn() { prepareViewClasses(); }

  platform::FacebookLoginView* makeLoginView(std::vector<std::string> readPermissions) override {
    auto* view = new platform::FacebookLoginView();
    view->setReadPermissions(std::move(readPermissions));
    view->setTapHandler([this](platform::FacebookLoginView&) { ++taps_; });
    view->showSignedIn(sessionOpen_);
    if (decorate_) decorate_(*view);
    loginViews_.emplace_back(view);
    return view;
  }
  /// Runs on every login view made from now on, before it is handed out.
  void setLoginViewDecorator(std::function<void(platform::FacebookLoginView&)> decorate) {
    decorate_ = std::move(decorate);
  }
  bool activeSessionIsOpen() const override { return sessionOpen_; }
  std::vector<std::string> activeSessionPermissions() const override {
    return sessionOpen_ ? permissions_ : std::vector<std::string>{};
  }
  bool handleOpenURL(const platform::URL& url, std::string_view sourceApplication) override {
    offers_.push_back({url.absoluteString(), std::string(sourceApplication)});
    return takes_;
  }

  /// Opens the session as a sign-in would, without telling any view.
  void openSession(std::vector<std::string> permissions = {"public_profile", "email"}) {
    sessionOpen_ = true;
    permissions_ = std::move(permissions);
  }
  void closeSession() { sessionOpen_ = false; }

  /// Delivers the events of an opened session to the delegate of every live login view: the
  /// signed-in event, then the user's information.
  void deliverSignIn(const json::Object& user) {
    for (const auto& view : liveViews()) {
      view->showSignedIn(true);
      if (auto delegate = view->delegate()) delegate->loginViewShowingLoggedInUser(*view);
    }
    for (const auto& view : liveViews()) {
      if (auto delegate = view->delegate()) delegate->loginViewFetchedUserInfo(*view, user);
    }
  }
  void deliverError(const platform::SignInError& error) {
    for (const auto& view : liveViews()) {
      if (auto delegate = view->delegate()) delegate->loginViewHandleError(*view, error);
    }
  }

  void setTakesURLs(bool takes) { takes_ = takes; }
  [[nodiscard]] const std::vector<Offer>& offers() const { return offers_; }
  /// The login views made that are still alive, oldest first.
  [[nodiscard]] std::vector<platform::FacebookLoginView*> liveViews() const {
    std::vector<platform::FacebookLoginView*> views;
    for (const auto& view : loginViews_) {
      if (view) views.push_back(view.data());
    }
    return views;
  }
  [[nodiscard]] int taps() const { return taps_; }

 protected:
  void registerViewClasses() override {
    platform::Bundle::registerViewClass("FacebookProfilePictureView", [](QWidget* parent) {
      return new platform::FacebookProfilePictureView(parent);
    });
    platform::Bundle::registerViewClass("FacebookLoginView", [](QWidget* parent) {
      return new platform::FacebookLoginView(parent);
    });
  }

 private:
  bool sessionOpen_ = false;
  std::vector<std::string> permissions_;
  bool takes_ = false;
  std::vector<Offer> offers_;
  std::vector<QPointer<platform::FacebookLoginView>> loginViews_;
  std::function<void(platform::FacebookLoginView&)> decorate_;
  int taps_ = 0;
};

}  // namespace pellora::fakes
