// Signing in end to end, over real HTTP on loopback: from the tap to the offer list for each
// provider, a Facebook sign-in remembered in the keyring and reopened at the next launch, a
// revoked one forgotten, and sign-in without a working keyring. No log line and no file of the
// run may hold a state, code, verifier or token that went through.
#include "SignInEndToEnd.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include "FilesHolding.h"
#include "KeyringSession.h"
#include "SecretServiceDoubles.h"
#include "fakes/LogCapture.h"
#include "offers/TipsTableClassViewController.h"
#include "platform/json/JSONReader.h"
#include "platform/keyring/SecretServiceKeyring.h"
#include "platform/signin/GoogleSignInButton.h"
#include "platform/ui/Button.h"
#include "signin/LoginViewController.h"

namespace pellora::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDevice = "0123456789abcdef0123456789abcdef01234567";
constexpr const char* kOtherDevice = "89abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kProbeHost = "probe.invalid";

/// Runs events for a while, for what has no sign of its own that it is done.
void runEventsFor(std::chrono::milliseconds time) {
  QElapsedTimer timer;
  timer.start();
  runEventsUntil([&] { return timer.elapsed() >= time.count(); });
}

TipsTableClassViewController* offerListOf(const Launch& launch) {
  LoginViewController* screen = launch.signInScreen();
  return screen == nullptr
             ? nullptr
             : dynamic_cast<TipsTableClassViewController*>(screen->presentedViewController());
}

/// What every end-to-end case shares: the stand-in, the process's real URL-loading system and a
/// keyring, launches of the application over them, and the check that nothing that went through
/// as a secret shows in the log or in a file.
class EndToEnd : public ::testing::Test {
 protected:
  explicit EndToEnd(std::chrono::milliseconds keyringLimit = 5s)
      : keyring(keyringScheduler, keyringLimit) {
    // The system browser is the browser stand-in, reached through xdg-open as on a machine
    // without a desktop; never a real browser of the developer's.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"}) unsetenv(name);
    setenv("BROWSER", PELLORA_BROWSER_STANDIN, 1);
    settings.probeHost = kProbeHost;
    standin.pointAtThis(settings);
  }

  void SetUp() override {
    ASSERT_TRUE(standin.listening());
    // Cases of one session share its keyring: each starts with no sign-in kept.
    const auto removed = std::make_shared<std::optional<platform::Keyring::Status>>();
    keyring.removeSecret(std::string(platform::FacebookSignInComponent::kTokenKey),
                         [removed](platform::Keyring::Status status) { *removed = status; });
    ASSERT_TRUE(runEventsUntil([&] { return removed->has_value(); }));
  }

  void TearDown() override {
    std::vector<std::string> secrets;
    for (const auto& launch : launches) {
      auto more = secretsOf(launch->loading, launch->browser);
      secrets.insert(secrets.end(), more.begin(), more.end());
    }
    EXPECT_FALSE(secrets.empty() && signedIn) << "the sign-ins' secrets were seen";
    const auto& texts = log.texts();
    std::vector<std::filesystem::path> roots;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      if (const char* dir = std::getenv(name)) roots.emplace_back(dir);
    }
    for (const std::string& secret : secrets) {
      for (const std::string& text : texts) {
        EXPECT_EQ(text.find(secret), std::string::npos) << "a log line shows a secret: " << text;
      }
      for (const auto& root : roots) {
        EXPECT_EQ(platform::testing::filesHolding(root, secret),
                  std::vector<std::filesystem::path>{})
            << "a file under " << root << " holds a secret";
      }
    }
    launches.clear();
  }

  /// A new launch of the application on device; it is not started yet.
  Launch& newLaunch(const char* device = kDevice) {
    launches.push_back(std::make_unique<Launch>(settings, keyring, device));
    return *launches.back();
  }
  /// Starts launch; true when it opened on the sign-in screen.
  static bool launchOnTheSignInScreen(Launch& launch) {
    return launch.launch() && launch.signInScreen() != nullptr;
  }

  static void tapFacebook(Launch& launch) {
    platform::Button* button = launch.signInScreen()->loginView()->button();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  static void tapGoogle(Launch& launch) {
    platform::GoogleSignInButton* button = launch.signInScreen()->signInButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  /// Runs events until the offer list is up over the sign-in screen with its first page.
  static bool waitForTheOfferList(const Launch& launch) {
    return runEventsUntil([&launch] {
      const TipsTableClassViewController* list = offerListOf(launch);
      return list != nullptr && list->offerArrays().count() > 0;
    });
  }

  /// The sign-up that launch sent went out with the ten fields in order, for this provider and
  /// this profile, and the offer list's first page asked with the user id the service gave.
  void expectSignedUp(const Launch& launch, const std::string& provider, const std::string& name,
                      const std::string& email, const std::string& providerID,
                      const std::string& picture, const char* device = kDevice) {
    const auto signups = launch.loading.to("/index.php/Api/Signup");
    ASSERT_EQ(signups.size(), 1U);
    const std::string& body = signups.front().request.body;
    std::vector<std::string> keys;
    for (const auto& pair : QString::fromStdString(body).split(QLatin1Char('&'))) {
      keys.push_back(pair.section(QLatin1Char('='), 0, 0).toStdString());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"user_name", "user_email", "user_password", "user_phone",
                                        "user_device_id", "type", "social_provider",
                                        "social_provider_id", "user_profile_pic", "device_type"}));
    EXPECT_EQ(formValue(body, "user_name"), name);
    EXPECT_EQ(formValue(body, "user_email"), email);
    EXPECT_EQ(formValue(body, "user_password"), "");
    EXPECT_EQ(formValue(body, "user_phone"), "");
    EXPECT_EQ(formValue(body, "user_device_id"), device);
    EXPECT_EQ(formValue(body, "type"), "Social");
    EXPECT_EQ(formValue(body, "social_provider"), provider);
    EXPECT_EQ(formValue(body, "social_provider_id"), providerID);
    EXPECT_EQ(formValue(body, "user_profile_pic"), picture);
    EXPECT_EQ(formValue(body, "device_type"), "iOS");

    // The service kept the user, and the offer list's first page carries the id it gave.
    const auto user = standin.userOfDevice(device);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, name);
    EXPECT_EQ(user->socialProvider, provider);
    const auto pages = launch.loading.to("/index.php/Api/Dashboard");
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(formValue(pages.front().request.body, "user_id"), user->id);
    EXPECT_EQ(formValue(pages.front().request.body, "start"), "0");
    ASSERT_NE(offerListOf(launch), nullptr);
    EXPECT_EQ(offerListOf(launch)->userIDString(), json::Value(user->id));
  }

  /// A Facebook sign-in on a new launch, from the tap to the offer list.
  void signInWithFacebook() {
    Launch& launch = newLaunch();
    ASSERT_TRUE(launchOnTheSignInScreen(launch));
    tapFacebook(launch);
    ASSERT_TRUE(waitForTheOfferList(launch));
    signedIn = true;
    const auto me = launch.loading.to("/facebook/me");
    ASSERT_EQ(me.size(), 1U);
    const auto profile = json::parse(me.front().reply).value;
    ASSERT_TRUE(profile && profile->isObject());
    const std::string id = *profile->find("id")->asString();
    expectSignedUp(launch, "Facebook", *profile->find("name")->asString(),
                   *profile->find("email")->asString(), id,
                   "https://127.0.0.1:" + std::to_string(standin.port()) + "/" + id + "/picture?");
  }

  /// What the keyring holds for Facebook now.
  platform::Keyring::ReadResult keptFacebookToken() {
    auto result = std::make_shared<std::optional<platform::Keyring::ReadResult>>();
    keyring.readSecret(std::string(platform::FacebookSignInComponent::kTokenKey),
                       [result](platform::Keyring::ReadResult read) { *result = std::move(read); });
    runEventsUntil([&] { return result->has_value(); });
    return result->value_or(platform::Keyring::ReadResult{});
  }

  fakes::LogCapture log;
  StandinThread standin;
  service::Settings settings;
  platform::QtScheduler keyringScheduler;
  platform::SecretServiceKeyring keyring;
  std::vector<std::unique_ptr<Launch>> launches;
  bool signedIn = false;
};

// ---------------------------------------------------------------------------------------------
// A private keyring of the test's own.

class SignInEndToEndTest : public EndToEnd {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::testing::inKeyringSession("private"))
        << "run through ctest: this suite needs tests/support/keyring-session private";
    EndToEnd::SetUp();
  }
};

TEST_F(SignInEndToEndTest, FacebookFromTheTapToTheOfferList) {
  signInWithFacebook();
  ASSERT_EQ(launches.size(), 1U);
  const Launch& launch = *launches.front();
  EXPECT_EQ(launch.browser.opened().size(), 1U);
  EXPECT_EQ(keptFacebookToken().status, platform::Keyring::Status::Done)
      << "the sign-in is kept for the next launch";

  // The service knows the device now: the next launch opens straight on the offer list.
  const std::string userID = standin.userOfDevice(kDevice)->id;
  Launch& next = newLaunch();
  ASSERT_TRUE(next.launch());
  ASSERT_NE(next.delegate.tipsTableViewController(), nullptr);
  EXPECT_EQ(next.signInScreen(), nullptr);
  ASSERT_TRUE(runEventsUntil([&] { return !next.loading.to("/index.php/Api/Dashboard").empty(); }));
  EXPECT_EQ(formValue(next.loading.to("/index.php/Api/Dashboard").front().request.body, "user_id"),
            userID);
  const auto& texts = log.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Logged In"), texts.end());
}

TEST_F(SignInEndToEndTest, GoogleFromTheTapToTheOfferList) {
  Launch& launch = newLaunch();
  ASSERT_TRUE(launchOnTheSignInScreen(launch));
  tapGoogle(launch);
  ASSERT_TRUE(waitForTheOfferList(launch));
  signedIn = true;

  EXPECT_EQ(launch.browser.opened().size(), 1U) << "one tap, one sign-in";
  const auto userInfo = launch.loading.to("/google/oauth2/v1/userinfo");
  ASSERT_EQ(userInfo.size(), 1U) << "the screen's own read of the profile";
  const auto profile = json::parse(userInfo.front().reply).value;
  ASSERT_TRUE(profile && profile->isObject());
  expectSignedUp(launch, "Googleplus", *profile->find("name")->asString(),
                 *profile->find("email")->asString(), *profile->find("id")->asString(),
                 *profile->find("picture")->asString());
  EXPECT_EQ(keptFacebookToken().status, platform::Keyring::Status::NotFound)
      << "Google sign-ins are kept in memory only";
}

TEST_F(SignInEndToEndTest, AKeptFacebookSignInReopensAtTheNextLaunchAndARevokedOneIsForgotten) {
  // The first launch signs in, but its sign-up cannot reach the service.
  const std::string service = settings.serviceBaseURL;
  settings.serviceBaseURL = "http://127.0.0.1:9";
  Launch& first = newLaunch();
  ASSERT_TRUE(launchOnTheSignInScreen(first));
  tapFacebook(first);
  ASSERT_TRUE(runEventsUntil([&] {
    return first.facebook.activeSessionIsOpen() &&
           !first.loading.to("/index.php/Api/Signup").empty();
  }));
  runEventsFor(200ms);
  ASSERT_EQ(offerListOf(first), nullptr);
  ASSERT_EQ(keptFacebookToken().status, platform::Keyring::Status::Done);
  signedIn = true;

  // The next launch reopens it by itself: no tap, and the sign-up follows.
  settings.serviceBaseURL = service;
  Launch& second = newLaunch();
  ASSERT_TRUE(launchOnTheSignInScreen(second));
  ASSERT_TRUE(waitForTheOfferList(second));
  EXPECT_TRUE(second.browser.opened().empty()) << "no browser: the kept sign-in was reopened";
  const auto me = second.loading.to("/facebook/me");
  ASSERT_EQ(me.size(), 1U);
  const auto profile = json::parse(me.front().reply).value;
  ASSERT_TRUE(profile && profile->isObject());
  const std::string id = *profile->find("id")->asString();
  expectSignedUp(second, "Facebook", *profile->find("name")->asString(),
                 *profile->find("email")->asString(), id,
                 "https://127.0.0.1:" + std::to_string(standin.port()) + "/" + id + "/picture?");

  // The provider revokes the token; at the launch after, it is forgotten and nothing is sent.
  platform::URLRequest revoke;
  revoke.url = standin.baseURL() + "/facebook/test/revoke-tokens";
  revoke.method = "POST";
  ASSERT_TRUE(second.realLoading.sendSynchronousRequest(revoke));
  Launch& third = newLaunch(kOtherDevice);
  ASSERT_TRUE(launchOnTheSignInScreen(third));
  ASSERT_TRUE(runEventsUntil([&] {
    const auto asked = third.loading.to("/facebook/me");
    return !asked.empty() && asked.front().reply.find("190") != std::string::npos;
  }));
  ASSERT_TRUE(runEventsUntil(
      [&] { return keptFacebookToken().status == platform::Keyring::Status::NotFound; }));
  runEventsFor(200ms);
  EXPECT_TRUE(third.loading.to("/index.php/Api/Signup").empty());
  EXPECT_FALSE(third.facebook.activeSessionIsOpen());
  EXPECT_FALSE(third.signInScreen()->loginView()->showsSignedIn());
}

// ---------------------------------------------------------------------------------------------
// Without a working keyring, sign-in works and is not remembered.

/// The one line that says sign-ins are not remembered, and no other about the keyring. The
/// keyring's answer to the sign-in's write has no other sign: it is given time first.
void expectOneKeyringLine(fakes::LogCapture& log, std::string_view kind) {
  runEventsFor(500ms);
  const auto& texts = log.texts();
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    if (text.starts_with("Keyring: ")) lines.push_back(text);
  }
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines.front().starts_with(kind)) << lines.front();
  EXPECT_TRUE(lines.front().ends_with("sign-ins are not remembered")) << lines.front();
}

class NoSessionBusSignInTest : public EndToEnd {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::testing::inKeyringSession("no-bus"));
    EndToEnd::SetUp();
  }
};

TEST_F(NoSessionBusSignInTest, SignInWorksAndIsNotRemembered) {
  signInWithFacebook();
  EXPECT_EQ(keptFacebookToken().status, platform::Keyring::Status::Unavailable);
  expectOneKeyringLine(log, "Keyring: not available");
}

class NoSecretServiceSignInTest : public EndToEnd {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::testing::inKeyringSession("no-secret-service"));
    EndToEnd::SetUp();
  }
};

TEST_F(NoSecretServiceSignInTest, SignInWorksAndIsNotRemembered) {
  signInWithFacebook();
  expectOneKeyringLine(log, "Keyring: not available");
}

class LockedKeyringSignInTest : public EndToEnd {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::testing::inKeyringSession("private"));
    EndToEnd::SetUp();
    ASSERT_TRUE(platform::testing::lockDefaultCollection());
  }
};

TEST_F(LockedKeyringSignInTest, SignInWorksAndIsNotRemembered) {
  signInWithFacebook();
  expectOneKeyringLine(log, "Keyring: locked or refused");
}

class SilentKeyringSignInTest : public EndToEnd {
 protected:
  SilentKeyringSignInTest() : EndToEnd(300ms) {}
  void SetUp() override {
    ASSERT_TRUE(platform::testing::inKeyringSession("no-secret-service"));
    service = std::make_unique<platform::testing::SilentSecretService>();
    ASSERT_TRUE(service->registered());
    EndToEnd::SetUp();
  }
  void TearDown() override {
    EndToEnd::TearDown();
    service->release();
  }

  std::unique_ptr<platform::testing::SilentSecretService> service;
};

TEST_F(SilentKeyringSignInTest, SignInWorksWhileTheKeyringNeverAnswers) {
  signInWithFacebook();
  expectOneKeyringLine(log, "Keyring: no answer");
}

}  // namespace
}  // namespace pellora::e2e
