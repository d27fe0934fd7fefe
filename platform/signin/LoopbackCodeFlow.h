#pragma once
// The OAuth 2.0 authorization-code flow with PKCE in the system browser, with a loopback
// redirect, that both sign-in components run their sign-ins through.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "platform/core/FormURLEncoding.h"
#include "platform/core/Scheduler.h"
#include "platform/core/URL.h"
#include "platform/core/URLConnection.h"
#include "platform/core/URLLoadingSystem.h"
#include "platform/core/URLRequest.h"
#include "platform/json/Value.h"
#include "platform/signin/CodeFlowSecrets.h"
#include "platform/signin/PrivateLoad.h"
#include "platform/signin/SignInBrowser.h"
#include "platform/signin/SignInError.h"

namespace pellora::platform {

class RedirectListener;

/// Hands a URL that came back to the application on to its URL hand-off (in the application,
/// Application::openURL: the Facebook component first, then the Google one); whether one took it.
using URLHandOff = std::function<bool(const URL& url)>;

/// The effects a flow works with, all owned by the caller and outliving it.
struct CodeFlowEnvironment {
  URLLoadingSystem& loading;
  Scheduler& scheduler;
  SignInBrowser& browser;
  URLHandOff handOff;
};

/// What may be set of a flow.
struct CodeFlowSettings {
  /// The listener's port on 127.0.0.1; 0 picks a free one for each attempt.
  std::uint16_t redirectPort = 0;
  /// How long an attempt waits for the browser to come back and the exchange to end.
  double timeLimitSeconds = 300.0;
  /// How long one request to the listener may take to arrive whole.
  double requestSeconds = 5.0;
};

/// Runs one attempt at a time. Every attempt ends exactly once, on the main thread and never
/// inside a call of the flow: signed in, cancelled (the user refused, or a newer attempt or
/// cancel() ended it), refused by the provider, timed out, the browser could not be started, or
/// failed. The listener is open only while its attempt runs.
///
/// Nothing the flow logs or shows holds a code, a verifier, a state or a token: its log lines
/// name the provider and the outcome only, and the browser's page says what happened.
class LoopbackCodeFlow {
 public:
  /// What the token endpoint needs to redeem a code.
  struct Exchange {
    std::string code;
    std::string verifier;
    std::string redirectURI;
  };
  struct Request {
    /// The provider's name in log lines and on the browser's page ("Facebook").
    std::string provider;
    /// The authorization endpoint, without a query.
    std::string authorizeURL;
    /// Added to the authorization URL's query after response_type, before redirect_uri, state
    /// and the challenge: client_id, scope and the like.
    std::vector<FormPair> authorizeParameters;
    /// The token endpoint's request for an exchange.
    std::function<URLRequest(const Exchange&)> tokenRequest;
  };
  /// The token endpoint's reply object; the attempt runs on until finish() is given its outcome.
  using TokenHandler = std::function<void(std::uint64_t attempt, const json::Object& reply)>;
  /// The attempt's one outcome: nothing when signed in, else the error.
  using Completion = std::function<void(std::uint64_t attempt, std::optional<SignInError> error)>;

  LoopbackCodeFlow(CodeFlowEnvironment environment, CodeFlowSettings settings = {});
  ~LoopbackCodeFlow();
  LoopbackCodeFlow(const LoopbackCodeFlow&) = delete;
  LoopbackCodeFlow& operator=(const LoopbackCodeFlow&) = delete;

  /// Ends any running attempt as cancelled, then starts a new one and returns its number: the
  /// listener opens, and on the next turn of the event loop the browser is sent to the
  /// authorization URL. A fixed port already in use ends the attempt as failed.
  std::uint64_t start(Request request, TokenHandler onToken, Completion completion);

  /// Takes a URL that came back when it is the running attempt's redirect: the listener's port
  /// and path, the attempt's state (compared in constant time), not taken before. Then the code
  /// is exchanged on the next turn of the event loop. Anything else changes nothing.
  bool takeURL(const URL& url);

  /// The running attempt's outcome, from the token handler's continuation; ignored for an
  /// attempt that has already ended.
  void finish(std::uint64_t attempt, std::optional<SignInError> error);
  /// Ends the running attempt as cancelled; nothing when none runs.
  void cancel();

  [[nodiscard]] bool isRunning() const { return attempt_ != nullptr; }
  /// The running attempt's listener port; 0 when none runs.
  [[nodiscard]] std::uint16_t listenerPort() const;

 private:
  struct Attempt;

  void openBrowser(std::uint64_t attempt);
  void redeem(std::uint64_t attempt, std::vector<FormPair> query);
  void exchanged(std::uint64_t attempt, const LoadResult& result);
  void end(std::optional<SignInError> error);
  /// Runs task on the next turn of the event loop while the flow lives.
  void later(std::function<void()> task);

  CodeFlowEnvironment environment_;
  CodeFlowSettings settings_;
  std::unique_ptr<Attempt> attempt_;
  // Listeners of ended attempts, closed; let go when the next attempt starts.
  std::vector<std::unique_ptr<RedirectListener>> retired_;
  std::uint64_t lastAttempt_ = 0;
  // The request being handed off by the listener while takeURL may be called for it.
  std::optional<std::uint64_t> handingOff_;
  // Keeps answered browser connections until their page is written; pending calls die with it.
  QObject context_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pellora::platform
