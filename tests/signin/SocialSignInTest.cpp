// The sign-in screen's two roads to a signed-in user: the Facebook login view's events, the
// Google sign-in with its user-info read, and what each hands to the sign-up.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoopbackHTTPServer.h"
#include "SignInRig.h"
#include "fakes/LogCapture.h"
#include "platform/json/JSONReader.h"
#include "platform/net/QtURLLoadingSystem.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/signin/GoogleSignInButton.h"

namespace pellora::signintest {
namespace {

// The text must be a valid JSON object, since neither the parse result nor the object is checked
// before it is dereferenced.
json::Object object(std::string_view text) { return *json::parse(text).value->asObject(); }

// The screen is shown before each test body runs, so tests drive it through the Facebook and
// Google fakes and read the effects from the fake loader. Both helpers find sign-ups by the end of
// the URL.
class SocialSignInTest : public ::testing::Test, protected SignInRig {
 protected:
  SocialSignInTest() { show(); }

  // Puts the token in unescaped, which matches the address read only for plain tokens such as
  // "t1". The tests with special characters write the expected address out instead.
  std::string userInfoURL(const std::string& token) const {
    return settings.googleUserInfoBaseURL + "/oauth2/v1/userinfo?access_token=" + token;
  }
  std::size_t signupCount() const {
    std::size_t count = 0;
    for (const auto& request : fake.loading.connectionRequests()) {
      if (request.url.ends_with("/index.php/Api/Signup")) ++count;
    }
    return count;
  }
  // Searches from the newest request backwards. Without a sign-up it returns an empty string, so a
  // search in it fails the expectation instead of crashing the test.
  std::string lastSignupBody() const {
    for (auto it = fake.loading.connectionRequests().rbegin();
         it != fake.loading.connectionRequests().rend(); ++it) {
      if (it->url.ends_with("/index.php/Api/Signup")) return it->body;
    }
    return {};
  }
};

TEST_F(SocialSignInTest, FacebookUserInfoIsShownStoredAndSignedUpEachTime) {
  facebook.openSession({"public_profile", "email"});
  const json::Object first = object(
      R"({"id":"1001","name":"Ann","email":"ann@example.com","location":{"id":"3","name":"Oslo"}})");
  // Lacks the email and the location of the first user. The stored value must equal this object
  // exactly, so "Userdetails" is replaced and not merged.
  const json::Object second = object(R"({"id":"1002","name":"Bo"})");
  fakes::LogCapture log;
  facebook.deliverSignIn(first);
  facebook.deliverSignIn(second);

  EXPECT_EQ(signupCount(), 2U);
  EXPECT_EQ(fake.userDefaults.objectForKey("Userdetails"), json::Value(second));
  EXPECT_GE(fake.userDefaults.synchronizeCount(), 3) << "the launch counter's, then each user's";
  ASSERT_NE(screen->profilePic(), nullptr);
  EXPECT_EQ(screen->profilePic()->profileID(), "1002");
  EXPECT_NE(lastSignupBody().find("social_provider_id=1002"), std::string::npos);

  const auto& texts = log.texts();
  // The first five lines belong to the first event, since both users are delivered after capturing
  // began. The remaining lines are not compared in full.
  const std::vector<std::string> firstEvent(texts.begin(), texts.begin() + 5);
  // The doubled backslashes are meant: the logged line ends in a backslash and the letter n,
  // twice, and holds no line breaks.
  EXPECT_EQ(firstEvent, (std::vector<std::string>{
                            "Logged In", "permissions::[\"public_profile\",\"email\"]",
                            "user details: " + json::toCompactJSON(json::Value(first)),
                            "location:Location: Oslo\\n\\n", "internet connection available"}));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "location:Location: (null)\\n\\n"), texts.end())
      << "the line is written without a location too";
}

// The first user sets the picture to 1001, so the second has to clear it; a picture view that
// merely ignored a missing id would keep showing the earlier user. The sign-up goes out for both.
TEST_F(SocialSignInTest, FacebookUserWithoutAnIDGivesThePictureNoUser) {
  facebook.openSession();
  facebook.deliverSignIn(object(R"({"id":"1001"})"));
  facebook.deliverSignIn(object(R"({"name":"No Id"})"));
  ASSERT_NE(screen->profilePic(), nullptr);
  EXPECT_EQ(screen->profilePic()->profileID(), std::nullopt);
  EXPECT_EQ(signupCount(), 2U);
}

// Comparing the complete log shows that a single line is written, and the zero counts show that an
// error neither signs up nor raises an alert.
TEST_F(SocialSignInTest, FacebookErrorIsOneLineAndNothingElse) {
  fakes::LogCapture log;
  facebook.deliverError({platform::SignInError::Kind::Refused, "The provider refused the code"});
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{
                "The Facebook login view met an error: The provider refused the code"});
  EXPECT_EQ(signupCount(), 0U);
  EXPECT_TRUE(fake.alerts.alerts().empty());
}

TEST_F(SocialSignInTest, GooglePlusActionSetsUpTheSharedObjectAndStartsOneSignIn) {
  // A different client id is set beforehand, so the value found in the attempt shows that the
  // action replaces it.
  google.setClientID("client-for-start-up.test");
  screen->LoginGooglePlus(nullptr);
  ASSERT_EQ(google.attempts().size(), 1U);
  const auto& attempt = google.attempts().front();
  EXPECT_EQ(attempt.clientID, "client-for-sign-in.test");
  EXPECT_EQ(attempt.scopes, std::vector<std::string>{"https://www.googleapis.com/auth/plus.login"});
  EXPECT_TRUE(attempt.fetchesGooglePlusUser);
  EXPECT_TRUE(attempt.fetchesUserEmail);
  // Recorded when the attempt was made, so the delegate must be set before the sign-in starts.
  // Setting it afterwards would satisfy the next expectation but not this one.
  EXPECT_TRUE(attempt.hadDelegate);
  EXPECT_EQ(google.delegate().get(), screen.get());

  // The Google button is wired to the action: one tap, one sign-in.
  ASSERT_NE(screen->signInButton(), nullptr);
  tap(screen->signInButton());
  EXPECT_EQ(google.attempts().size(), 2U);
}

TEST_F(SocialSignInTest, GoogleSignInsAppendTheirProfilesInOrderAndEachSignsUp) {
  fake.loading.setText(userInfoURL("t1"), R"({"id":"1","name":"One"})");
  fake.loading.setText(userInfoURL("t2"), R"({"id":"2","name":"Two"})");
  screen->LoginGooglePlus(nullptr);
  // Starts after the first action, so the captured lines begin with the completion of the first
  // sign-in.
  fakes::LogCapture log;
  google.succeed("one@gmail.test", "t1");
  screen->LoginGooglePlus(nullptr);
  google.succeed("two@gmail.test", "t2");

  ASSERT_TRUE(screen->googleProfiles());
  EXPECT_EQ(*screen->googleProfiles(),
            (std::vector<json::Object>{object(R"({"id":"1","name":"One"})"),
                                       object(R"({"id":"2","name":"Two"})")}));
  EXPECT_EQ(signupCount(), 2U);
  const auto& texts = log.texts();
  const std::vector<std::string> completion(texts.begin(), texts.begin() + 5);
  const std::string auth = "<GoogleAuthentication userEmail=one@gmail.test accessToken=<hidden>>";
  // The two "Received" lines look alike but differ in the case of "error" and in the "==", so each
  // is matched as it is written.
  EXPECT_EQ(completion,
            (std::vector<std::string>{
                "Received Error (null) and auth object==" + auth, "email Email: one@gmail.test ",
                "Received error (null) and auth object " + auth, R"({"id":"1","name":"One"})",
                "internet connection available"}));
  // Searches each line for the first access token, which the log must show only as <hidden>. The
  // profiles and addresses used here must therefore not contain "t1" themselves.
  for (const std::string& text : texts) EXPECT_EQ(text.find("t1"), std::string::npos) << text;
}

// The list of profiles exists but is empty, and no user info was read: the error ends the road
// before the network is used.
TEST_F(SocialSignInTest, GoogleErrorIsOneLineAndChangesNothing) {
  screen->LoginGooglePlus(nullptr);
  fakes::LogCapture log;
  google.fail({platform::SignInError::Kind::Cancelled, "The user refused"});
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"Received Error The user refused and auth object==(null)"});
  EXPECT_EQ(screen->googleProfiles()->size(), 0U);
  EXPECT_EQ(signupCount(), 0U);
  EXPECT_TRUE(fake.loading.readURLs().empty());
}

TEST_F(SocialSignInTest, UserInfoThatIsNoProfileSendsNoSignup) {
  // All rows run on the same screen, so the zero counts also cover the rows before. The array
  // holds a usable object, yet it is refused and not unwrapped.
  const struct {
    const char* name;
    std::optional<std::string> text;
  } rows[] = {{"no text", std::nullopt},
              {"not JSON", "<html>Unauthorized</html>"},
              {"an array", R"([{"id":"1"}])"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The token is the same in each row, so each call replaces the text that the previous row set
    // for this address.
    fake.loading.setText(userInfoURL("t"), row.text);
    screen->LoginGooglePlus(nullptr);
    fakes::LogCapture log;
    google.succeed("x@gmail.test", "t");
    EXPECT_EQ(log.texts().back(), "The Google user info could not be read; no sign-up is sent");
    EXPECT_EQ(screen->googleProfiles()->size(), 0U);
    EXPECT_EQ(signupCount(), 0U);
  }
}

TEST_F(SocialSignInTest, AccessTokenReachesTheUserInfoEscapedWithTheDelimitersKept) {
  screen->LoginGooglePlus(nullptr);
  // No text is prepared for this address; the fake records the read all the same. The space
  // becomes %20, é its two UTF-8 bytes %C3%A9, the bar %7C and the quote %22.
  google.succeed("x@gmail.test", "ya29 é|\"x");
  ASSERT_EQ(fake.loading.readURLs().size(), 1U);
  EXPECT_EQ(fake.loading.readURLs().front(),
            "https://www.googleapis.com/oauth2/v1/userinfo?access_token=ya29%20%C3%A9%7C%22x");
}

// Repeats the escaping check with the Qt loader and a real request, because the fake sees only the
// address handed to it. The server sees what remains after Qt has parsed the URL, where a second
// escaping would turn %20 into %2520.
TEST(SocialSignInOverHTTPTest, AccessTokenReachesTheServerEscapedAsUTF8WithTheDelimitersKept) {
  LoopbackHTTPServer server([](const WireRequest&) {
    return LoopbackHTTPServer::reply(200, R"({"id":"1","name":"Over HTTP"})");
  });
  platform::QtURLLoadingSystem loading(QString{});
  SignInRig rig;
  rig.settings.googleUserInfoBaseURL = server.url("");
  fakes::FakePlatform& fake = rig.fake;
  // The members are given in order, with the Qt loader in first place; the remaining services stay
  // the rig's fakes.
  platform::Platform overHTTP{loading,
                              fake.reachability,
                              fake.alerts,
                              fake.deviceIdentifier,
                              fake.userDefaults,
                              fake.scheduler,
                              fake.dispatch,
                              fake.urlOpener,
                              fake.networkActivityIndicator,
                              fake.device};
  auto screen = std::make_shared<LoginViewController>(
      SignInEnvironment{rig.settings, overHTTP, rig.facebook, rig.google, rig.pageCounter,
                        rig.launchCounter, [&rig] { return rig.window.get(); }});
  (void)screen->view();
  screen->LoginGooglePlus(nullptr);
  rig.google.succeed("x@gmail.test", "ya29 é|x/:?=y");

  // Checked without waiting: the user info has been requested, answered and stored by the time
  // succeed() returns. In the target, '/', ':', '?' and '=' from the token appear as they are.
  ASSERT_EQ(server.requests().size(), 1U);
  EXPECT_EQ(server.requests().front().target,
            "/oauth2/v1/userinfo?access_token=ya29%20%C3%A9%7Cx/:?=y");
  ASSERT_TRUE(screen->googleProfiles());
  EXPECT_EQ(screen->googleProfiles()->size(), 1U);
}

}  // namespace
}  // namespace pellora::signintest
