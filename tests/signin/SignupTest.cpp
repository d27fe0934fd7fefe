// The sign-up from the sign-in screen: the profile each road collects, the request on the wire,
// the outcome of each reply, the activity indicators on the manual clock and the connection.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "SignInRig.h"
#include "fakes/LogCapture.h"
#include "offers/TipsTableClassViewController.h"
#include "platform/json/JSONReader.h"

namespace pellora::signintest {
namespace {

using fakes::kFakeDeviceIdentifier;

// The name and email carry the characters that form encoding changes: a non-ASCII letter, a space
// and a '+'. In the body below, "Zoë Ann" becomes Zo%C3%AB+Ann and the '+' in the email becomes
// %2B.
constexpr std::string_view kFacebookUser =
    R"({"id":"1001","name":"Zoë Ann","gender":"female","email":"zoe+fb@example.com",)"
    R"("location":{"id":"7","name":"Bergen"}})";

// Both dereferences are unchecked, so text must be a valid JSON object; an array or broken JSON
// must not be passed here.
json::Object object(std::string_view text) { return *json::parse(text).value->asObject(); }

// Values are returned still percent-encoded, so expectations are written in encoded form, such as
// second%40gmail.test. A pair without '=' gets an empty value, and of two fields with the same
// name the later one wins.
std::map<std::string, std::string> formFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at <= body.size()) {
    // The last pair has no '&' after it, so find() gives npos and std::min clamps it to the end of
    // the body. For "a=1&b=2" the ends are 3 and 7; at then becomes 8, past the size of 7, and the
    // loop stops.
    const std::size_t end = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    fields[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    at = end + 1;
  }
  return fields;
}

// Each test starts with the sign-in screen already shown, because the constructor calls show().
// Sign-ups are then picked out of the fake loader's records by the end of their URL, since the
// offer list sends its own requests through the same loader.
class SignupTest : public ::testing::Test, protected SignInRig {
 protected:
  SignupTest() { show(); }

  /// Opens the Facebook session with the user stored under "Userdetails", as a sign-in does.
  void signedInToFacebook(std::string_view user = kFacebookUser) {
    facebook.openSession();
    fake.userDefaults.setObjectForKey(json::Value(object(user)), "Userdetails");
  }
  /// Ends a Google sign-in whose user info reads as profile.
  void signInToGoogle(const std::string& token, std::optional<std::string> profile) {
    // The text has to be in place before google.succeed(), which leads to the read of this URL.
    // The token is joined on unescaped, so it must consist of characters that escaping leaves
    // alone, as "token-1" does.
    fake.loading.setText(
        settings.googleUserInfoBaseURL + "/oauth2/v1/userinfo?access_token=" + token,
        std::move(profile));
    screen->LoginGooglePlus(nullptr);
    google.succeed("someone@gmail.test", token);
  }
  /// The sign-up requests sent, oldest first.
  std::vector<platform::URLRequest> signups() const {
    std::vector<platform::URLRequest> sent;
    for (const auto& request : fake.loading.connectionRequests()) {
      if (request.url.ends_with("/index.php/Api/Signup")) sent.push_back(request);
    }
    return sent;
  }
  // Searches from the newest connection backwards and gives null when no sign-up was sent. Holding
  // the returned pointer keeps a connection open to inspection after a later sign-up has taken its
  // place.
  std::shared_ptr<fakes::FakeConnection> lastSignup() const {
    for (auto it = fake.loading.connections().rbegin(); it != fake.loading.connections().rend();
         ++it) {
      if ((*it)->request().url.ends_with("/index.php/Api/Signup")) return *it;
    }
    return nullptr;
  }
  /// Answers the newest sign-up with body.
  void answer(std::string_view body) {
    fake.loading.succeed(lastSignup(), body);
    settle();
  }
  // Null both when nothing is presented and when the presented controller is of another type.
  TipsTableClassViewController* offerList() const {
    return dynamic_cast<TipsTableClassViewController*>(screen->presentedViewController());
  }
};

TEST_F(SignupTest, FacebookRoadSendsTheStoredUserInTheTenFieldsInOrder) {
  signedInToFacebook();
  // Capturing starts after the session is set up, so the exact comparison at the end covers the
  // lines of myCustomAction() alone.
  fakes::LogCapture log;
  screen->myCustomAction();

  ASSERT_EQ(signups().size(), 1U);
  const platform::URLRequest request = signups().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "http://127.0.0.1:8080/index.php/Api/Signup");
  EXPECT_EQ(request.headerFields,
            (std::vector<std::pair<std::string, std::string>>{
                {"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}}));
  // Compared as one string, so the order of the fields and the presence of the empty ones,
  // user_password and user_phone, are checked too. The picture address ends in '?', which has to
  // arrive as %3F.
  const std::string body =
      "user_name=Zo%C3%AB+Ann&user_email=zoe%2Bfb%40example.com&user_password=&user_phone="
      "&user_device_id=" +
      std::string(kFakeDeviceIdentifier) +
      "&type=Social&social_provider=Facebook&social_provider_id=1001"
      "&user_profile_pic=https%3A%2F%2Fgraph.test%2F1001%2Fpicture%3F&device_type=iOS";
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(screen->network(), "Facebook");

  const std::vector<std::string> expected{
      "internet connection available",
      "userDataDic " + json::toCompactJSON(json::Value(object(kFacebookUser))),
      "udidString -->" + std::string(kFakeDeviceIdentifier),
      "url of image https://graph.test/1001/picture?",
      "Variableclass.UsergenderStr:female",
      "Variableclass.UseremailStr:zoe+fb@example.com",
      "Variableclass.UsernameStr:Zoë Ann",
      "Variableclass.UserimgStr:https://graph.test/1001/picture?",
      "Variableclass.UseridStr:1001",
      "parameter -->" + body};
  EXPECT_EQ(log.texts(), expected);
}

TEST_F(SignupTest, GoogleRoadSendsTheNewestProfileAndTheOpenFacebookSessionWins) {
  const std::string first =
      R"({"id":"g1","name":"First","gender":"male","email":"first@gmail.test",)"
      R"("picture":"https://lh3.test/first.png"})";
  // Has neither gender nor picture, so anything carried over from the first profile would show up
  // in the second sign-up.
  const std::string second = R"({"id":"g2","name":"Second","email":"second@gmail.test"})";

  signInToGoogle("token-1", first);
  signInToGoogle("token-2", second);
  // Each Google sign-in sends a sign-up of its own, so index 0 belongs to the first profile and
  // index 1 to the second.
  ASSERT_EQ(signups().size(), 2U);
  auto fields = formFields(signups()[1].body);
  EXPECT_EQ(fields["social_provider"], "Googleplus");
  EXPECT_EQ(fields["user_name"], "Second");
  EXPECT_EQ(fields["user_email"], "second%40gmail.test");
  EXPECT_EQ(fields["social_provider_id"], "g2");
  EXPECT_EQ(fields["user_profile_pic"], "") << "the second profile has no picture";
  EXPECT_EQ(formFields(signups()[0].body)["user_profile_pic"],
            "https%3A%2F%2Flh3.test%2Ffirst.png");
  EXPECT_EQ(screen->googleProfiles()->size(), 2U);

  // A Google sign-in while a Facebook session is open: the profile is kept, the Facebook user
  // is sent.
  signedInToFacebook();
  // Delivers the same profile as the first sign-in. The count still rises from 2 to 3, so profiles
  // are appended without looking for duplicates.
  signInToGoogle("token-3", first);
  EXPECT_EQ(screen->googleProfiles()->size(), 3U);
  fields = formFields(signups().back().body);
  EXPECT_EQ(fields["social_provider"], "Facebook");
  EXPECT_EQ(fields["social_provider_id"], "1001");
}

// With no Facebook session and no Google profile, the provider is still Googleplus. The fields
// that a profile would fill stay in the body with empty values instead of being left out.
TEST_F(SignupTest, GoogleRoadWithoutProfilesStillSendsTheSignup) {
  screen->myCustomAction();
  ASSERT_EQ(signups().size(), 1U);
  EXPECT_EQ(signups().front().body,
            "user_name=&user_email=&user_password=&user_phone=&user_device_id=" +
                std::string(kFakeDeviceIdentifier) +
                "&type=Social&social_provider=Googleplus&social_provider_id=&user_profile_pic="
                "&device_type=iOS");
}

// The alert informs but does not stop the road: the same call that raises it also sends the
// request.
TEST_F(SignupTest, WithoutInternetTheAlertShowsAndTheSignupGoesOn) {
  fake.reachability.setStatus(kProbeHost, platform::NetworkStatus::NotReachable);
  screen->myCustomAction();
  ASSERT_EQ(fake.alerts.alerts().size(), 1U);
  EXPECT_EQ(fake.alerts.alerts().front().title, "Internet Failed");
  EXPECT_EQ(signups().size(), 1U);
}

TEST_F(SignupTest, EachReplyLeadsToItsOutcome) {
  // The rows also fix the order of the checks. "User Already Exists" is looked at before the
  // status, so it wins over Success, while Success wins over "Device Already Exists". The status
  // is compared with its case, so "success" counts as a failure.
  const struct {
    const char* name;
    std::string body;
    std::optional<std::string> message;  // nothing: the offer list is presented
    // What the offer list receives, as text even when the reply holds a number: 17 becomes "17".
    // The long id lies above the largest signed 64-bit integer, 9223372036854775807, and a double
    // would round it, so its digits have to survive unchanged.
    std::optional<json::Value> userID;
  } rows[] = {
      {"already registered, even with success",
       R"({"status":"Success","response":"User Already Exists","user_details":{"user_id":"9"}})",
       "Your email id is already registered with Pellora.", std::nullopt},
      {"success with device exists",
       R"({"status":"Success","response":"Device Already Exists","user_details":{"user_id":"9"}})",
       std::nullopt, json::Value("9")},
      {"device exists", R"({"status":"Failure","response":"Device Already Exists"})",
       "Sorry, Device Already Exists.", std::nullopt},
      {"lower-case success", R"({"status":"success"})",
       "Sorry, something went wrong. Please try using Google+ to log in.", std::nullopt},
      {"empty body", "", "Sorry, something went wrong. Please try using Google+ to log in.",
       std::nullopt},
      {"not JSON", "<html>oops</html>",
       "Sorry, something went wrong. Please try using Google+ to log in.", std::nullopt},
      {"not an object", R"(["Success"])",
       "Sorry, something went wrong. Please try using Google+ to log in.", std::nullopt},
      {"no details", R"({"status":"Success"})", std::nullopt, std::nullopt},
      {"null details", R"({"status":"Success","user_details":null})", std::nullopt, std::nullopt},
      {"details without an id", R"({"status":"Success","user_details":{}})", std::nullopt,
       std::nullopt},
      {"numeric id", R"({"status":"Success","user_details":{"user_id":17}})", std::nullopt,
       json::Value("17")},
      {"numeric id beyond 64 bits",
       R"({"status":"Success","user_details":{"user_id":12345678901234567890}})", std::nullopt,
       json::Value("12345678901234567890")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A rig for each row, so the alert count, the presented controller and lastConnection()
    // concern that row's reply only.
    SignInRig rig;
    rig.show();
    // Switched on by hand, so that finding it off below shows that the reply turned it off, on
    // failure as on success.
    rig.fake.networkActivityIndicator.setNetworkActivityIndicatorVisible(true);
    rig.screen->myCustomAction();
    // Created after the sign-up was sent, which makes the reply itself the first captured line.
    fakes::LogCapture log;
    rig.fake.loading.succeed(rig.fake.loading.lastConnection(), row.body);
    settle();

    const auto* presented =
        dynamic_cast<TipsTableClassViewController*>(rig.screen->presentedViewController());
    EXPECT_FALSE(rig.fake.networkActivityIndicator.isNetworkActivityIndicatorVisible());
    if (row.message) {
      ASSERT_EQ(rig.fake.alerts.alerts().size(), 1U);
      EXPECT_EQ(rig.fake.alerts.alerts().front().title, "Pellora");
      EXPECT_EQ(rig.fake.alerts.alerts().front().message, *row.message);
      EXPECT_EQ(rig.fake.alerts.alerts().front().cancelButtonTitle, "Ok");
      EXPECT_EQ(presented, nullptr);
      EXPECT_TRUE(rig.indicators().empty());
    } else {
      EXPECT_TRUE(rig.fake.alerts.alerts().empty());
      ASSERT_NE(presented, nullptr);
      EXPECT_EQ(presented->userIDString(), row.userID);
      EXPECT_EQ(rig.indicators().size(), 1U) << "shown again after the offer list";
      // The offer list's first page asks with the user id.
      const auto& requests = rig.fake.loading.connectionRequests();
      // Presenting the offer list starts its own request, so the newest one is no longer the
      // sign-up. Without a user id the field is expected to be empty.
      ASSERT_TRUE(requests.back().url.ends_with("/index.php/Api/Dashboard"));
      EXPECT_EQ(formFields(requests.back().body)["user_id"],
                row.userID ? *row.userID->asString() : "");
      EXPECT_EQ(log.texts().front(), row.body.empty() ? "" : row.body) << "the reply, bare";
      // Looked up anywhere in the log, so lines may be added around it without breaking the test.
      EXPECT_NE(std::find(log.texts().begin(), log.texts().end(),
                          "tipsTableViewController.userIDString -->" + json::describe(row.userID)),
                log.texts().end());
    }
  }
}

TEST_F(SignupTest, ASecondSuccessReplacesTheOfferListWithoutAnimation) {
  screen->myCustomAction();
  answer(R"({"status":"Success","user_details":{"user_id":"1"}})");
  // Shared ownership keeps the first list alive after it is replaced. Its view can still be asked,
  // and its address cannot be reused, which would make the pointer comparison below meaningless.
  const auto first = screen->presentedViewController()->shared_from_this();
  fake.scheduler.advance(1.0);

  screen->myCustomAction();
  answer(R"({"status":"Success","user_details":{"user_id":"2"}})");

  ASSERT_NE(offerList(), nullptr);
  EXPECT_NE(offerList(), first.get());
  EXPECT_EQ(offerList()->userIDString(), json::Value("2"));
  // The clock has not moved since the answer. An animated exit would still be running here, with
  // the first list marked as being dismissed.
  EXPECT_FALSE(first->view()->isVisible()) << "the first offer list left at once";
  EXPECT_FALSE(first->isBeingDismissed());
}

TEST_F(SignupTest, ASuccessWhileThePresentedScreenIsBeingDismissedPresentsNothing) {
  screen->myCustomAction();
  answer(R"({"status":"Success","user_details":{"user_id":"1"}})");
  fake.scheduler.advance(1.0);  // the presentation's animation ends
  platform::ViewController* shown = screen->presentedViewController();
  ASSERT_NE(shown, nullptr);
  // Sent before the dismissal begins, so that its reply can arrive in the middle of it.
  screen->myCustomAction();
  // One indicator was shown again after the first offer list and the other belongs to the sign-up
  // just sent; only one second has passed, so neither has run out.
  ASSERT_EQ(indicators().size(), 2U);
  // Animated, so the screen stays presented and marked as being dismissed until the clock moves.
  screen->dismissViewController(true);
  ASSERT_TRUE(shown->isBeingDismissed());

  answer(R"({"status":"Success","user_details":{"user_id":"2"}})");

  EXPECT_EQ(screen->presentedViewController(), shown) << "nothing new is presented";
  EXPECT_EQ(indicators().size(), 3U) << "nothing is hidden; a new indicator is shown";
  // Lets the dismissal end; the second reply must not have left a presentation waiting behind it.
  fake.scheduler.advance(1.0);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(SignupTest, IndicatorsLeaveSixSecondsAfterTheyWereShown) {
  screen->myCustomAction();
  ASSERT_EQ(indicators().size(), 1U);
  platform::ActivityIndicatorView* first = indicators().front();
  EXPECT_EQ(first->activityIndicatorViewStyle(), platform::ActivityIndicatorViewStyle::Gray);
  EXPECT_TRUE(first->isAnimating());
  EXPECT_EQ(first->center(), (platform::Point{160, 240}));

  fake.scheduler.advance(3.0);
  screen->myCustomAction();  // a second sign-up, with an indicator of its own
  EXPECT_EQ(indicators().size(), 2U);
  // The clock now stands at 5.9 s. The first indicator is due at 6.0 and the second, shown at 3.0,
  // at 9.0. The next step reaches 6.1, and the 3.0 after that reaches 9.1.
  fake.scheduler.advance(2.9);
  EXPECT_EQ(indicators().size(), 2U);
  fake.scheduler.advance(0.2);
  settle();
  EXPECT_EQ(indicators().size(), 1U) << "the first left 6 s after it was shown";

  // A reply after the second's 6 s finds it gone: hiding only turns the status bar's off.
  fake.scheduler.advance(3.0);
  settle();
  EXPECT_TRUE(indicators().empty());
  fake.networkActivityIndicator.setNetworkActivityIndicatorVisible(true);
  answer(R"({"status":"Failure"})");
  EXPECT_FALSE(fake.networkActivityIndicator.isNetworkActivityIndicatorVisible());
  EXPECT_EQ(fake.alerts.alerts().size(), 1U);
}

TEST_F(SignupTest, ANewSignupCancelsTheOneStillLoading) {
  screen->myCustomAction();
  const auto earlier = lastSignup();
  fake.loading.respond(earlier);
  // Leaves an unfinished reply in the buffer. If the next sign-up appended to it, the joined text
  // would not parse and the buffer check at the end would find the fragment.
  fake.loading.data(earlier, R"({"status":"Succ)");

  screen->myCustomAction();
  EXPECT_TRUE(earlier->cancelled());
  // Without a delegate, late events of the cancelled connection have no way to the screen.
  EXPECT_EQ(earlier->delegate(), nullptr);
  answer(R"({"status":"Failure","response":"Device Already Exists"})");
  ASSERT_EQ(fake.alerts.alerts().size(), 1U);
  EXPECT_EQ(fake.alerts.alerts().front().message, "Sorry, Device Already Exists.");
  EXPECT_EQ(*screen->responsedata(), R"({"status":"Failure","response":"Device Already Exists"})");
}

TEST_F(SignupTest, NoConnectionStillShowsTheIndicatorAndKeepsTheBuffer) {
  // A completed sign-up first, so that there is a buffer to keep. Its failure reply also hides its
  // indicator, so the one counted below comes from the attempt without a connection.
  screen->myCustomAction();
  answer(R"({"status":"Failure"})");
  const auto buffer = screen->responsedata();

  fake.loading.setMakesConnections(false);
  screen->myCustomAction();
  EXPECT_EQ(screen->connection(), nullptr);
  EXPECT_EQ(screen->responsedata(), buffer);
  EXPECT_EQ(indicators().size(), 1U);
  // Exactly six seconds are enough: the indicator leaves at the limit, not after it. No reply can
  // come to hide it, so the timer is what removes it.
  fake.scheduler.advance(6.0);
  settle();
  EXPECT_TRUE(indicators().empty());
}

TEST_F(SignupTest, AFailedConnectionLogsOneLineAndShowsNothing) {
  screen->myCustomAction();
  fakes::LogCapture log;
  fake.loading.fail(lastSignup(), "The network connection was lost.");
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"Connection failed: The network connection was lost."});
  EXPECT_TRUE(fake.alerts.alerts().empty());
  // A failed connection does not hide the indicator, unlike a reply that reports a failure; it
  // stays until its own time is up.
  EXPECT_EQ(indicators().size(), 1U);
}

TEST_F(SignupTest, TheSignupReplyIsNeverStoredInTheCache) {
  screen->myCustomAction();
  EXPECT_FALSE(lastSignup()->mayCacheResponse());
}

}  // namespace
}  // namespace pellora::signintest
