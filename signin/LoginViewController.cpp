/*
 * Runs the sign-in screen from its start to the offer list. The Facebook road stores the fetched
 * user in the user defaults and the Google road collects profiles in gPlusData_; both end in
 * myCustomAction, which fills one record, sends it over connection_ and puts up a spinner. The
 * connection's callbacks feed connection_ until the finished body is decoded into an outcome,
 * which leads to an alert or to the offer list. viewDidLoad has to come first, since it creates
 * the profile list and the Facebook login view.
 */
#include "LoginViewController.h"

#include <algorithm>
#include <utility>

#include "offers/TipsTableClassViewController.h"
#include "platform/core/Log.h"
#include "platform/core/URL.h"
#include "platform/json/JSONReader.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/signin/GoogleSignInButton.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "service/InternetCheck.h"
#include "service/ReplyDecoding.h"
#include "service/ServiceRequests.h"
#include "signin/GoogleUserInfo.h"
#include "signin/LoginLayout.h"
#include "signin/SignupOutcome.h"
#include "signin/SignupProfile.h"
#include "signin/objectsClass.h"

namespace pellora {

namespace {

/// Stored in the user defaults: the Facebook user of the latest sign-in. Do not rename.
constexpr const char* kUserDetailsKey = "Userdetails";
// Appended to siteBaseURL as it is: a base that ends in a slash would give "//site".
constexpr const char* kTermsPath = "/site/termsandcondition";
constexpr const char* kFacebookButtonImage = "facebook.png";
constexpr const char* kOfferListInterfaceFile = "TipsTableClassViewController";
constexpr double kIndicatorLifetime = 6.0;

}  // namespace

const std::vector<std::string>& LoginViewController::readPermissions() {
  // Built on the first call and kept until the process ends, so callers may hold on to the
  // reference.
  static const std::vector<std::string> permissions{"public_profile", "email", "user_friends",
                                                    "user_photos"};
  return permissions;
}

LoginViewController::LoginViewController(SignInEnvironment environment, std::string nibName)
    : ViewController("LoginViewController", std::move(nibName)),
      environment_(std::move(environment)) {
  // The strings are the keys of these outlets and actions; renaming a C++ member does not change
  // them.
  outlet("signInButton", signInButton_);
  outlet("profilePic", profilePic_);
  action("TermsAction", [this](platform::View* sender) { TermsAction(sender); });
  action("LoginGooglePlus", [this](platform::View* sender) { LoginGooglePlus(sender); });
}

LoginViewController::~LoginViewController() = default;

// shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the screen. The
// screen must therefore be created as a shared_ptr, and this must not be called from the
// constructor.
std::shared_ptr<LoginViewController> LoginViewController::self() {
  return std::static_pointer_cast<LoginViewController>(shared_from_this());
}

void LoginViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto& platform = environment_.platform;
  // Logged before countLoad runs below, so the line shows the count of the previous load, or 0 on
  // the first load in this process.
  platform::logLine("launchCount " + std::to_string(environment_.launchCounter.launchCount()));
  // Starts an empty list and drops profiles collected before, should the view load again.
  gPlusData_.emplace();

  platform::FacebookLoginView* loginView = environment_.facebook.makeLoginView(readPermissions());
  loginview_ = loginView;

  // The layout follows the model name alone, not the interface idiom.
  const bool pad = signin::isPadModel(platform.device.model);
  // The file's "view" becomes this screen's view; nothing else of it is kept.
  (void)platform::Bundle::loadNibNamed(signin::loginInterfaceFileName(pad), this);

  loginView->setFrame(signin::loginViewFrame(pad));
  // The component's own controls take the application's look: its button shows the bundle's
  // Facebook picture in every state, and its caption goes.
  for (platform::View* subview : loginView->subviews()) {
    // The controls are found by type and not by position, so subviews of other types keep their
    // look.
    if (auto* button = dynamic_cast<platform::Button*>(subview)) {
      button->setBackgroundImageForState(platform::Image::named(kFacebookButtonImage),
                                         platform::ControlState::Normal);
      button->setBackgroundImageForState(platform::Image(), platform::ControlState::Selected);
      button->setBackgroundImageForState(platform::Image(), platform::ControlState::Highlighted);
    }
    if (auto* label = dynamic_cast<platform::Label*>(subview)) {
      label->setText("");
      // The empty frame leaves the label no area in the login view, on top of having no text.
      label->setFrame({{0, 0}, {0, 0}});
    }
  }

  auto& defaults = platform.userDefaults;
  // The counter and the defaults move together: a stored 4 becomes 5 in both.
  const std::int32_t count = environment_.launchCounter.countLoad(
      defaults.integerForKey(signin::LaunchCounter::kDefaultsKey));
  defaults.setIntegerForKey(count, signin::LaunchCounter::kDefaultsKey);
  defaults.synchronize();

  loginView->setDelegate(self());
  // Added only after the interface file has been loaded, because that load replaces the screen's
  // view and an earlier subview would have stayed with the old one.
  view()->addSubview(loginView);
}

bool LoginViewController::textFieldShouldReturn(platform::TextField& textField) {
  textField.resignFirstResponder();
  return true;
}

void LoginViewController::TermsAction(platform::View* sender) {
  (void)sender;
  const std::string address = environment_.settings.siteBaseURL + kTermsPath;
  auto& opener = environment_.platform.urlOpener;
  // The address is parsed first, so the opener is asked only about one that forms a URL. Failing
  // either test leads to the same alert.
  if (platform::URL::withString(address) && opener.canOpenURL(address)) {
    (void)opener.openURL(address);
    return;
  }
  environment_.platform.alerts.show(
      platform::Alert{"URL error", "No custom URL defined for " + address, "Ok"});
}

void LoginViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

bool LoginViewController::CheckInternetConnection() {
  auto& platform = environment_.platform;
  return service::CheckInternetConnection(platform.reachability, platform.alerts,
                                          environment_.settings.probeHost);
}

// The Facebook road.

void LoginViewController::loginViewShowingLoggedInUser(platform::FacebookLoginView& loginView) {
  (void)loginView;
  platform::logLine("Logged In");
}

// Each fetched user starts a sign-up. The user reaches it through the defaults and not as an
// argument, and myCustomAction chooses the road by the session's state, not by who called it.
void LoginViewController::loginViewFetchedUserInfo(platform::FacebookLoginView& loginView,
                                                   const json::Object& user) {
  (void)loginView;
  json::Array permissions;
  for (std::string& permission : environment_.facebook.activeSessionPermissions()) {
    permissions.emplace_back(std::move(permission));
  }
  platform::logLine("permissions::" + json::describe(json::Value(std::move(permissions))));
  const json::Value details(user);
  platform::logLine("user details: " + json::describe(details));
  const json::Value* location = user.find("location");
  // Each step passes a null on, so a user without a location, or a location without a name, ends
  // in a null that is only described in the log.
  const json::Value* locationName = location != nullptr ? location->find("name") : nullptr;
  platform::logLine("location:Location: " + json::describe(locationName) + "\n\n");

  if (profilePic_ != nullptr) {
    const json::Value* id = user.find("id");
    // Without an "id", or with one that has no text form, the picture's profile ID is set to
    // nothing.
    profilePic_->setProfileID(id != nullptr ? json::textForm(*id) : std::nullopt);
  }
  // Written through before the sign-up, which reads the user back from the defaults.
  auto& defaults = environment_.platform.userDefaults;
  defaults.setObjectForKey(details, kUserDetailsKey);
  defaults.synchronize();
  myCustomAction();
}

void LoginViewController::loginViewHandleError(platform::FacebookLoginView& loginView,
                                               const platform::SignInError& error) {
  (void)loginView;
  platform::logLine("The Facebook login view met an error: " + error.description);
}

// The Google road.

void LoginViewController::LoginGooglePlus(platform::View* sender) {
  (void)sender;
  // The sign-in object is shared, so its settings and its delegate are all put in place before
  // authenticate starts the sign-in. The result comes back through finishedWithAuth.
  platform::GoogleSignIn& signIn = environment_.google;
  signIn.setShouldFetchGooglePlusUser(true);
  signIn.setClientID(environment_.settings.googleSignInClientID);
  signIn.setScopes({std::string(platform::kGoogleScopePlusLogin)});
  signIn.setDelegate(self());
  signIn.setShouldFetchGoogleUserEmail(true);
  signIn.authenticate();
}

void LoginViewController::finishedWithAuth(
    const std::optional<platform::GoogleAuthentication>& authentication,
    const std::optional<platform::SignInError>& error) {
  const std::string described = authentication ? authentication->description() : "(null)";
  platform::logLine("Received Error " + (error ? error->description : std::string("(null)")) +
                    " and auth object==" + described);
  // An error ends the sign-in even if an authentication came along with it.
  if (error) return;

  // The token and the email are taken from the sign-in object; the authentication passed in serves
  // only the log lines. If the object holds none, no sign-up follows.
  const auto& current = environment_.google.authentication();
  if (!current) return;
  platform::logLine("email Email: " + current->userEmail + " ");
  platform::logLine("Received error (null) and auth object " + described);

  // A blocking read on the main thread: the screen waits for the profile.
  const std::string address =
      signin::googleUserInfoURL(environment_.settings.googleUserInfoBaseURL, current->accessToken);
  // An address that does not parse and a read that gives nothing both leave text empty. That
  // leaves profile empty too, so these cases meet unreadable JSON and JSON that is not an object
  // in the single check below.
  std::optional<std::string> text;
  if (platform::URL::withString(address)) {
    text = environment_.platform.urlLoading.stringWithContentsOfURL(address);
  }
  std::optional<json::Value> profile;
  if (text) profile = json::read(*text);
  platform::logLine(json::describe(profile));
  if (!profile || !profile->isObject()) {
    platform::logLine("The Google user info could not be read; no sign-up is sent");
    return;
  }
  // Appended, not replaced: after two Google sign-ins the list holds two profiles, and
  // myCustomAction goes through both.
  if (gPlusData_) gPlusData_->push_back(*profile->asObject());
  myCustomAction();
}

// The sign-up.

void LoginViewController::myCustomAction() {
  auto& platform = environment_.platform;
  CheckInternetConnection();
  objectsClass record;
  // Decided anew for each sign-up: an open Facebook session takes precedence over Google profiles
  // already collected.
  const signin::SignInRoad road = signin::chooseRoad(environment_.facebook.activeSessionIsOpen());
  networkStr_ = std::string(signin::networkName(road));
  if (road == signin::SignInRoad::Facebook) {
    const auto user = platform.userDefaults.objectForKey(kUserDetailsKey);
    platform::logLine("userDataDic " + json::describe(user));
    signin::fillFromFacebookUser(record, user, environment_.settings.facebookGraphHost);
  } else if (gPlusData_) {
    // The profiles all go into the same record, oldest first, so one sign-up is sent however many
    // there are.
    for (const json::Object& profile : *gPlusData_) {
      platform::logLine("responseDic " + json::describe(json::Value(profile)));
      signin::fillFromGoogleProfile(record, profile);
    }
  }

  std::string deviceIdentifier = platform.deviceIdentifier.identifier();
  platform::logLine("udidString -->" + deviceIdentifier);
  for (const std::string& line : signin::recordLogLines(record)) platform::logLine(line);

  // The device identifier is moved into the values here, so its log line has to stay above. The
  // road goes along with the record.
  const auto request = service::makeSignupRequest(
      environment_.settings, signin::signupValues(record, std::move(deviceIdentifier), road));
  platform::logLine("parameter -->" + request.body);
  // One sign-up at a time: no reply of an earlier one may still decide an outcome.
  connection_.cancel();
  connection_.connect(platform.urlLoading, request, self());
  Indicatorshow();
  connection_.installNewBuffer();
}

void LoginViewController::connectionDidReceiveResponse(platform::URLConnection& connection,
                                                       const platform::URLResponse& response) {
  // connection_ gathers the reply piece by piece; this screen gets it back as one body in
  // connectionDidFinishLoading.
  connection_.didReceiveResponse(connection, response);
}

void LoginViewController::connectionDidReceiveData(platform::URLConnection& connection,
                                                   std::string_view data) {
  connection_.didReceiveData(connection, data);
}

void LoginViewController::connectionDidFailWithError(platform::URLConnection& connection,
                                                     const platform::URLError& error) {
  connection_.didFailWithError(connection, error);
}

bool LoginViewController::connectionWillCacheResponse(platform::URLConnection& connection) {
  (void)connection;
  return false;
}

void LoginViewController::connectionDidFinishLoading(platform::URLConnection& connection) {
  const auto body = connection_.didFinishLoading(connection);
  // Without a body there is nothing to decide, so neither an alert nor the offer list follows.
  if (!body) return;
  const auto reply = service::decodeReply(service::ServiceRequestKind::Signup, *body);
  // A reply that decodes to nothing counts as SomethingWrong and so ends in the alert below.
  const signin::SignupOutcome outcome = signin::decideSignupOutcome(reply);
  if (outcome.kind != signin::SignupOutcome::Kind::Success) {
    removeFromSuperview();
    showAlert(signin::signupAlertMessage(outcome.kind));
    return;
  }
  const ViewController* presented = presentedViewController();
  // The list is held back only while a presented screen is being dismissed. With none presented,
  // or with one that is staying, it goes ahead.
  if (presented == nullptr || !presented->isBeingDismissed()) presentOfferList(outcome.userID);
  // Has to follow presentOfferList, whose removeFromSuperview would otherwise take this new
  // spinner straight off again.
  Indicatorshow();
}

void LoginViewController::presentOfferList(const std::optional<json::Value>& userID) {
  removeFromSuperview();
  // Dismissed without animation, so that a screen still presented is not in the way of the list.
  dismissViewController(false);
  auto offerList = std::make_shared<TipsTableClassViewController>(
      environment_.settings, environment_.platform, environment_.pageCounter,
      kOfferListInterfaceFile);
  // Set before the list is presented, and logged before the pointer is moved away. It may be
  // nothing, as a success need not carry a user ID.
  offerList->setUserIDString(userID);
  platform::logLine("tipsTableViewController.userIDString -->" +
                    json::describe(offerList->userIDString()));
  presentViewController(std::move(offerList), true);
}

void LoginViewController::showAlert(std::string_view message) {
  environment_.platform.alerts.show(platform::Alert{std::string(signin::kSignupAlertTitle),
                                                    std::string(message),
                                                    std::string(signin::kSignupAlertButton)});
}

void LoginViewController::Indicatorshow() {
  auto& platform = environment_.platform;
  auto* indicator = new platform::ActivityIndicatorView(platform::ActivityIndicatorViewStyle::Gray);
  // Only the newest spinner is remembered. One put up earlier is out of removeFromSuperview's
  // reach from here on and leaves by its own timer.
  activityView_ = indicator;
  const platform::Size screen = platform.device.screenSize;
  // Half of each side: a screen of 320 by 480 points puts the center at (160, 240).
  indicator->setCenter({screen.width * 0.5, screen.height * 0.5});
  // Calling an empty std::function would throw, so it is tested first; an empty one counts as
  // having no window.
  platform::View* window =
      environment_.applicationWindow ? environment_.applicationWindow() : nullptr;
  // Without a window (never in the application) the screen's own view carries it.
  (window != nullptr ? window : view())->addSubview(indicator);
  indicator->startAnimating();
  // Nothing cancels this: it also comes for an indicator the screen took off before.
  platform.scheduler.performAfterDelay(
      kIndicatorLifetime, [shown = platform::WeakView<platform::ActivityIndicatorView>(indicator)] {
        // The lambda captures a WeakView of the spinner and not the screen, so it can run after
        // either of them is gone.
        if (shown) shown->removeFromSuperview();
      });
}

// Acts on the spinner and not on this screen's own view, whatever the name suggests.
void LoginViewController::removeFromSuperview() {
  if (activityView_ != nullptr) {
    activityView_->removeFromSuperview();
    activityView_->hide();
  }
  // Outside the check above, so the status bar's indicator goes off even when there is no spinner.
  environment_.platform.networkActivityIndicator.setNetworkActivityIndicatorVisible(false);
}

}  // namespace pellora
