#include "platform/signin/FacebookSignInComponent.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "platform/signin/FacebookLoginView.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/ui/Button.h"
#include "tests/signin_components/SignInHarness.h"

namespace pellora::testing {
namespace {

using platform::FacebookSignInComponent;
using Kind = platform::SignInError::Kind;
const std::string kTokenKey(FacebookSignInComponent::kTokenKey);

/// A login view's delegate that records what it was told, and the session at that moment.
class RecordingDelegate final : public platform::FacebookLoginViewDelegate {
 public:
  // Keeps a reference to the component, so a delegate is of use only as long as the component it
  // was made with. makeComponent() destroys the current one, and tests that call it again need a
  // new delegate.
  explicit RecordingDelegate(const FacebookSignInComponent& component) : component_(component) {}

  void loginViewShowingLoggedInUser(platform::FacebookLoginView&) override {
    events.push_back("showing");
  }
  void loginViewFetchedUserInfo(platform::FacebookLoginView&,
                                const json::Object& fetched) override {
    events.push_back("user");
    user = fetched;
    // Asked inside the callback, because the order matters: the session and its permissions must
    // already be in place when the user arrives. A check after the wait could not tell whether
    // they were set too late.
    permissions = component_.activeSessionPermissions();
    sessionWasOpen = component_.activeSessionIsOpen();
  }
  void loginViewHandleError(platform::FacebookLoginView&,
                            const platform::SignInError& error) override {
    events.push_back("error");
    errors.push_back(error);
  }

  std::vector<std::string> events;
  json::Object user;
  std::vector<std::string> permissions;
  bool sessionWasOpen = false;
  std::vector<platform::SignInError> errors;

 private:
  const FacebookSignInComponent& component_;
};

class FacebookSignInComponentTest : public SignInTest {
 public:
  FacebookSignInComponentTest() { makeComponent(); }

  void makeComponent() {
    // The old component goes before the new one is built, so two of them never share the keyring
    // and the browser.
    facebook.reset();
    platform::FacebookSignInConfig config;
    config.appID = "fb-app";
    config.authorizeURL = provider.authorizeURL();
    config.tokenURL = provider.tokenURL();
    config.graphBaseURL = provider.graphBaseURL();
    // The callback reads the facebook member when the browser comes back, not when it is created,
    // so it reaches the component in place at that moment.
    facebook = std::make_unique<FacebookSignInComponent>(
        config,
        platform::CodeFlowEnvironment{
            loading, scheduler, browser,
            [this](const platform::URL& url) { return facebook->handleOpenURL(url, "browser"); }},
        keyring);
  }

  /// A login view of the component with a recording delegate, as the sign-in screen makes it.
  std::shared_ptr<RecordingDelegate> makeView(std::vector<std::string> permissions = {}) {
    views.emplace_back(facebook->makeLoginView(std::move(permissions)));
    auto delegate = std::make_shared<RecordingDelegate>(*facebook);
    views.back()->setDelegate(delegate);
    return delegate;
  }
  // Emits the button's signal directly, so the view need not be on screen. The index follows the
  // order in which the views were made, and a wrong one throws.
  void tap(std::size_t view = 0) { Q_EMIT views.at(view)->button()->clicked(); }

  // Matches a complete entry such as "read " followed by the key. The record covers all calls so
  // far, so an earlier identical call satisfies it too.
  bool keyringHas(const std::string& call) {
    return std::find(keyring.calls().begin(), keyring.calls().end(), call) != keyring.calls().end();
  }

  std::unique_ptr<FacebookSignInComponent> facebook;
  std::vector<std::unique_ptr<platform::FacebookLoginView>> views;
};

TEST_F(FacebookSignInComponentTest, ATapSignsInWithTheEventsInOrderAndTheNextTapSignsOut) {
  auto delegate = makeView();
  // Lets the look for a kept token finish before the tap. The keyring is empty, so nothing may
  // reach the delegate by itself.
  ASSERT_TRUE(runEventsUntil([&] { return keyringHas("read " + kTokenKey); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(delegate->events.empty());

  tap();
  ASSERT_TRUE(runEventsUntil([&] { return delegate->events.size() >= 2; }));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"showing", "user"}));
  EXPECT_TRUE(delegate->sessionWasOpen);
  EXPECT_EQ(delegate->permissions, (std::vector<std::string>{"public_profile", "email"}));
  EXPECT_EQ(delegate->user.find("id")->asString() ? *delegate->user.find("id")->asString() : "",
            "1001");
  EXPECT_EQ(*delegate->user.find("location")->find("name")->asString(), "London");
  EXPECT_TRUE(views[0]->showsSignedIn());
  // The page in the browser arrives independently of the delegate's events, so it needs a wait of
  // its own.
  ASSERT_TRUE(waitForPages(1));
  EXPECT_EQ(browser.pages().back().statusCode, 200);
  EXPECT_NE(browser.pages().back().body.find("signed in to Pellora with Facebook"),
            std::string::npos);

  const auto authorization = provider.authorizations().back().query;
  EXPECT_EQ(authorization.at("client_id"), "fb-app");
  // The view was made without permissions, so these two are the defaults, joined by a comma.
  EXPECT_EQ(authorization.at("scope"), "public_profile,email");
  // The token is stored after the delegate has heard of the user, perhaps some events later, so
  // its arrival is awaited before it is read.
  ASSERT_TRUE(runEventsUntil([&] { return keyring.secrets().count(kTokenKey) == 1; }));
  const std::string token = keyring.secrets().at(kTokenKey);
  for (const WireRequest& request : provider.requests()) {
    SCOPED_TRACE(request.target);
    // The code is exchanged with a PKCE verifier, which takes the place of a client secret: an
    // installed application cannot keep one hidden.
    if (request.target.starts_with("/token")) {
      EXPECT_EQ(request.method, "GET");
      EXPECT_NE(request.target.find("code_verifier="), std::string::npos);
      EXPECT_EQ(request.target.find("client_secret"), std::string::npos);
    }
    if (request.target.starts_with("/graph/me")) {
      EXPECT_EQ(request.values("Authorization"), std::vector<std::string>{"Bearer " + token});
    }
    // The token may travel in the Authorization header but in no request's address. It is encoded
    // before the search because that is the form it would have there.
    EXPECT_EQ(request.target.find(platform::formURLEncode(token)), std::string::npos);
  }

  tap();
  // Signing out closes the session at once, while the removal from the keyring finishes later and
  // is awaited below.
  EXPECT_FALSE(facebook->activeSessionIsOpen());
  EXPECT_TRUE(facebook->activeSessionPermissions().empty());
  EXPECT_FALSE(views[0]->showsSignedIn());
  ASSERT_TRUE(runEventsUntil([&] { return keyring.secrets().empty(); }));
  EXPECT_TRUE(keyringHas("remove " + kTokenKey));

  // A view's own read permissions are what the next sign-in asks for.
  auto second = makeView({"public_profile", "user_photos"});
  tap(1);
  ASSERT_TRUE(runEventsUntil([&] { return second->events.size() >= 2; }));
  EXPECT_EQ(provider.authorizations().back().query.at("scope"), "public_profile,user_photos");
}

TEST_F(FacebookSignInComponentTest, AKeptTokenIsReopenedByItselfOnceTheDelegateIsSet) {
  const std::string token = provider.issueToken();
  // Placed before the view is made, as if an earlier run had left it there.
  keyring.secrets()[kTokenKey] = token;
  views.emplace_back(facebook->makeLoginView({}));
  EXPECT_FALSE(facebook->activeSessionIsOpen());
  auto delegate = std::make_shared<RecordingDelegate>(*facebook);
  views.back()->setDelegate(delegate);

  ASSERT_TRUE(runEventsUntil([&] { return delegate->events.size() >= 2; }));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"showing", "user"}));
  EXPECT_EQ(delegate->permissions, (std::vector<std::string>{"public_profile", "email"}));
  EXPECT_TRUE(views[0]->showsSignedIn());
  // Reopening uses the kept token alone: the browser is not opened, and the token stays in the
  // keyring unchanged.
  EXPECT_TRUE(browser.opened().empty());
  EXPECT_EQ(keyring.secrets().at(kTokenKey), token);
}

TEST_F(FacebookSignInComponentTest, AKeptTokenThatTheGraphRefusesIsForgotten) {
  const std::string token = provider.issueToken();
  // The token was issued and then withdrawn, so the keyring holds one that looks good until the
  // graph is asked.
  provider.revoke(token);
  keyring.secrets()[kTokenKey] = token;
  auto delegate = makeView();

  ASSERT_TRUE(runEventsUntil([&] { return keyringHas("remove " + kTokenKey); }));
  ASSERT_TRUE(runEventsUntil([&] { return keyring.secrets().empty(); }));
  // The user did not ask for this sign-in, so its failure is silent: the delegate hears of no
  // error.
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_FALSE(facebook->activeSessionIsOpen());
  EXPECT_FALSE(views[0]->showsSignedIn());

  // A new view does not try it again.
  const std::size_t graphRequests = provider.requests().size();
  makeView();
  ASSERT_TRUE(runEventsUntil([&] {
    // One read for each view made. The second finds nothing, so the number of provider requests
    // must stay where it was.
    return std::count(keyring.calls().begin(), keyring.calls().end(), "read " + kTokenKey) == 2;
  }));
  // Gives a request that was started wrongly the chance to be seen before the count is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(provider.requests().size(), graphRequests);
}

TEST_F(FacebookSignInComponentTest, WithoutAWorkingKeyringSignInWorksAndIsNotRemembered) {
  const struct {
    const char* name;
    fakes::FakeKeyring::Mode mode;
  } rows[] = {{"unavailable", fakes::FakeKeyring::Mode::Unavailable},
              {"never answers", fakes::FakeKeyring::Mode::NeverAnswers}};
  std::vector<std::string> tokens;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // These views belong to the component that makeComponent() is about to replace, so they go
    // first.
    views.clear();
    keyring.setMode(row.mode);
    makeComponent();
    auto delegate = makeView();
    QCoreApplication::processEvents();
    scheduler.advance(10.0);  // a keyring that never answers has had its time

    // The second round shows that signing out without a keyring leaves the component able to sign
    // in again.
    for (int round = 0; round < 2; ++round) {
      delegate->events.clear();
      tap();
      ASSERT_TRUE(runEventsUntil([&] { return delegate->events.size() >= 2; }));
      EXPECT_EQ(delegate->events, (std::vector<std::string>{"showing", "user"}));
      EXPECT_TRUE(facebook->activeSessionIsOpen());
      // The keyring may be left waiting after the sign-in as well as after the sign-out, so the
      // clock is moved past its limit each time.
      scheduler.advance(10.0);
      tap();  // signs out
      scheduler.advance(10.0);
    }
    EXPECT_TRUE(keyring.secrets().empty());
  }
  facebook.reset();

  // Not in a plain file either: nothing where the application keeps files holds a token.
  const std::vector<std::string> secrets = provider.secretsSeen();
  for (const auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
                              QStandardPaths::CacheLocation}) {
    QDirIterator files(QStandardPaths::writableLocation(location), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      for (const std::string& secret : secrets) {
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(secret)))
            << file.fileName().toStdString();
      }
    }
  }
  const auto& texts = log.texts();
  // Each component goes through two sign-ins and two sign-outs but reports the keyring only once,
  // which makes two lines for the two rows.
  EXPECT_EQ(std::count_if(
                texts.begin(), texts.end(),
                [](const std::string& text) { return text.find("keyring") != std::string::npos; }),
            2)
      << "one line for each component";
}

TEST_F(FacebookSignInComponentTest, AFailedOrCancelledSignInReachesTheDelegateAsAnError) {
  auto delegate = makeView();
  provider.setConsent(TestProvider::Consent::Refused);
  tap();
  ASSERT_TRUE(runEventsUntil([&] { return delegate->errors.size() >= 1; }));
  // A refusal on the provider's page counts as a cancellation and not as Kind::Refused.
  EXPECT_EQ(delegate->errors[0].kind, Kind::Cancelled);
  EXPECT_FALSE(facebook->activeSessionIsOpen());

  // A tap while a sign-in runs ends it, cancelled, before the new one starts.
  browser.setMode(FollowingBrowser::Mode::NeverComesBack);
  tap();
  // The refused sign-in opened the first page and this one the second. The browser does not come
  // back, so this sign-in is still running at the next tap.
  ASSERT_TRUE(runEventsUntil([&] { return browser.opened().size() == 2; }));
  tap();
  ASSERT_TRUE(runEventsUntil([&] { return delegate->errors.size() >= 2; }));
  EXPECT_EQ(delegate->errors[1].kind, Kind::Cancelled);
  // The last tap also started a third sign-in. Nobody answers it, so it ends when 300 seconds have
  // passed on the manual clock.
  scheduler.advance(300.0);
  ASSERT_TRUE(runEventsUntil([&] { return delegate->errors.size() >= 3; }));
  EXPECT_EQ(delegate->errors[2].kind, Kind::TimedOut);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"error", "error", "error"}));
}

TEST_F(FacebookSignInComponentTest, APictureViewShowsThePictureOfItsUser) {
  platform::FacebookProfilePictureView view;
  view.setPictureLoader(facebook->pictureLoader());
  // The slash and the space must stay inside one path segment, as %2F and %20; a bare slash would
  // split the id and ask for another address.
  view.setProfileID("10/01 x");
  ASSERT_TRUE(runEventsUntil([&] { return !view.picture().isNull(); }));
  EXPECT_EQ(provider.requests().back().target, "/graph/10%2F01%20x/picture");
  view.setProfileID(std::nullopt);
  // Checked without running events: taking the user away clears the picture at once.
  EXPECT_TRUE(view.picture().isNull());
}

}  // namespace
}  // namespace pellora::testing
