/*
 * Runs an OAuth authorization-code sign-in with PKCE through the system browser, one attempt at a
 * time. start opens a local listener and then the browser; the redirect goes from the listener
 * through the environment's hand-off to the application and comes back in through takeURL. redeem
 * exchanges the code for a token, exchanged checks the reply, and the token handler's owner calls
 * finish. Every ending of a running attempt passes through end, which queues the completion.
 * Callbacks carry the attempt's number and do nothing once another attempt, or none, is current.
 */
#include "LoopbackCodeFlow.h"

#include <algorithm>
#include <utility>

#include <QMetaObject>

#include "platform/core/Log.h"
#include "platform/json/JSONReader.h"
#include "platform/signin/PrivateLoad.h"
#include "platform/signin/ProviderErrorText.h"
#include "platform/signin/RedirectListener.h"

namespace pellora::platform {

// All that belongs to one attempt. end destroys it, apart from the listener, which it retires.
struct LoopbackCodeFlow::Attempt {
  std::uint64_t number = 0;
  Request request;
  TokenHandler onToken;
  Completion completion;
  CodeFlowSecrets secrets;
  std::unique_ptr<RedirectListener> listener;
  std::string redirectURI;
  bool taken = false;
  // The browser's request that came with the taken redirect; it gets the outcome's page.
  std::optional<std::uint64_t> answerRequest;
  std::shared_ptr<URLConnection> exchange;
};

namespace {

SignInError error(SignInError::Kind kind, std::string description) {
  return SignInError{kind, std::move(description)};
}

std::string outcomeText(const std::optional<SignInError>& error) {
  if (!error) return "signed in";
  switch (error->kind) {
    case SignInError::Kind::Cancelled:
      return "cancelled";
    case SignInError::Kind::Refused:
      return "refused by the provider";
    case SignInError::Kind::TimedOut:
      return "timed out";
    case SignInError::Kind::BrowserUnavailable:
      return "the browser could not be started";
    case SignInError::Kind::Failed:
      break;
  }
  return "failed";
}

// The page tells only the kind of outcome; the error's own description goes to the completion.
std::string pageText(const std::string& provider, const std::optional<SignInError>& error) {
  if (!error) {
    return "You are signed in to Pellora with " + provider +
           ". You can close this page and return to the application.\n";
  }
  switch (error->kind) {
    case SignInError::Kind::Cancelled:
      return "Signing in to Pellora with " + provider +
             " was cancelled; you are not signed in. You can close this page.\n";
    case SignInError::Kind::Refused:
      return provider +
             " refused the sign-in; you are not signed in to Pellora. Please return to the "
             "application and try again.\n";
    case SignInError::Kind::TimedOut:
      return "Signing in to Pellora with " + provider +
             " took too long and was stopped. Please return to the application and try again.\n";
    case SignInError::Kind::BrowserUnavailable:
    case SignInError::Kind::Failed:
      break;
  }
  return "Signing in to Pellora with " + provider +
         " failed; you are not signed in. Please return to the application and try again.\n";
}

/// The value of the one pair named name; nothing when it is absent or given more than once.
std::optional<std::string> onlyValue(const std::vector<FormPair>& pairs, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [key, value] : pairs) {
    if (key != name) continue;
    // With "state=a&state=b" there is no telling which one is meant, so neither is used.
    if (found) return std::nullopt;
    found = value;
  }
  return found;
}

}  // namespace

LoopbackCodeFlow::LoopbackCodeFlow(CodeFlowEnvironment environment, CodeFlowSettings settings)
    : environment_(std::move(environment)), settings_(settings) {}

// Destroying the flow cancels a running exchange but does not call the attempt's completion.
LoopbackCodeFlow::~LoopbackCodeFlow() {
  if (attempt_ && attempt_->exchange) attempt_->exchange->cancel();
}

std::uint16_t LoopbackCodeFlow::listenerPort() const {
  return attempt_ ? attempt_->listener->port() : 0;
}

std::uint64_t LoopbackCodeFlow::start(Request request, TokenHandler onToken,
                                      Completion completion) {
  // The replaced attempt's completion is only queued here, so it runs after the new attempt has
  // been set up.
  if (attempt_) {
    end(error(SignInError::Kind::Cancelled,
              attempt_->request.provider + " sign-in was replaced by a newer one"));
  }
  retired_.clear();

  auto attempt = std::make_unique<Attempt>();
  const std::uint64_t number = attempt->number = ++lastAttempt_;
  attempt->request = std::move(request);
  attempt->onToken = std::move(onToken);
  attempt->completion = std::move(completion);
  attempt->secrets = CodeFlowSecrets::make();
  attempt->listener = std::make_unique<RedirectListener>(
      environment_.scheduler, context_,
      RedirectListener::Limits{RedirectListener::Limits{}.maxHeadBytes, settings_.requestSeconds});
  const bool listening = attempt->listener->listen(
      settings_.redirectPort, attempt->secrets.pathSegment,
      [this, number](std::uint64_t browserRequest, const std::string& url) {
        const std::optional<URL> returned = URL::withString(url);
        if (!returned || !environment_.handOff) return false;
        // The URL leaves through handOff and returns through takeURL, which has no parameter for
        // the browser's request; handingOff_ carries it across. If request 7 is taken,
        // answerRequest becomes 7 and the result is true. A URL taken outside a hand-off gets no
        // page.
        handingOff_ = browserRequest;
        (void)environment_.handOff(*returned);
        handingOff_.reset();
        return attempt_ && attempt_->number == number && attempt_->answerRequest == browserRequest;
      });
  attempt->redirectURI = attempt->listener->redirectURI();
  const std::string provider = attempt->request.provider;
  // Installed even when listening failed, because end needs a current attempt to report the
  // failure. The provider's name was copied before this move.
  attempt_ = std::move(attempt);
  if (!listening) {
    end(error(SignInError::Kind::Failed, provider + " sign-in: the redirect port " +
                                             std::to_string(settings_.redirectPort) +
                                             " is in use"));
    return number;
  }
  // The timer is not withdrawn when the attempt ends; the number check makes it do nothing then.
  environment_.scheduler.performAfterDelay(
      settings_.timeLimitSeconds, [this, alive = std::weak_ptr<char>(alive_), number, provider] {
        if (alive.expired() || !attempt_ || attempt_->number != number) return;
        end(error(SignInError::Kind::TimedOut,
                  provider + " sign-in timed out: the browser did not come back"));
      });
  later([this, number] { openBrowser(number); });
  return number;
}

// Runs a turn after start, so the attempt may have ended or been replaced by now. The provider's
// own parameters go between the response type and those the flow sets.
void LoopbackCodeFlow::openBrowser(std::uint64_t number) {
  if (!attempt_ || attempt_->number != number) return;
  std::vector<FormPair> query{{"response_type", "code"}};
  for (const FormPair& pair : attempt_->request.authorizeParameters) query.push_back(pair);
  query.emplace_back("redirect_uri", attempt_->redirectURI);
  query.emplace_back("state", attempt_->secrets.state);
  query.emplace_back("code_challenge", attempt_->secrets.challenge);
  query.emplace_back("code_challenge_method", "S256");
  const std::string url = attempt_->request.authorizeURL + "?" + formURLEncodePairs(query);
  environment_.browser.open(url, [this, alive = std::weak_ptr<char>(alive_), number] {
    if (alive.expired() || !attempt_ || attempt_->number != number) return;
    end(error(SignInError::Kind::BrowserUnavailable,
              attempt_->request.provider + " sign-in: no browser could be started"));
  });
}

// Returns false without changing the attempt when the URL is not its redirect, so the genuine one
// can still arrive.
bool LoopbackCodeFlow::takeURL(const URL& url) {
  if (!attempt_ || attempt_->taken) return false;
  const std::string_view text = url.absoluteString();
  const std::string_view prefix = attempt_->redirectURI;
  if (!text.starts_with(prefix)) return false;
  std::string_view rest = text.substr(prefix.size());
  // The prefix alone is not enough: with a redirect URI ending in "/abc", "/abc?state=s" passes,
  // but "/abcd?state=s" leaves a rest starting with "d" and is turned down.
  if (!rest.empty() && rest.front() != '?') return false;
  if (!rest.empty()) rest.remove_prefix(1);
  if (rest.find('#') != std::string_view::npos) return false;
  std::optional<std::vector<FormPair>> query = formURLDecodePairs(rest);
  if (!query) return false;
  const std::optional<std::string> state = onlyValue(*query, "state");
  // The comparison takes the same time wherever the values differ, so timing does not reveal how
  // much of the state was right.
  if (!state || !constantTimeEquals(attempt_->secrets.state, *state)) return false;

  // Set at once rather than in redeem, so a second delivery of the same redirect is refused even
  // while redeem is still queued.
  attempt_->taken = true;
  attempt_->answerRequest = handingOff_;
  // Deferred because redeem can end the attempt straight away, while the listener's handler still
  // has to find it current to report the request as taken.
  later([this, number = attempt_->number, query = std::move(*query)]() mutable {
    redeem(number, std::move(query));
  });
  return true;
}

void LoopbackCodeFlow::redeem(std::uint64_t number, std::vector<FormPair> query) {
  if (!attempt_ || attempt_->number != number) return;
  const std::string& provider = attempt_->request.provider;
  // An error is looked for before a code. "access_denied" means that the user declined, so it
  // counts as a cancellation and not as a refusal by the provider.
  if (const auto refusal = onlyValue(query, "error")) {
    if (*refusal == "access_denied") {
      end(error(SignInError::Kind::Cancelled, provider + " sign-in was refused by the user"));
    } else {
      end(error(SignInError::Kind::Refused,
                provider + " refused the sign-in (" + providerErrorWord(*refusal) + ")"));
    }
    return;
  }
  const std::optional<std::string> code = onlyValue(query, "code");
  if (!code || code->empty()) {
    end(error(SignInError::Kind::Refused, provider + "'s redirect held no authorization code"));
    return;
  }
  // The verifier is revealed only now; the browser's URL carried just the challenge derived from
  // it, which ties the exchange to this attempt.
  const URLRequest request = attempt_->request.tokenRequest(
      Exchange{*code, attempt_->secrets.verifier, attempt_->redirectURI});
  auto connection =
      startPrivateLoad(environment_.loading, request,
                       [this, alive = std::weak_ptr<char>(alive_), number](LoadResult result) {
                         if (!alive.expired()) exchanged(number, result);
                       });
  // The load may have reported back already and ended the attempt, in which case there is nothing
  // left to hold the connection.
  if (attempt_ && attempt_->number == number) attempt_->exchange = std::move(connection);
}

void LoopbackCodeFlow::exchanged(std::uint64_t number, const LoadResult& result) {
  if (!attempt_ || attempt_->number != number) return;
  // The load is over, so the connection is dropped and end will not cancel it.
  attempt_->exchange.reset();
  const std::string& provider = attempt_->request.provider;
  if (!result.statusCode) {
    end(error(SignInError::Kind::Failed, provider + "'s token endpoint did not reply"));
    return;
  }
  // Parsed before the status is checked, since a refusal's body may explain the error.
  const std::optional<json::Value> reply = json::parse(result.body).value;
  if (!result.isSuccess()) {
    end(error(SignInError::Kind::Refused, provider + " refused the code exchange (HTTP " +
                                              std::to_string(*result.statusCode) +
                                              providerErrorSuffix(reply) + ")"));
    return;
  }
  const json::Value* token = reply ? reply->find("access_token") : nullptr;
  if (token == nullptr || token->asString() == nullptr || token->asString()->empty()) {
    end(error(SignInError::Kind::Failed, provider + "'s token endpoint gave no access token"));
    return;
  }
  // The handler may finish the attempt before it returns, and so destroy it.
  const TokenHandler onToken = attempt_->onToken;
  // The attempt keeps running after this: the handler's owner has to call finish with the number,
  // or the time limit ends it.
  onToken(number, *reply->asObject());
}

void LoopbackCodeFlow::finish(std::uint64_t number, std::optional<SignInError> error) {
  if (!attempt_ || attempt_->number != number) return;
  end(std::move(error));
}

void LoopbackCodeFlow::cancel() {
  if (!attempt_) return;
  end(error(SignInError::Kind::Cancelled, attempt_->request.provider + " sign-in was cancelled"));
}

// Moves the attempt out first, so that whatever is called below finds none running and a nested
// end returns at once. The waiting browser request gets its page before the listener closes.
void LoopbackCodeFlow::end(std::optional<SignInError> outcome) {
  if (!attempt_) return;
  std::unique_ptr<Attempt> attempt = std::move(attempt_);
  if (attempt->exchange) attempt->exchange->cancel();
  if (attempt->answerRequest) {
    attempt->listener->answer(*attempt->answerRequest, 200,
                              pageText(attempt->request.provider, outcome));
  }
  attempt->listener->close();
  // Kept, closed, until the next attempt: this may run inside one of its callbacks.
  retired_.push_back(std::move(attempt->listener));
  logLine(attempt->request.provider + " sign-in: " + outcomeText(outcome));
  // Queued, so the completion never runs inside start, cancel or finish, and it may itself start a
  // new sign-in. It captures what it needs by value because the attempt is gone by then.
  later([completion = std::move(attempt->completion), number = attempt->number,
         outcome = std::move(outcome)] {
    if (completion) completion(number, outcome);
  });
}

// Tasks run on a later turn of the event loop, and Qt drops those still pending when context_ is
// destroyed. That is why they may capture this without the alive_ check that the timer, browser
// and load callbacks make.
void LoopbackCodeFlow::later(std::function<void()> task) {
  QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

}  // namespace pellora::platform
