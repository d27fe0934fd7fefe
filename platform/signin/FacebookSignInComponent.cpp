/*
 * Runs Facebook sign-in for a set of login views that share one session. A tap starts the browser
 * flow; its token then fetches the user and the permissions, and once both are there the session
 * opens, the token goes to the keyring and the views' delegates are told. A token kept from before
 * skips the flow but goes through the same fetch. One fetch runs at a time, and serial, attempt
 * and reopen numbers tell late answers from current ones. Callbacks that use the component and may
 * outlive it check lifetime() or alive_ first.
 */
#include "FacebookSignInComponent.h"

#include <algorithm>
#include <utility>

#include <QMetaObject>

#include "platform/core/FormURLEncoding.h"
#include "platform/core/Log.h"
#include "platform/core/URL.h"
#include "platform/json/JSONReader.h"
#include "platform/signin/FacebookLoginView.h"
#include "platform/signin/PrivateLoad.h"
#include "platform/signin/ProviderErrorText.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Image.h"

namespace pellora::platform {

namespace {

constexpr std::string_view kUserPath = "/me?fields=id,name,gender,email,location";
constexpr std::string_view kPermissionsPath = "/me/permissions";
constexpr int kTokenRefusedCode = 190;

// Only a reply that carries this code as an integer counts, as in {"error": {"code": 190}}. A
// refusal makes reopenWith() forget the kept token, so an unreadable body or an error without a
// code must not pass for one.
bool isTokenRefusal(const std::optional<json::Value>& reply) {
  const json::Value* error = reply ? reply->find("error") : nullptr;
  const json::Value* code = error != nullptr ? error->find("code") : nullptr;
  const json::Number* number = code != nullptr ? code->asNumber() : nullptr;
  return number != nullptr && number->isInteger() && number->integer() == kTokenRefusedCode;
}

// Keeps the reply's order and leaves out permissions with another status: "email" granted and
// "user_location" declined give just "email". Without a data array the list is empty, which
// fetchUser() still takes as an answer.
std::vector<std::string> grantedPermissions(const json::Value& reply) {
  std::vector<std::string> granted;
  const json::Value* data = reply.find("data");
  if (data == nullptr || data->asArray() == nullptr) return granted;
  for (const json::Value& entry : *data->asArray()) {
    const json::Value* name = entry.find("permission");
    const json::Value* status = entry.find("status");
    if (name != nullptr && name->asString() != nullptr && status != nullptr &&
        status->asString() != nullptr && *status->asString() == "granted") {
      granted.push_back(*name->asString());
    }
  }
  return granted;
}

}  // namespace

/// The Graph API's "me" and "me/permissions", asked at once and joined.
struct FacebookSignInComponent::UserFetch {
  std::uint64_t serial = 0;
  std::uint64_t attempt = 0;  ///< the sign-in it serves; 0 for a reopen
  std::string token;
  // The two replies fill user and permissions in either order; the fetch ends when both are set or
  // when failure is.
  std::optional<json::Object> user;
  std::optional<std::vector<std::string>> permissions;
  std::optional<Fetched> failure;
  // Null until the load has been started and its handle stored, so it is checked before each
  // cancel.
  std::shared_ptr<URLConnection> userLoad;
  std::shared_ptr<URLConnection> permissionsLoad;
  std::function<void(Fetched)> done;
};

// Members are initialised in the order of their declaration, not of this list: flow_ moves
// environment, so it has to be declared after environment_ and keyring_, and config_ before
// keyring_ and flow_.
FacebookSignInComponent::FacebookSignInComponent(FacebookSignInConfig config,
                                                 CodeFlowEnvironment environment, Keyring& keyring)
    : config_(std::move(config)),
      environment_(environment),
      keyring_(keyring, environment.scheduler, config_.keyringSeconds),
      flow_(std::move(environment), config_.flow) {
  // Interface files may name the component's views, whichever is read first.
  prepareViewClasses();
}

// Cancels a running fetch; its done callback is not called.
FacebookSignInComponent::~FacebookSignInComponent() { stopFetching(); }

FacebookLoginView* FacebookSignInComponent::makeLoginView(
    std::vector<std::string> readPermissions) {
  auto* view = new FacebookLoginView();
  view->setReadPermissions(std::move(readPermissions));
  adopt(*view);
  return view;
}

std::vector<std::string> FacebookSignInComponent::activeSessionPermissions() const {
  return session_ ? session_->permissions : std::vector<std::string>{};
}

bool FacebookSignInComponent::handleOpenURL(const URL& url, std::string_view sourceApplication) {
  (void)sourceApplication;
  return flow_.takeURL(url);
}

// A view can keep its loader longer than the component lives, so the loader tests lifetime()
// before it touches this, and then still answers, with no picture.
FacebookProfilePictureView::PictureLoader FacebookSignInComponent::pictureLoader() {
  return [this, lifetime = lifetime()](const std::string& profileID,
                                       std::function<void(std::optional<Image>)> done) {
    if (lifetime.expired()) {
      done(std::nullopt);
      return;
    }
    URLRequest request;
    // The ID is encoded as a single path segment: an ID of 4 asks for graphBaseURL + "/4/picture".
    request.url = config_.graphBaseURL + "/" + percentEncodePathSegment(profileID) + "/picture";
    // The Graph API answers a picture with a redirect to where it is kept, on other hosts.
    request.limits = kResourceLoadLimits;
    // The URL-loading system holds the load until it ends; nothing here needs to.
    (void)startPrivateLoad(environment_.loading, request,
                           [done = std::move(done)](const LoadResult& result) {
                             // Captures done but not this, so it does not matter if the component
                             // is gone by now. A failed load answers with nothing.
                             done(result.isSuccess() ? Image::withData(result.body) : std::nullopt);
                           });
  };
}

void FacebookSignInComponent::registerViewClasses() {
  Bundle::registerViewClass("FacebookProfilePictureView",
                            [this, lifetime = lifetime()](QWidget* parent) -> View* {
                              auto* view = new FacebookProfilePictureView(parent);
                              if (!lifetime.expired()) view->setPictureLoader(pictureLoader());
                              return view;
                            });
  Bundle::registerViewClass("FacebookLoginView",
                            [this, lifetime = lifetime()](QWidget* parent) -> View* {
                              auto* view = new FacebookLoginView(parent);
                              // No permissions are set on this view here, so unless someone sets
                              // them signIn() uses its default pair.
                              if (!lifetime.expired()) adopt(*view);
                              return view;
                            });
}

// Joins a view to the shared session, whether it comes from makeLoginView() or from an interface
// file. views_ holds guarded pointers, so a view can be deleted without telling the component.
void FacebookSignInComponent::adopt(FacebookLoginView& view) {
  views_.emplace_back(&view);
  view.setTapHandler([this, lifetime = lifetime()](FacebookLoginView& tapped) {
    if (!lifetime.expired()) this->tapped(tapped);
  });
  view.showSignedIn(session_.has_value());
  // Never inside this call: the events come after the screen has made itself the delegate.
  if (reopenPosted_) return;
  // One queued reopen serves the views adopted before it runs: two views made in a row lead to a
  // single reopen(). The flag is cleared as it runs, so a view adopted later posts another and its
  // delegate hears of the session too.
  reopenPosted_ = true;
  // Qt drops the queued call if context_ is destroyed first, so the lambda needs no lifetime check
  // of its own.
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        reopenPosted_ = false;
        reopen();
      },
      Qt::QueuedConnection);
}

// session_ stays empty until a sign-in has fully ended, so a second tap during one calls signIn()
// again rather than signing out.
void FacebookSignInComponent::tapped(FacebookLoginView& view) {
  if (session_) {
    signOut();
  } else {
    signIn(view.readPermissions());
  }
}

// The flow gets three callbacks: the first builds the token request, the second fetches the user
// with the token, the third takes the end of the attempt. A fetched session waits in signedIn_
// between the last two, so it opens only if the flow ends that attempt without an error.
void FacebookSignInComponent::signIn(std::vector<std::string> permissions) {
  // Zero means that no reopen is awaited, so a keyring read still under way is ignored when it
  // answers. Its fetch must stop too, or the old session could open during the new sign-in.
  reopening_ = 0;
  stopFetching();
  signedIn_.reset();
  if (permissions.empty()) permissions = {"public_profile", "email"};
  // Joined with commas: the default pair becomes "public_profile,email".
  std::string scope;
  for (const std::string& permission : permissions) {
    if (!scope.empty()) scope += ',';
    scope += permission;
  }
  LoopbackCodeFlow::Request request{
      "Facebook",
      config_.authorizeURL,
      {{"client_id", config_.appID}, {"scope", scope}},
      [this](const LoopbackCodeFlow::Exchange& exchange) {
        // Facebook's exchange is a GET; a desktop application holds no client secret.
        const std::vector<FormPair> query{{"client_id", config_.appID},
                                          {"redirect_uri", exchange.redirectURI},
                                          {"code_verifier", exchange.verifier},
                                          {"code", exchange.code}};
        URLRequest token;
        token.url = config_.tokenURL + "?" + formURLEncodePairs(query);
        token.limits = kSmallLoadLimits;
        return token;
      }};
  flow_.start(
      std::move(request),
      [this](std::uint64_t attempt, const json::Object& reply) {
        // Relies on the flow calling this only with a reply that holds access_token as a string.
        fetchUser(*reply.find("access_token")->asString(), attempt,
                  [this, attempt](Fetched fetched) {
                    if (fetched.session) {
                      // Stored before finish(), because the end callback looks for it here.
                      signedIn_.emplace(attempt, std::move(*fetched.session));
                      flow_.finish(attempt, std::nullopt);
                    } else {
                      flow_.finish(attempt, std::move(fetched.error));
                    }
                  });
      },
      [this](std::uint64_t attempt, std::optional<SignInError> error) {
        std::optional<Session> session;
        // Taken out even when the attempt ended with an error, so that a session from a failed
        // attempt is discarded.
        if (signedIn_ && signedIn_->first == attempt) {
          session = std::move(signedIn_->second);
          signedIn_.reset();
        }
        if (!error && session) {
          open(std::move(*session), true);
          return;
        }
        // The attempt can end while its fetch is still running. The number is compared so that a
        // fetch for another attempt, or for a reopen (0), goes on.
        if (fetch_ && fetch_->attempt == attempt) stopFetching();
        deliverError(error.value_or(
            SignInError{SignInError::Kind::Failed, "Facebook sign-in ended without a user"}));
      });
}

// A pending reopen and a running fetch are stopped first; either could otherwise open a session
// again after the sign-out.
void FacebookSignInComponent::signOut() {
  reopening_ = 0;
  stopFetching();
  closeSession();
  forgetKeptToken();
  logLine("Facebook sign-in: signed out");
}

// Changes the captions only; delegates are not told that the session closed.
void FacebookSignInComponent::closeSession() {
  session_.reset();
  for (const auto& view : liveViews()) {
    if (view) view->showSignedIn(false);
  }
}

void FacebookSignInComponent::forgetKeptToken() {
  keyring_.removeSecret(std::string(kTokenKey),
                        [this, alive = std::weak_ptr<char>(alive_)](Keyring::Status status) {
                          if (!alive.expired() && status != Keyring::Status::Done) {
                            noteKeyringUnavailable();
                          }
                        });
}

// With a session open, its user is fetched again, so that views adopted since then are told as
// well; without one, the kept token is read. A running sign-in needs neither, since its end
// reports to the views alive by then.
void FacebookSignInComponent::reopen() {
  if (flow_.isRunning()) return;
  if (session_) {
    reopenWith(session_->token);
    return;
  }
  // Ties the answer to this reopen. If a later call takes number 2 while read 1 is pending, or
  // signIn() or signOut() sets zero, answer 1 is dropped.
  const std::uint64_t number = reopening_ = ++lastReopen_;
  keyring_.readSecret(std::string(kTokenKey), [this, alive = std::weak_ptr<char>(alive_),
                                               number](Keyring::ReadResult read) {
    if (alive.expired() || reopening_ != number) return;
    if (read.status == Keyring::Status::Unavailable) noteKeyringUnavailable();
    // Having no kept token is normal before a first sign-in, so this ends without an error to the
    // delegates.
    if (read.status != Keyring::Status::Done || read.secret.empty()) {
      reopening_ = 0;
      return;
    }
    reopenWith(std::move(read.secret));
  });
}

// Uses attempt 0, as no flow is involved. Failures are logged and not delivered, since no tap
// asked for this.
void FacebookSignInComponent::reopenWith(std::string token) {
  fetchUser(std::move(token), 0, [this](Fetched fetched) {
    reopening_ = 0;
    if (fetched.session) {
      // Not written to the keyring again: the token came from there or was handed to it when the
      // session opened.
      open(std::move(*fetched.session), false);
      return;
    }
    // Other failures, such as no reply, say nothing about the token, so it and an open session are
    // left as they are.
    if (!fetched.tokenRefused) {
      logLine("Facebook sign-in: the kept sign-in could not be reopened");
      return;
    }
    // A revoked or expired token is never tried again.
    closeSession();
    forgetKeptToken();
    logLine("Facebook sign-in: the kept sign-in was refused by Facebook and is forgotten");
  });
}

// Starts both requests with the same token and calls done once, with a session or with the first
// failure. If stopFetching() or a newer fetch ends it, done is not called.
void FacebookSignInComponent::fetchUser(std::string token, std::uint64_t attempt,
                                        std::function<void(Fetched)> done) {
  stopFetching();
  fetch_ = std::make_unique<UserFetch>();
  fetch_->serial = ++lastFetch_;
  fetch_->attempt = attempt;
  fetch_->token = std::move(token);
  fetch_->done = std::move(done);
  UserFetch* const fetch = fetch_.get();
  // Whether fetch is still the one running; a later one may sit at the same address.
  const auto running = [this, serial = fetch->serial] {
    return fetch_ && fetch_->serial == serial;
  };

  // Called after each reply: hands on the joined result, or the first failure, once.
  const auto settle = [this, fetch, running] {
    if (!running()) return;
    if (!fetch->failure && (!fetch->user || !fetch->permissions)) return;
    // Taken out of fetch_ before anything is called: running() is false from here on, so callbacks
    // of the cancelled loads are ignored, and done may start another fetch.
    std::unique_ptr<UserFetch> ended = std::move(fetch_);
    if (ended->userLoad) ended->userLoad->cancel();
    if (ended->permissionsLoad) ended->permissionsLoad->cancel();
    Fetched fetched;
    if (ended->failure) {
      fetched = std::move(*ended->failure);
    } else {
      fetched.session =
          Session{std::move(ended->token), std::move(*ended->user), std::move(*ended->permissions)};
    }
    ended->done(std::move(fetched));
  };
  // Gives the failure that a reply stands for, or nothing when it is the answer asked for.
  const auto failure = [](const LoadResult& result,
                          const std::optional<json::Value>& reply) -> std::optional<Fetched> {
    if (!result.statusCode) {
      return Fetched{std::nullopt,
                     SignInError{SignInError::Kind::Failed, "Facebook's Graph API did not reply"},
                     false};
    }
    const std::string detail =
        " (HTTP " + std::to_string(*result.statusCode) + providerErrorSuffix(reply) + ")";
    // Tested before the general case, which would also match a refusal but report tokenRefused as
    // false, and the dead token would be kept.
    if (isTokenRefusal(reply)) {
      return Fetched{
          std::nullopt,
          SignInError{SignInError::Kind::Refused, "Facebook refused the access token" + detail},
          true};
    }
    // A success status is not enough; the body must be an object without "error". An HTTP 500
    // gives Refused, a success with an unusable body gives Failed.
    if (!result.isSuccess() || !reply || !reply->isObject() || reply->find("error") != nullptr) {
      return Fetched{
          std::nullopt,
          SignInError{result.isSuccess() ? SignInError::Kind::Failed : SignInError::Kind::Refused,
                      "Facebook's Graph API did not give the user" + detail},
          false};
    }
    return std::nullopt;
  };

  // Asks the Graph API for path; take keeps what a good reply gives.
  const auto graphLoad = [this, fetch, running, settle, failure,
                          alive = std::weak_ptr<char>(alive_)](
                             std::string_view path, std::function<void(const json::Value&)> take) {
    URLRequest request;
    request.url = config_.graphBaseURL + std::string(path);
    request.limits = kSmallLoadLimits;
    request.addValueForHTTPHeaderField("Bearer " + fetch->token, "Authorization");
    return startPrivateLoad(
        environment_.loading, request,
        [alive, fetch, running, settle, failure, take](const LoadResult& result) {
          // Both tests come before fetch is used: it is a plain pointer and dangles once the fetch
          // has ended. alive goes first because running() reads the component.
          if (alive.expired() || !running()) return;
          const std::optional<json::Value> reply = json::parse(result.body).value;
          if (auto failed = failure(result, reply)) {
            if (!fetch->failure) fetch->failure = std::move(failed);
          } else {
            take(*reply);
          }
          settle();
        });
  };
  auto userLoad =
      graphLoad(kUserPath, [fetch](const json::Value& reply) { fetch->user = *reply.asObject(); });
  // The load may have failed within the call and ended the fetch; fetch must then not be written
  // to, and the second request is not sent.
  if (!running()) return;
  fetch->userLoad = std::move(userLoad);
  auto permissionsLoad = graphLoad(kPermissionsPath, [fetch](const json::Value& reply) {
    fetch->permissions = grantedPermissions(reply);
  });
  if (!running()) return;
  fetch->permissionsLoad = std::move(permissionsLoad);
}

// Drops the fetch without calling done, so a caller that owes someone an outcome has to report it
// itself.
void FacebookSignInComponent::stopFetching() {
  if (!fetch_) return;
  if (fetch_->userLoad) fetch_->userLoad->cancel();
  if (fetch_->permissionsLoad) fetch_->permissionsLoad->cancel();
  fetch_.reset();
}

// Tells the views in rounds: all captions change first, then each delegate hears that a user is
// signed in, then each gets the user. Two views give showing, showing, info, info.
void FacebookSignInComponent::open(Session session, bool remember) {
  session_ = std::move(session);
  if (remember) {
    // Only the token is kept; user and permissions are fetched afresh at a reopen.
    keyring_.writeSecret(std::string(kTokenKey), session_->token,
                         [this, alive = std::weak_ptr<char>(alive_)](Keyring::Status status) {
                           if (!alive.expired() && status != Keyring::Status::Done) {
                             noteKeyringUnavailable();
                           }
                         });
  }
  // A delegate may sign out or make views while it is told: each step works on what it had.
  const std::vector<QPointer<FacebookLoginView>> views = liveViews();
  // A copy, because a sign-out by a delegate resets session_ between two calls.
  const json::Object user = session_->user;
  for (const auto& view : views) {
    if (view) view->showSignedIn(true);
  }
  for (const auto& view : views) {
    if (!view) continue;
    if (auto delegate = view->delegate()) delegate->loginViewShowingLoggedInUser(*view);
  }
  for (const auto& view : views) {
    // Checked again in this round, as a delegate told in the previous one may have deleted the
    // view.
    if (!view) continue;
    if (auto delegate = view->delegate()) delegate->loginViewFetchedUserInfo(*view, user);
  }
}

// Goes to the delegates of all live views, not just the one tapped, because they share the
// session.
void FacebookSignInComponent::deliverError(const SignInError& error) {
  for (const auto& view : liveViews()) {
    if (!view) continue;
    if (auto delegate = view->delegate()) delegate->loginViewHandleError(*view, error);
  }
}

// Failed reads, writes and removals all end up here; the flag keeps the log to one line per
// component.
void FacebookSignInComponent::noteKeyringUnavailable() {
  if (keyringNoted_) return;
  keyringNoted_ = true;
  logLine("Facebook sign-in: the system keyring is not available, so sign-ins are not remembered");
}

// Removes the entries of deleted views, then returns a copy, so callers can walk it while a
// delegate's new view is added to views_.
std::vector<QPointer<FacebookLoginView>> FacebookSignInComponent::liveViews() {
  std::erase_if(views_, [](const QPointer<FacebookLoginView>& view) { return view.isNull(); });
  return views_;
}

}  // namespace pellora::platform
