#pragma once
// The Google shared sign-in object for tests: authenticate records the settings it was started
// with, the test ends the attempt, and handed-back URLs get a scripted answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Value.h"
#include "platform/signin/GoogleSignIn.h"

namespace pellora::fakes {

class FakeGoogleSignIn final : public platform::GoogleSignIn {
 public:
  struct Offer {
    std::string url;
    std::string sourceApplication;
    std::optional<json::Value> annotation;
  };
  /// The settings an attempt was started with.
  struct Attempt {
    std::string clientID;
    std::vector<std::string> scopes;
    bool fetchesGooglePlusUser = false;
    bool fetchesUserEmail = false;
    bool hadDelegate = false;
  };

  /// Its view class is known to interface files from here on, as the real component's is.
  FakeGoogleSignIn() { prepareViewClasses(); }

  void authenticate() override {
    noteAttemptStarted();
    attempts_.push_back({clientID(), scopes(), shouldFetchGooglePlusUser(),
                         shouldFetchGoogleUserEmail(), delegate() != nullptr});
  }
  bool handleURL(const platform::URL& url, std::string_view sourceApplication,
                 const std::optional<json::Value>& annotation) override {
    offers_.push_back({url.absoluteString(), std::string(sourceApplication), annotation});
    return takes_;
  }

  /// Ends the running attempt signed in, as the component would.
  void succeed(std::string email, std::string accessToken) {
    setAuthentication(platform::GoogleAuthentication{std::move(email), std::move(accessToken)});
    if (auto target = delegate()) target->finishedWithAuth(authentication(), std::nullopt);
  }
  /// Ends the running attempt with an error.
  void fail(platform::SignInError error) {
    if (auto target = delegate()) target->finishedWithAuth(std::nullopt, error);
  }

  void setTakesURLs(bool takes) { takes_ = takes; }
  [[nodiscard]] const std::vector<Offer>& offers() const { return offers_; }
  [[nodiscard]] const std::vector<Attempt>& attempts() const { return attempts_; }

 private:
  bool takes_ = false;
  std::vector<Offer> offers_;
  std::vector<Attempt> attempts_;
};

}  // namespace pellora::fakes
