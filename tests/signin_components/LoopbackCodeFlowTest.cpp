/*
 * Runs LoopbackCodeFlow against the in-process provider and checks how each attempt ends. start
 * begins an attempt: the flow opens the browser, takes the redirect on its local listener and
 * sends the token request that request() describes. The token callback then calls finish, or
 * leaves the attempt open when holdToken is set, and the outcome callback adds to outcomes. The
 * fixture's fields carry over from one attempt to the next, so the table test calls resetForRow
 * before each.
 */
#include "platform/signin/LoopbackCodeFlow.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>

#include "platform/core/FormURLEncoding.h"
#include "platform/signin/CodeFlowSecrets.h"
#include "platform/signin/RedirectListener.h"
#include "tests/signin_components/SignInHarness.h"

namespace pellora::testing {
namespace {

using platform::LoopbackCodeFlow;
using Kind = platform::SignInError::Kind;

class LoopbackCodeFlowTest : public SignInTest {
 public:
  // One call of the outcome callback; without an error the attempt signed in.
  struct Outcome {
    std::uint64_t attempt;
    std::optional<platform::SignInError> error;
  };

  LoopbackCodeFlowTest() { makeFlow({}); }

  void makeFlow(platform::CodeFlowSettings settings) {
    // The old flow goes before the next is made, so that two never share the loader, clock and
    // browser. The URL handler below reads flow only when a URL arrives, and so reaches the new
    // one.
    flow.reset();
    flow = std::make_unique<LoopbackCodeFlow>(
        platform::CodeFlowEnvironment{loading, scheduler, browser,
                                      [this](const platform::URL& url) {
                                        ++handedOff;
                                        return flow->takeURL(url);
                                      }},
        settings);
  }

  // Describes a sign-in at the test provider. The lambda at the end runs once there is a code to
  // exchange, and takes the code, redirect address and verifier from the exchange because they
  // differ from attempt to attempt.
  LoopbackCodeFlow::Request request() {
    return {"Example",
            provider.authorizeURL(),
            {{"client_id", "client-1"}, {"scope", "openid email"}},
            [this](const LoopbackCodeFlow::Exchange& exchange) {
              platform::URLRequest token;
              // A row sets tokenURL to send the request elsewhere, such as to a port where nothing
              // listens.
              token.url = tokenURL.empty() ? provider.tokenURL() : tokenURL;
              token.method = "POST";
              const std::vector<platform::FormPair> form{{"grant_type", "authorization_code"},
                                                         {"code", exchange.code},
                                                         {"client_id", "client-1"},
                                                         {"redirect_uri", exchange.redirectURI},
                                                         {"code_verifier", exchange.verifier}};
              token.body = platform::formURLEncodePairs(form);
              return token;
            }};
  }

  // Starts an attempt whose callbacks write to the fixture. A good token reply does not end it: it
  // runs until finish is called with its number, which happens here at once, or later in the test
  // when holdToken is set.
  std::uint64_t start() {
    const std::uint64_t attempt = flow->start(
        request(),
        [this](std::uint64_t number, const json::Object& reply) {
          tokens.push_back(*reply.find("access_token")->asString());
          if (holdToken) {
            held = number;
          } else {
            flow->finish(number, std::nullopt);
          }
        },
        [this](std::uint64_t number, std::optional<platform::SignInError> error) {
          outcomes.push_back({number, std::move(error)});
        });
    // Noted now because the port is checked after the flow has ended, to see that nothing listens
    // there any more.
    port = flow->listenerPort();
    return attempt;
  }

  bool waitForOutcomes(std::size_t count) {
    return runEventsUntil([&] { return outcomes.size() >= count; });
  }

  /// Makes the browser hold its way back, for the test to take it when it will.
  void holdTheWayBack() {
    // The empty URL makes the browser drop the redirect without keeping a page. The hook sees
    // redirects only, so a later visit to wayBack goes through even though the hook is still set.
    browser.setBeforeReturn([this](const std::string& url) -> std::optional<std::string> {
      wayBack = url;
      return std::string();
    });
  }

  // Puts the fixture, provider and browser back to a plain sign-in that succeeds. It leaves the
  // flow alone, so the attempt before must have ended, and keeps descriptions, which are checked
  // after the last row.
  void resetForRow() {
    outcomes.clear();
    tokens.clear();
    held.reset();
    wayBack.clear();
    holdToken = false;
    tokenURL.clear();
    provider.setConsent(TestProvider::Consent::Given);
    provider.setTokenFault(TestProvider::TokenFault::None);
    browser.setMode(FollowingBrowser::Mode::Follows);
    browser.setBeforeReturn(nullptr);
    browser.clear();
    // The provider's count runs on through the test, so a row compares with this mark.
    tokenRequestsBefore = provider.tokenRequestCount();
  }

  std::unique_ptr<LoopbackCodeFlow> flow;
  std::vector<Outcome> outcomes;
  std::vector<std::string> descriptions;
  std::size_t tokenRequestsBefore = 0;
  std::vector<std::string> tokens;
  std::string tokenURL;
  std::uint16_t port = 0;
  int handedOff = 0;
  bool holdToken = false;
  // The attempt that waits for the test to call finish; set only when holdToken is on.
  std::optional<std::uint64_t> held;
  // The redirect to the listener, caught by holdTheWayBack and not yet visited.
  std::string wayBack;
};

// Sends bytes to the listener as a raw client; gives the socket, which the test owns.
std::unique_ptr<QTcpSocket> sendRaw(std::uint16_t port, const QByteArray& bytes) {
  auto socket = std::make_unique<QTcpSocket>();
  socket->connectToHost(QHostAddress::LocalHost, port);
  // This does not need the listener to run: the system completes the connection before the server
  // accepts it.
  socket->waitForConnected(5000);
  socket->write(bytes);
  socket->flush();
  return socket;
}

std::string pathAndQuery(const std::string& url) {
  return url.substr(url.find('/', std::string("http://").size()));
}

// Each row brings an attempt to one end. The loop checks that there is a single outcome, that the
// browser shows the right page or none, and that the flow has stopped and closed its port; then a
// plain sign-in must succeed on the same flow.
TEST_F(LoopbackCodeFlowTest, EveryFailureEndsInItsOneOutcomeAndANewAttemptWorksAfterIt) {
  const struct Row {
    const char* name;
    // Starts the attempt and does the row's meddling. A failed ASSERT in here leaves only this
    // function, and the loop's checks still run.
    std::function<void(LoopbackCodeFlowTest&)> run;
    std::optional<Kind> outcome;  // nothing: signed in
    const char* page;             // what the browser's last page says; empty: none is shown
  } rows[] = {
      {"consent refused",
       [](LoopbackCodeFlowTest& t) {
         t.provider.setConsent(TestProvider::Consent::Refused);
         t.start();
       },
       Kind::Cancelled, "was cancelled"},
      {"the state altered, then the real redirect",
       [](LoopbackCodeFlowTest& t) {
         t.holdTheWayBack();
         t.start();
         ASSERT_TRUE(runEventsUntil([&] { return !t.wayBack.empty(); }));
         std::string forged = t.wayBack;
         const std::string state = queryValue(forged, "state");
         // Same length, other characters, so the value of the state is all that differs from the
         // real redirect.
         forged.replace(forged.find(state), state.size(), std::string(state.size(), 'A'));
         t.browser.visit(forged);
         ASSERT_TRUE(t.waitForPages(1));
         EXPECT_EQ(t.browser.pages()[0].statusCode, 400);
         EXPECT_EQ(t.browser.pages()[0].body, platform::RedirectListener::kNotAwaitedPage);
         // A redirect with the wrong state gets a page but must not end the attempt, or the real
         // one could no longer be taken.
         EXPECT_TRUE(t.outcomes.empty());
         t.browser.visit(t.wayBack);
       },
       std::nullopt, "You are signed in"},
      {"the state missing, then the real redirect",
       [](LoopbackCodeFlowTest& t) {
         t.holdTheWayBack();
         t.start();
         ASSERT_TRUE(runEventsUntil([&] { return !t.wayBack.empty(); }));
         std::string forged = t.wayBack;
         const std::string state = "state=" + queryValue(forged, "state");
         // Takes out the name and value but not the "&" beside them; the code stays in the URL.
         forged.erase(forged.find(state), state.size());
         t.browser.visit(forged);
         ASSERT_TRUE(t.waitForPages(1));
         EXPECT_EQ(t.browser.pages()[0].body, platform::RedirectListener::kNotAwaitedPage);
         EXPECT_TRUE(t.outcomes.empty());
         t.browser.visit(t.wayBack);
       },
       std::nullopt, "You are signed in"},
      {"stray requests first: another path, a POST, a half-sent and an oversized one",
       [](LoopbackCodeFlowTest& t) {
         t.holdTheWayBack();
         t.start();
         ASSERT_TRUE(runEventsUntil([&] { return !t.wayBack.empty(); }));
         const std::string real = pathAndQuery(t.wayBack);
         t.browser.visit("http://127.0.0.1:" + std::to_string(t.port) + "/favicon.ico");
         ASSERT_TRUE(t.waitForPages(1));
         EXPECT_EQ(t.browser.pages()[0].statusCode, 404);

         // Carries the real path and state, so the method is what gets it turned away, and it must
         // not use up the redirect.
         auto post = sendRaw(
             t.port, QByteArray::fromStdString(
                         "POST " + real + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
         ASSERT_TRUE(
             runEventsUntil([&] { return post->state() == QAbstractSocket::UnconnectedState; }));
         EXPECT_TRUE(post->readAll().startsWith("HTTP/1.1 405"));

         // Lacks the blank line that ends the headers, so the listener has to wait for more.
         auto half = sendRaw(t.port, QByteArray::fromStdString("GET " + real + " HTTP/1.1\r\n"));
         auto big = sendRaw(t.port, "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n");
         ASSERT_TRUE(
             runEventsUntil([&] { return big->state() == QAbstractSocket::UnconnectedState; }));
         EXPECT_TRUE(big->readAll().isEmpty());
         // The oversized request is cut off without waiting for the clock; the half-sent one must
         // still be open until its time is up.
         EXPECT_EQ(half->state(), QAbstractSocket::ConnectedState);
         // Long enough to close the half-sent request, yet far from the 300 seconds after which
         // the attempt itself would time out.
         t.scheduler.advance(5.0);
         ASSERT_TRUE(
             runEventsUntil([&] { return half->state() == QAbstractSocket::UnconnectedState; }));
         EXPECT_TRUE(half->readAll().isEmpty());
         EXPECT_TRUE(t.outcomes.empty());
         t.browser.visit(t.wayBack);
       },
       std::nullopt, "You are signed in"},
      {"the redirect arrives twice",
       [](LoopbackCodeFlowTest& t) {
         // Keeps the attempt open after the token reply, which leaves time for the redirect to
         // arrive again.
         t.holdToken = true;
         t.holdTheWayBack();
         t.start();
         ASSERT_TRUE(runEventsUntil([&] { return !t.wayBack.empty(); }));
         t.browser.visit(t.wayBack);
         ASSERT_TRUE(runEventsUntil([&] { return t.held.has_value(); }));
         // The first visit was taken and waits for the outcome; the second changes nothing.
         t.browser.visit(t.wayBack);
         // This one page is the second visit's; the first gets its own after finish below.
         ASSERT_TRUE(t.waitForPages(1));
         EXPECT_EQ(t.browser.pages()[0].body, platform::RedirectListener::kNotAwaitedPage);
         EXPECT_TRUE(t.outcomes.empty());
         // The code was exchanged once, not once for each visit.
         EXPECT_EQ(t.provider.tokenRequestCount(), t.tokenRequestsBefore + 1);
         t.flow->finish(*t.held, std::nullopt);
       },
       std::nullopt, "You are signed in"},
      {"the token endpoint answers 400 with JSON",
       [](LoopbackCodeFlowTest& t) {
         t.provider.setTokenFault(TestProvider::TokenFault::Json400);
         t.start();
       },
       Kind::Refused, "refused the sign-in"},
      {"the token endpoint answers with an HTML error page",
       [](LoopbackCodeFlowTest& t) {
         // An error answer counts as Refused even when its body is not JSON. In the two rows after
         // this no answer comes at all, and that counts as Failed.
         t.provider.setTokenFault(TestProvider::TokenFault::Html502);
         t.start();
       },
       Kind::Refused, "refused the sign-in"},
      {"the token endpoint closes the connection without a reply",
       [](LoopbackCodeFlowTest& t) {
         t.provider.setTokenFault(TestProvider::TokenFault::Closed);
         t.start();
       },
       Kind::Failed, "failed"},
      {"nothing listens at the token endpoint",
       [](LoopbackCodeFlowTest& t) {
         t.tokenURL = refusingURL("/token");
         t.start();
       },
       Kind::Failed, "failed"},
      {"an expired or reused code (invalid_grant)",
       [](LoopbackCodeFlowTest& t) {
         t.provider.setTokenFault(TestProvider::TokenFault::ExpiredCode);
         t.start();
       },
       Kind::Refused, "refused the sign-in"},
      {"the browser never comes back",
       [](LoopbackCodeFlowTest& t) {
         t.browser.setMode(FollowingBrowser::Mode::NeverComesBack);
         t.start();
         ASSERT_TRUE(runEventsUntil([&] { return !t.browser.opened().empty(); }));
         // One second short of the limit the attempt must still wait; the last second makes 300
         // and ends it. The events run in between so that an early timeout would show.
         t.scheduler.advance(299.0);
         QCoreApplication::processEvents();
         EXPECT_TRUE(t.outcomes.empty());
         t.scheduler.advance(1.0);
       },
       Kind::TimedOut, ""},
      {"the browser does not start",
       [](LoopbackCodeFlowTest& t) {
         t.browser.setMode(FollowingBrowser::Mode::DoesNotStart);
         t.start();
       },
       Kind::BrowserUnavailable, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    resetForRow();
    row.run(*this);
    ASSERT_TRUE(waitForOutcomes(1));
    // Gives a second outcome still in the queue the chance to show before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(outcomes.size(), 1u);
    // Turns the outcome into an optional kind, so that an empty optional means signed in on both
    // sides.
    EXPECT_EQ(outcomes[0].error ? std::optional(outcomes[0].error->kind) : std::nullopt,
              row.outcome);
    if (outcomes[0].error) descriptions.push_back(outcomes[0].error->description);
    if (*row.page != '\0') {
      // After the pages of any stray requests, the browser ends on the outcome's page.
      EXPECT_TRUE(runEventsUntil([&] {
        // The page may arrive after the outcome, hence the wait, and back() must not be called on
        // an empty list.
        return !browser.pages().empty() &&
               browser.pages().back().body.find(row.page) != std::string::npos;
      })) << (browser.pages().empty() ? "no page" : browser.pages().back().body);
    } else {
      EXPECT_TRUE(browser.pages().empty());
    }
    EXPECT_FALSE(flow->isRunning());
    // Has to come before the next start, which overwrites port.
    EXPECT_TRUE(refusesConnections(port));

    // The next attempt starts clean and signs in.
    resetForRow();
    start();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_FALSE(outcomes[0].error) << outcomes[0].error->description;
    // Also keeps this page from arriving late, after the next row has cleared the list.
    ASSERT_TRUE(waitForPages(1));
  }
  // Checked at the end, so that each description is held against the secrets of all the rows, not
  // just those seen by the time it was written.
  for (const std::string& description : descriptions) {
    for (const std::string& secret : provider.secretsSeen()) {
      EXPECT_EQ(description.find(secret), std::string::npos) << description;
    }
  }
}

// A taken port must end the attempt without opening the browser, since no redirect could come
// back. Once it is free, the same flow signs in with the same setting.
TEST_F(LoopbackCodeFlowTest, AFixedPortInUseFailsAtOnceAndWorksOnceItIsFree) {
  QTcpServer blocker;
  // Port 0 lets the system choose a free port; blocker then holds it while the flow is told to use
  // that one.
  ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
  const std::uint16_t fixed = blocker.serverPort();
  makeFlow({.redirectPort = fixed});

  start();
  ASSERT_TRUE(waitForOutcomes(1));
  ASSERT_TRUE(outcomes[0].error);
  EXPECT_EQ(outcomes[0].error->kind, Kind::Failed);
  EXPECT_FALSE(flow->isRunning());
  // An opening still in the queue would show after this.
  QCoreApplication::processEvents();
  EXPECT_TRUE(browser.opened().empty());

  blocker.close();
  start();
  // The failed outcome is still in the list, so the new one is the second.
  ASSERT_TRUE(waitForOutcomes(2));
  EXPECT_FALSE(outcomes[1].error);
  EXPECT_EQ(queryValue(browser.opened().back(), "redirect_uri")
                .starts_with("http%3A%2F%2F127.0.0.1%3A" + std::to_string(fixed) + "%2F"),
            true);
}

TEST_F(LoopbackCodeFlowTest, EachAttemptHasItsOwnVerifierChallengeStateAndPath) {
  for (int i = 0; i < 2; ++i) {
    start();
    ASSERT_TRUE(waitForOutcomes(static_cast<std::size_t>(i + 1)));
    EXPECT_FALSE(outcomes.back().error);
  }
  const auto authorizations = provider.authorizations();
  ASSERT_EQ(authorizations.size(), 2u);
  // Called on the spot. It gives one form for each token request in order of arrival, and since
  // the attempts run one after the other, form i belongs to authorization i.
  const auto tokenForms = [&] {
    std::vector<std::map<std::string, std::string>> forms;
    for (const WireRequest& request : provider.requests()) {
      if (!request.target.starts_with("/token")) continue;
      std::map<std::string, std::string> form;
      const auto pairs = platform::formURLDecodePairs(request.body);
      for (const auto& [name, value] : pairs.value()) form[name] = value;
      forms.push_back(form);
    }
    return forms;
  }();
  ASSERT_EQ(tokenForms.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& query = authorizations[i].query;
    const std::string& verifier = tokenForms[i].at("code_verifier");
    EXPECT_EQ(query.at("response_type"), "code");
    EXPECT_EQ(query.at("client_id"), "client-1");
    EXPECT_EQ(query.at("scope"), "openid email");
    EXPECT_EQ(query.at("code_challenge_method"), "S256");
    // The verifier shows up only in the token request, so the challenge sent earlier is worked out
    // again from it, as a provider does.
    EXPECT_EQ(query.at("code_challenge"), platform::s256Challenge(verifier));
    // RFC 7636 allows 43 to 128 characters, all from the unreserved set checked next.
    EXPECT_GE(verifier.size(), 43u);
    EXPECT_LE(verifier.size(), 128u);
    EXPECT_EQ(verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-._~"),
              std::string::npos);
    // A base64url character carries 6 bits, so 21 of them hold only 126 and 22 are needed.
    EXPECT_GE(query.at("state").size(), 22u);  // 128 bits of base64url
    EXPECT_TRUE(query.at("redirect_uri").starts_with("http://127.0.0.1:"));
    EXPECT_EQ(tokenForms[i].at("redirect_uri"), query.at("redirect_uri"));
    // The code, with its '/' and '+', reached the token endpoint as the provider gave it.
    EXPECT_EQ(tokenForms[i].at("code"), "4/code" + std::to_string(i + 1) + "+Zq");
  }
  EXPECT_NE(authorizations[0].query.at("state"), authorizations[1].query.at("state"));
  // Different challenges also prove different verifiers, since the same verifier would give the
  // same challenge.
  EXPECT_NE(authorizations[0].query.at("code_challenge"),
            authorizations[1].query.at("code_challenge"));
  EXPECT_NE(authorizations[0].query.at("redirect_uri"), authorizations[1].query.at("redirect_uri"));
  // RFC 7636's own example.
  EXPECT_EQ(platform::s256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace pellora::testing
