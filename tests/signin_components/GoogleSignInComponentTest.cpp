/*
 * Drives GoogleSignInComponent through whole sign-ins against the in-process provider and checks
 * what its delegate is told. The fixture builds the component on the harness's loader, clock and
 * browser; a test calls authenticate, runs events until the delegate has enough calls, then
 * compares them with the requests the provider recorded. Calls, requests and browser openings pile
 * up within a test, so the tests clear them or count from a mark.
 */
#include "platform/signin/GoogleSignInComponent.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/FormURLEncoding.h"
#include "tests/signin_components/SignInHarness.h"

namespace pellora::testing {
namespace {

using platform::GoogleSignInComponent;
using Kind = platform::SignInError::Kind;

// Keeps what each call brought in order of arrival, so that a test can check how often the
// delegate was told as well as what.
class RecordingGoogleDelegate final : public platform::GoogleSignInDelegate {
 public:
  struct Call {
    std::optional<platform::GoogleAuthentication> authentication;
    std::optional<platform::SignInError> error;
  };
  void finishedWithAuth(const std::optional<platform::GoogleAuthentication>& authentication,
                        const std::optional<platform::SignInError>& error) override {
    calls.push_back({authentication, error});
  }
  std::vector<Call> calls;
};

class GoogleSignInComponentTest : public SignInTest {
 public:
  GoogleSignInComponentTest() { makeComponent("s3cret"); }

  // Replaces the component with one that uses the given client secret. Adding the secret to
  // extraSecrets makes TearDown search the log for it too, unless it is shorter than four
  // characters.
  void makeComponent(std::string secret) {
    extraSecrets.push_back(secret);
    // The old component goes first, so that two never share the loader, clock and browser.
    google.reset();
    platform::GoogleSignInConfig config;
    config.authorizeURL = provider.authorizeURL();
    config.tokenURL = provider.tokenURL();
    config.clientSecret = std::move(secret);
    config.userInfoBaseURL = provider.userInfoBaseURL();
    google = std::make_unique<GoogleSignInComponent>(
        config, platform::CodeFlowEnvironment{
                    loading, scheduler, browser, [this](const platform::URL& url) {
                      // Looks google up when a URL arrives, not when the lambda is made, so it
                      // reaches the component that is still being built here.
                      return google->handleURL(url, "browser", std::nullopt);
                    }});
    // As the sign-in screen sets it up.
    google->setShouldFetchGooglePlusUser(true);
    google->setClientID("google-client");
    google->setScopes({std::string(platform::kGoogleScopePlusLogin)});
    google->setDelegate(delegate);
    google->setShouldFetchGoogleUserEmail(true);
  }

  // More calls than count satisfy this too, so the tests check the exact size afterwards where it
  // matters.
  bool waitForCalls(std::size_t count) {
    return runEventsUntil([&] { return delegate->calls.size() >= count; });
  }

  // The form of the latest token request, or an empty map if there was none. Clearing at each
  // match leaves the last request's fields alone; of a name sent twice, the later value stays.
  std::map<std::string, std::string> lastTokenForm() {
    std::map<std::string, std::string> form;
    for (const WireRequest& request : provider.requests()) {
      if (!request.target.starts_with("/token")) continue;
      EXPECT_EQ(request.method, "POST");
      form.clear();
      const auto pairs = platform::formURLDecodePairs(request.body);
      for (const auto& [name, value] : pairs.value()) form[name] = value;
    }
    return form;
  }

  // The fixture holds its own reference, so the calls stay readable after the component's delegate
  // is cleared.
  std::shared_ptr<RecordingGoogleDelegate> delegate = std::make_shared<RecordingGoogleDelegate>();
  std::unique_ptr<GoogleSignInComponent> google;
};

TEST_F(GoogleSignInComponentTest, SignsInWithTheAddressOfTheIDTokenOrElseOfTheUserInfo) {
  const struct {
    const char* name;
    std::optional<std::string> idTokenEmail;
    std::string secret;
    std::string email;
  } rows[] = {
      {"an ID token with the address", "id@example.com", "s3cret", "id@example.com"},
      {"no ID token, no client secret", std::nullopt, "", "info@example.com"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    delegate->calls.clear();
    provider.setIDTokenEmail(row.idTokenEmail);
    provider.setUserEmail("info@example.com");
    makeComponent(row.secret);
    // The provider's list spans both rows, so the user info count below starts from this mark.
    const std::size_t requestsBefore = provider.requests().size();

    google->authenticate();
    // The result has to come from the event loop, not from inside authenticate.
    EXPECT_TRUE(delegate->calls.empty());
    ASSERT_TRUE(waitForCalls(1));
    ASSERT_EQ(delegate->calls.size(), 1u);
    const auto& call = delegate->calls[0];
    EXPECT_FALSE(call.error);
    ASSERT_TRUE(call.authentication);
    EXPECT_EQ(call.authentication->userEmail, row.email);
    EXPECT_TRUE(call.authentication->accessToken.starts_with("EAAtok"));
    ASSERT_TRUE(google->authentication());
    EXPECT_EQ(google->authentication()->accessToken, call.authentication->accessToken);

    const auto query = provider.authorizations().back().query;
    EXPECT_EQ(query.at("client_id"), "google-client");
    // The fixture sets a single scope; the component is expected to add the other three after it.
    EXPECT_EQ(query.at("scope"), "https://www.googleapis.com/auth/plus.login openid email profile");
    const auto form = lastTokenForm();
    EXPECT_EQ(form.at("grant_type"), "authorization_code");
    EXPECT_EQ(form.at("client_id"), "google-client");
    // Without a secret the field must be absent, not sent empty.
    EXPECT_EQ(form.count("client_secret"), row.secret.empty() ? 0u : 1u);
    if (!row.secret.empty()) {
      EXPECT_EQ(form.at("client_secret"), row.secret);
    }
    // OAuth 2.0 requires the token request to repeat the redirect_uri of the authorization
    // request.
    EXPECT_EQ(form.at("redirect_uri"), query.at("redirect_uri"));
    EXPECT_FALSE(form.at("code_verifier").empty());

    const auto requests = provider.requests();
    std::size_t userInfo = 0;
    for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
      if (!requests[i].target.starts_with("/oauth2/v1/userinfo")) continue;
      ++userInfo;
      // An exact match, so a token put in the query string would fail here; it belongs in the
      // header checked next.
      EXPECT_EQ(requests[i].target, "/oauth2/v1/userinfo");
      EXPECT_EQ(requests[i].values("Authorization"),
                std::vector<std::string>{"Bearer " + call.authentication->accessToken});
    }
    EXPECT_EQ(userInfo, row.idTokenEmail ? 0u : 1u);
  }
}

// All rows run on one component, so this also shows that a failed attempt leaves it able to start
// another.
TEST_F(GoogleSignInComponentTest, EveryFailureReachesTheDelegateOnceWithAnError) {
  const struct {
    const char* name;
    std::function<void(GoogleSignInComponentTest&)> arrange;
    Kind kind;
  } rows[] = {
      {"consent refused",
       [](GoogleSignInComponentTest& t) { t.provider.setConsent(TestProvider::Consent::Refused); },
       Kind::Cancelled},
      {"the token endpoint refuses",
       [](GoogleSignInComponentTest& t) {
         t.provider.setTokenFault(TestProvider::TokenFault::ExpiredCode);
       },
       Kind::Refused},
      {"the browser does not start",
       [](GoogleSignInComponentTest& t) {
         t.browser.setMode(FollowingBrowser::Mode::DoesNotStart);
       },
       Kind::BrowserUnavailable},
      {"the browser never comes back",
       [](GoogleSignInComponentTest& t) {
         t.browser.setMode(FollowingBrowser::Mode::NeverComesBack);
       },
       Kind::TimedOut},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    delegate->calls.clear();
    // Undoes what the row before arranged, as the rows share the provider and the browser.
    provider.setConsent(TestProvider::Consent::Given);
    provider.setTokenFault(TestProvider::TokenFault::None);
    browser.setMode(FollowingBrowser::Mode::Follows);
    row.arrange(*this);

    google->authenticate();
    if (row.kind == Kind::TimedOut) {
      // The attempt must have reached the browser before the manual clock moves; the 300 seconds
      // then pass without real waiting.
      ASSERT_TRUE(runEventsUntil([&] { return !browser.opened().empty(); }));
      scheduler.advance(300.0);
    }
    ASSERT_TRUE(waitForCalls(1));
    // One more round of events, so that a second call still queued would show in the count.
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_FALSE(delegate->calls[0].authentication);
    ASSERT_TRUE(delegate->calls[0].error);
    EXPECT_EQ(delegate->calls[0].error->kind, row.kind);
    // Openings left from this row would satisfy a later wait on opened() at once, before the new
    // attempt had got that far.
    browser.clear();
  }

  // With no delegate at the end, nothing is told.
  delegate->calls.clear();
  browser.setMode(FollowingBrowser::Mode::DoesNotStart);
  google->setDelegate({});
  google->authenticate();
  ASSERT_TRUE(runEventsUntil([&] { return !browser.opened().empty(); }));
  QCoreApplication::processEvents();  // the failure, then the completion that tells no one
  QCoreApplication::processEvents();
  EXPECT_TRUE(delegate->calls.empty());
}

// Two sign-ins in a row get different access tokens. The third is left hanging and the fourth
// replaces it, so the delegate hears of the third's cancellation before the fourth's success.
TEST_F(GoogleSignInComponentTest, SignInsFollowEachOtherAndANewOneEndsTheOneRunning) {
  google->authenticate();
  ASSERT_TRUE(waitForCalls(1));
  google->authenticate();
  ASSERT_TRUE(waitForCalls(2));
  EXPECT_FALSE(delegate->calls[1].error);
  EXPECT_NE(delegate->calls[0].authentication->accessToken,
            delegate->calls[1].authentication->accessToken);

  browser.setMode(FollowingBrowser::Mode::NeverComesBack);
  google->authenticate();
  // Nothing clears opened() in this test, so a size of 3 means the third attempt has reached the
  // browser. The mode may change only after that, or the third might follow its redirects too.
  ASSERT_TRUE(runEventsUntil([&] { return browser.opened().size() == 3; }));
  browser.setMode(FollowingBrowser::Mode::Follows);
  google->authenticate();
  ASSERT_TRUE(waitForCalls(4));
  QCoreApplication::processEvents();
  ASSERT_EQ(delegate->calls.size(), 4u);
  ASSERT_TRUE(delegate->calls[2].error);
  EXPECT_EQ(delegate->calls[2].error->kind, Kind::Cancelled);
  EXPECT_FALSE(delegate->calls[3].error);
  // The attempt that was cut short counts as well.
  EXPECT_EQ(google->attemptsStarted(), 4u);
  EXPECT_EQ(google->authentication()->accessToken, delegate->calls[3].authentication->accessToken);
}

}  // namespace
}  // namespace pellora::testing
