// The stand-ins of the two sign-in providers, over real HTTP on loopback.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "StandinTestSupport.h"
#include "platform/core/ManualScheduler.h"
#include "service/FormEncoding.h"
#include "standin/ConsentForm.h"
#include "standin/FormFields.h"
#include "standin/OAuthSecrets.h"
#include "standin/StandinServer.h"

namespace pellora::standin {
namespace {

using nlohmann::json;

// At 52 characters this lies within the 43 to 128 that PKCE (RFC 7636) allows, and it uses all
// four punctuation marks permitted there: hyphen, dot, underscore and tilde.
constexpr const char* kVerifier = "verifier-0123456789-abcdefghijklmnopqrstuvwxyz.~_ABC";
constexpr const char* kRedirect = "http://127.0.0.1:4567/oauth2redirect";
// Plus, ampersand and equals sign each mean something in a query: a bare "+" decodes to a space,
// "&" ends a field and "=" parts name from value. The state therefore survives the round trip only
// if it is encoded again for the redirect.
constexpr const char* kState = "st+te/with=odd&chars";

// What send() keeps of a reply, copied out so that it outlives the QNetworkReply. The defaults
// also mark a step that failed: consent() returns them when the page holds no form.
struct Response {
  int status = 0;
  std::string body;
  std::string location;
  std::string contentType;
};

/// How a test meets one provider.
struct Provider {
  // The tests tell the providers apart by comparing this pointer, not the text. Copies of kGoogle
  // and kFacebook keep the pointer, so they work in the loops below; a Provider built from scratch
  // with the same name need not match.
  const char* name;
  const char* authorizePath;
  // The separator differs by provider: a space for Google, a comma for Facebook.
  const char* scope;
  // The user whom the consent page shows under the default account setting. With another account
  // number the name differs, as the auto-consent test shows.
  const char* userName;
};
const Provider kGoogle{"Google", "/google/o/oauth2/v2/auth", "email profile", "Ana Núñez"};
// Gender is left out of this scope on purpose for the profile test: profile() asks for it all the
// same, and the reply must omit it.
const Provider kFacebook{"Facebook", "/facebook/v19.0/dialog/oauth", "email,user_location",
                         "Zoë Faber"};

/// The fields of a redirect's query (between "?" and "#").
FormFields queryOf(const std::string& location) {
  const std::size_t start = location.find('?');
  const std::size_t end = location.find('#');
  return FormFields::parse(start == std::string::npos
                               ? std::string()
                               : location.substr(start + 1, end == std::string::npos
                                                                ? std::string::npos
                                                                : end - start - 1));
}

class SignInProvidersTest : public testing::Test {
 protected:
  // Requests go straight to loopback, even where the application or the system has a proxy
  // configured.
  SignInProvidersTest() { network.setProxy(QNetworkProxy::NoProxy); }

  // Both providers get the same settings. A second call in one test replaces the server: the old
  // one is destroyed on assignment, and only then does the new one listen, on a port the system
  // picks because 0 is passed. A failed ASSERT here ends start() but not the test that called it.
  void start(ProviderSettings settings = {}) {
    server = std::make_unique<StandinServer>(
        store, scheduler,
        StandinServer::Settings{.quiet = true, .facebook = settings, .google = settings});
    ASSERT_TRUE(server->listen(0));
  }

  // Sends one request and waits for it to finish, so that a test reads as a plain sequence of
  // steps. The path must begin with a slash and be encoded already, since it is appended to the
  // base URL as it is. A verb other than "POST" goes out as GET, and the body is then ignored.
  Response send(const std::string& verb, const std::string& pathAndQuery,
                const std::string& body = {}, const QByteArray& authorization = {}) {
    // StrictMode makes a badly encoded URL invalid; the tolerant mode would repair it and so hide
    // a mistake in the test's own encoding.
    QNetworkRequest request(
        QUrl(QString::fromStdString(server->baseUrl() + pathAndQuery), QUrl::StrictMode));
    // The tests examine the 302 and its Location header. Following the redirect would lose both
    // and would call kRedirect, where the fixture runs no listener.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!authorization.isEmpty()) {
      request.setRawHeader("Authorization", authorization);
    }
    QNetworkReply* reply;
    if (verb == "POST") {
      request.setHeader(QNetworkRequest::ContentTypeHeader,
                        QByteArrayLiteral("application/x-www-form-urlencoded"));
      reply = network.post(request, QByteArray::fromStdString(body));
    } else {
      reply = network.get(request);
    }
    // This is an EXPECT because ASSERT macros need a function that returns void. After a timeout
    // the code below still runs and reads whatever the reply holds by then.
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    Response response;
    // Stays 0 when no HTTP response came back, for example after a refused connection, so checks
    // for a specific status fail.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll().toStdString();
    response.location = reply->rawHeader("Location").toStdString();
    response.contentType = reply->rawHeader("Content-Type").toStdString();
    // The caller owns the reply that QNetworkAccessManager returns. Deletion is left to the event
    // loop, which is how Qt asks for replies to be released.
    reply->deleteLater();
    return response;
  }

  // Builds the path and query of a valid authorization request, then applies the changes by name.
  // A new name is appended, a known name with a value is replaced in place, and a known name with
  // std::nullopt is removed: {"scope", std::nullopt} yields a request without a scope.
  static std::string authorizeQuery(const Provider& provider,
                                    std::vector<service::FormField> changed = {}) {
    std::vector<service::FormField> fields{{"response_type", "code"},
                                           {"client_id", "client-1.apps"},
                                           {"redirect_uri", kRedirect},
                                           {"scope", provider.scope},
                                           {"state", kState},
                                           {"code_challenge", s256Challenge(kVerifier)},
                                           {"code_challenge_method", "S256"}};
    for (auto& change : changed) {
      auto it = std::find_if(fields.begin(), fields.end(),
                             [&](const auto& f) { return f.name == change.name; });
      if (it == fields.end()) {
        fields.push_back(change);
      } else if (!change.value) {
        fields.erase(it);
      } else {
        *it = change;
      }
    }
    return std::string(provider.authorizePath) + "?" + service::formBody(fields);
  }

  /// Authorizes, presses a button of the consent page, and gives the redirect back.
  Response consent(const Provider& provider, bool allow) {
    // This works only while auto-consent is off; otherwise the first request is answered with the
    // 302 itself and there is no page to search.
    const Response page = send("GET", authorizeQuery(provider));
    EXPECT_EQ(page.status, 200);
    const auto form = ConsentForm::find(page.body);
    EXPECT_TRUE(form.has_value()) << page.body;
    // Without a form there is nothing to post. The default Response avoids reading an empty
    // optional, and its empty location makes the caller's checks fail.
    return form ? send("POST", form->action, form->answer(allow)) : Response{};
  }

  // Each call goes through the whole consent again and so yields a fresh code, already decoded. If
  // the redirect carries no code the result is an empty string.
  std::string codeFrom(const Provider& provider) {
    return queryOf(consent(provider, true).location).valueOrEmpty("code");
  }

  // The defaults repeat what authorizeQuery() sent, so an exchange with just a code is a valid
  // one. A test passes another verifier, redirect or client to break exactly one of these
  // bindings.
  Response exchange(const Provider& provider, const std::string& code,
                    const std::string& verifier = kVerifier,
                    const std::string& redirect = kRedirect,
                    const std::string& clientId = "client-1.apps") {
    const service::FormField fields[] = {{"grant_type", "authorization_code"},
                                         {"code", code},
                                         {"client_id", clientId},
                                         {"client_secret", "not-a-secret"},
                                         {"redirect_uri", redirect},
                                         {"code_verifier", verifier}};
    // The same fields travel in two ways: Google takes them as a POST body, Facebook as the query
    // of a GET.
    if (provider.name == kGoogle.name) {
      return send("POST", "/google/token", service::formBody(fields));
    }
    return send("GET", "/facebook/v19.0/oauth/access_token?" + service::formBody(fields));
  }

  std::string tokenFrom(const Provider& provider) {
    const Response reply = exchange(provider, codeFrom(provider));
    EXPECT_EQ(reply.status, 200) << reply.body;
    // A JSON object without a token gives an empty string, and the status check above has then
    // recorded the failure. A body that is not JSON makes parse() throw, which ends the test.
    return json::parse(reply.body).value("access_token", "");
  }

  /// The profile call of the provider, with the token in the query.
  Response profile(const Provider& provider, const std::string& token) {
    // The token is encoded because a "+" in it would otherwise be read as a space.
    const std::string query = "access_token=" + service::formURLEncode(token);
    return send("GET", provider.name == kGoogle.name
                           ? "/google/oauth2/v1/userinfo?" + query
                           : "/facebook/me?fields=id,name,gender,email,location&" + query);
  }

  StandinStore store{5};
  // Code lifetimes run on this clock, which the tests move with advance(). Expiry thus needs no
  // real waiting and does not depend on how long the HTTP calls take.
  platform::ManualScheduler scheduler;
  QNetworkAccessManager network;
  // Declared last so that it is destroyed first, while the store and the scheduler it was built
  // with still exist.
  std::unique_ptr<StandinServer> server;
};

TEST_F(SignInProvidersTest, ConsentPageNamesTheUserAndContinueRedirectsWithCodeAndState) {
  start();
  for (const Provider& provider : {kGoogle, kFacebook}) {
    SCOPED_TRACE(provider.name);
    const Response page = send("GET", authorizeQuery(provider));
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find(provider.userName), std::string::npos) << page.body;
    const auto form = ConsentForm::find(page.body);
    ASSERT_TRUE(form.has_value());

    const Response back = send("POST", form->action, form->answer(true));
    EXPECT_EQ(back.status, 302);
    EXPECT_TRUE(back.location.starts_with(std::string(kRedirect) + "?")) << back.location;
    const FormFields query = queryOf(back.location);
    // Compares the decoded value with the original. Had the server put the state into the redirect
    // unencoded, "st+te" would come back as "st te" and the "&" would cut the value short.
    EXPECT_EQ(query.value("state"), kState);
    const std::string code = query.valueOrEmpty("code");
    // The code was form-decoded by queryOf(), so a "+" can be seen here only if the server wrote
    // it as %2B.
    EXPECT_NE(code.find('+'), std::string::npos) << "codes hold what clients must not mangle";
    EXPECT_NE(code.find('/'), std::string::npos);
    if (provider.name == kGoogle.name) {
      EXPECT_EQ(query.value("scope"), "email profile");
    } else {
      // Facebook's redirect ends in this fragment, after the query; queryOf() has to strip it to
      // read the last field.
      EXPECT_TRUE(back.location.ends_with("#_=_")) << back.location;
    }
    // Posts the identical form a second time. The first answer used up the consent, so no second
    // code can be drawn from one page.
    EXPECT_EQ(send("POST", form->action, form->answer(true)).status, 400)
        << "a consent is answered once";
  }
}

TEST_F(SignInProvidersTest, CancelRedirectsWithTheProvidersRefusalAndTheState) {
  start();
  // The expected locations are compared as whole strings, which fixes the order of the fields too:
  // the state follows the error fields and, for Facebook, precedes the fragment.
  const std::string state = "&state=" + service::formURLEncode(kState);
  EXPECT_EQ(consent(kGoogle, false).location,
            std::string(kRedirect) + "?error=access_denied" + state);
  EXPECT_EQ(consent(kFacebook, false).location,
            std::string(kRedirect) +
                "?error=access_denied&error_code=200&error_description=Permissions+error"
                "&error_reason=user_denied" +
                state + "#_=_");
}

TEST_F(SignInProvidersTest, BadAuthorizationRequestsGetAnErrorPageAndNoRedirect) {
  start();
  // Each row changes one field of a request that is otherwise valid, so the 400 can be put down to
  // that field. A std::nullopt removes the field.
  const struct {
    const char* name;
    const Provider& provider;
    std::vector<service::FormField> changed;
  } rows[] = {
      {"https redirect", kGoogle, {{"redirect_uri", "https://127.0.0.1:4567/cb"}}},
      {"redirect to another host", kGoogle, {{"redirect_uri", "http://example.com/cb"}}},
      {"redirect to a host that starts like loopback",
       kFacebook,
       {{"redirect_uri", "http://127.0.0.1.example.com/cb"}}},
      {"redirect with user info", kFacebook, {{"redirect_uri", "http://x@127.0.0.1:80/cb"}}},
      {"redirect that echoes markup", kGoogle, {{"redirect_uri", "http://e.com/<script>"}}},
      {"no redirect", kGoogle, {{"redirect_uri", std::nullopt}}},
      {"no client", kFacebook, {{"client_id", std::nullopt}}},
      {"no challenge", kGoogle, {{"code_challenge", std::nullopt}}},
      {"a challenge of the wrong form", kFacebook, {{"code_challenge", "short"}}},
      {"plain method", kFacebook, {{"code_challenge_method", "plain"}}},
      {"no method", kGoogle, {{"code_challenge_method", std::nullopt}}},
      {"token response type", kGoogle, {{"response_type", "token"}}},
      {"no scope at Google", kGoogle, {{"scope", std::nullopt}}},
      {"an unknown Facebook permission", kFacebook, {{"scope", "email,<b>basic_info</b>"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Response page = send("GET", authorizeQuery(row.provider, row.changed));
    EXPECT_EQ(page.status, 400);
    // The error must stay on the page: a redirect would send the browser to an address that may be
    // the very thing refused.
    EXPECT_EQ(page.location, "");
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_FALSE(ConsentForm::find(page.body).has_value());
    // Two rows carry markup, one in the redirect and one in the scope. Both marks must be absent
    // from the page in raw form, so the page's own template may not use these tags either.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos) << "echoes are escaped";
    EXPECT_EQ(page.body.find("<b>"), std::string::npos);
  }
}

TEST_F(SignInProvidersTest, ATokenIsGivenForTheRightVerifierOnly) {
  start();
  const json googleInvalid{{"error", "invalid_grant"}, {"error_description", "Bad Request"}};
  for (const Provider& provider : {kGoogle, kFacebook}) {
    SCOPED_TRACE(provider.name);
    const bool google = provider.name == kGoogle.name;
    // Each row spoils one of the three values bound to the code: verifier, redirect or client. The
    // expected status and error depend on the provider, so the table is built anew inside the
    // loop.
    const struct {
      const char* name;
      std::string verifier;
      std::string redirect;
      std::string clientId;
      int status;
      const char* error;  // Google's "error", or the start of Facebook's message
    } faults[] = {
        {"wrong verifier", std::string(kVerifier) + "x", kRedirect, "client-1.apps", 400,
         google ? "invalid_grant" : "Invalid code verifier"},
        {"no verifier", "", kRedirect, "client-1.apps", 400,
         google ? "invalid_grant" : "Invalid code verifier"},
        {"other redirect", kVerifier, "http://127.0.0.1:4567/other", "client-1.apps", 400,
         google ? "redirect_uri_mismatch" : "Error validating verification code"},
        {"other client", kVerifier, kRedirect, "client-2.apps", google ? 401 : 400,
         google ? "invalid_client" : "Error validating application"},
    };
    for (const auto& fault : faults) {
      SCOPED_TRACE(fault.name);
      // Every row draws its own code. With a shared one, a later row could be refused because an
      // earlier attempt had spent the code, and not for its own fault.
      const Response refused =
          exchange(provider, codeFrom(provider), fault.verifier, fault.redirect, fault.clientId);
      EXPECT_EQ(refused.status, fault.status);
      const json error = json::parse(refused.body);
      if (google) {
        EXPECT_EQ(error["error"], fault.error);
      } else {
        EXPECT_EQ(error["error"]["type"], "OAuthException");
        EXPECT_TRUE(error["error"]["message"].get<std::string>().starts_with(fault.error))
            << error.dump();
      }
    }

    const std::string code = codeFrom(provider);
    const Response granted = exchange(provider, code);
    ASSERT_EQ(granted.status, 200) << granted.body;
    const json reply = json::parse(granted.body);
    const std::string token = reply["access_token"];
    EXPECT_GT(reply["expires_in"].get<int>(), 0);
    if (google) {
      EXPECT_EQ(reply["token_type"], "Bearer");
      EXPECT_EQ(reply["scope"], "email profile");
      const std::string idToken = reply["id_token"];
      // An ID token is three base64url parts joined by dots. In "aa.bb.cc" the dots are at 2 and
      // 5, so substr(3, 2) gives the payload "bb". Without any dot, npos + 1 wraps to 0, the
      // second search fails as well and the ASSERT stops the test before substr().
      const std::size_t dot = idToken.find('.');
      const std::size_t second = idToken.find('.', dot + 1);
      ASSERT_NE(second, std::string::npos) << "header.payload.signature";
      const json claims =
          json::parse(QByteArray::fromBase64(
                          QByteArray::fromStdString(idToken.substr(dot + 1, second - dot - 1)),
                          QByteArray::Base64UrlEncoding)
                          .toStdString());
      EXPECT_EQ(claims["email"], "ana.nunez@example.org");
      EXPECT_EQ(claims["sub"], "108230156782342218365");
      EXPECT_EQ(claims["aud"], "client-1.apps");
      // Both claims count seconds, so the token is valid for one hour. Comparing the difference
      // keeps the test independent of the current time.
      EXPECT_EQ(claims["exp"].get<long long>() - claims["iat"].get<long long>(), 3600);
    } else {
      // The lifetime is copied from the reply itself and was checked above to be positive. What
      // the comparison fixes is the exact set of fields: one more or one fewer fails.
      EXPECT_EQ(reply, (json{{"access_token", token},
                             {"token_type", "bearer"},
                             {"expires_in", reply["expires_in"]}}));
    }
    // Shows that the token works before the code is used again. Without this, the failure after
    // the reuse would not prove that the reuse revoked it.
    EXPECT_EQ(profile(provider, token).status, 200);

    const Response reused = exchange(provider, code);
    EXPECT_EQ(reused.status, 400);
    if (google) {
      EXPECT_EQ(json::parse(reused.body), googleInvalid);
    } else {
      EXPECT_EQ(json::parse(reused.body)["error"]["error_subcode"], 36009);
    }
    EXPECT_NE(profile(provider, token).status, 200) << "a reused code revokes its token";
    // This code was never issued, in contrast to the one above, which was issued and spent.
    EXPECT_EQ(exchange(provider, "4/0Anot+a/code").status, 400);
  }
}

TEST_F(SignInProvidersTest, ACodeExpiresOnTheSchedulersClock) {
  start({.codeLifetimeSeconds = 60});
  for (const Provider& provider : {kGoogle, kFacebook}) {
    SCOPED_TRACE(provider.name);
    // The late code is issued at 0 s and the one in time at 59.9 s. After the last 0.1 s the first
    // is exactly 60 s old and already refused, so a code holds for less than its lifetime, not up
    // to and including it; the second is then 0.1 s old.
    const std::string late = codeFrom(provider);
    scheduler.advance(59.9);
    const std::string inTime = codeFrom(provider);
    EXPECT_EQ(exchange(provider, codeFrom(provider)).status, 200);
    scheduler.advance(0.1);
    const Response expired = exchange(provider, late);
    EXPECT_EQ(expired.status, 400);
    if (provider.name == kFacebook.name) {
      EXPECT_EQ(json::parse(expired.body)["error"]["error_subcode"], 36007);
    }
    EXPECT_EQ(exchange(provider, inTime).status, 200) << "younger codes still hold";
    // Puts every code of this pass beyond its lifetime before the next provider's turn.
    scheduler.advance(60);
  }
  // The clock does not move here: a code of age 0 has already reached a lifetime of 0, by the same
  // limit as above.
  start({.codeLifetimeSeconds = 0});
  EXPECT_EQ(exchange(kGoogle, codeFrom(kGoogle)).status, 400) << "a lifetime of 0 expires all";
}

TEST_F(SignInProvidersTest, ProfilesAnswerGoodTokensOnly) {
  start();
  const std::string facebook = tokenFrom(kFacebook);
  const json me = json::parse(profile(kFacebook, facebook).body);
  EXPECT_EQ(me, (json{{"id", "100004417381927"},
                      {"name", "Zoë Faber"},
                      {"email", "zoe.faber@example.com"},
                      {"location", {{"id", "110774245616525"}, {"name", "Zürich, Switzerland"}}}}))
      << "gender was not asked for at consent, so it is missing";
  // Facebook accepts the token in a header too, under either scheme name. With no list of fields
  // in the request, the answer is the id and the name alone.
  for (const QByteArray& header : {"Bearer " + QByteArray::fromStdString(facebook),
                                   "OAuth " + QByteArray::fromStdString(facebook)}) {
    EXPECT_EQ(json::parse(send("GET", "/facebook/me", {}, header).body),
              (json{{"id", "100004417381927"}, {"name", "Zoë Faber"}}));
  }
  // The scope did not name public_profile, yet it is listed as granted, ahead of the two that were
  // asked for.
  EXPECT_EQ(json::parse(send("GET", "/facebook/me/permissions?access_token=" + facebook).body),
            (json{{"data",
                   {{{"permission", "public_profile"}, {"status", "granted"}},
                    {{"permission", "email"}, {"status", "granted"}},
                    {{"permission", "user_location"}, {"status", "granted"}}}}}));

  const std::string google = tokenFrom(kGoogle);
  const json info = json::parse(profile(kGoogle, google).body);
  EXPECT_EQ(info["id"], "108230156782342218365");
  EXPECT_EQ(info["name"], "Ana Núñez");
  EXPECT_EQ(info["verified_email"], true);
  for (const char* key : {"email", "given_name", "family_name", "picture", "gender", "locale"}) {
    EXPECT_TRUE(info[key].is_string()) << key;
  }
  // The profile gives an absolute URL, while send() adds the base URL itself, so only the path is
  // passed on.
  const Response picture =
      send("GET", QUrl(QString::fromStdString(info["picture"])).path().toStdString());
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(picture.body), "PNG").size(),
            QSize(120, 120));

  const Response badGoogle = profile(kGoogle, google + "x");
  EXPECT_EQ(badGoogle.status, 401);
  EXPECT_EQ(json::parse(badGoogle.body),
            (json{{"error",
                   {{"code", 401},
                    {"message", "Request had invalid authentication credentials."},
                    {"status", "UNAUTHENTICATED"}}}}));
  const Response badFacebook = profile(kFacebook, "EAAGnot-a-token");
  EXPECT_EQ(badFacebook.status, 400);
  EXPECT_EQ(json::parse(badFacebook.body)["error"]["code"], 190);
  EXPECT_EQ(json::parse(badFacebook.body)["error"]["message"], "Invalid OAuth access token.");
  // The token is good here; the unknown field alone causes the error, which has another code than
  // a bad token.
  EXPECT_EQ(json::parse(send("GET", "/facebook/me?fields=id,birthday&access_token=" + facebook)
                            .body)["error"]["code"],
            100);

  // The count is 1 because this test has drawn a single Facebook token. A further
  // tokenFrom(kFacebook) above would raise it.
  EXPECT_EQ(json::parse(send("POST", "/facebook/test/revoke-tokens").body)["revoked"], 1);
  EXPECT_EQ(json::parse(profile(kFacebook, facebook).body)["error"]["code"], 190);
  EXPECT_EQ(profile(kGoogle, google).status, 200) << "each provider revokes its own";
  EXPECT_EQ(json::parse(send("POST", "/google/test/revoke-tokens").body)["revoked"], 1);
  EXPECT_EQ(profile(kGoogle, google).status, 401);
}

TEST_F(SignInProvidersTest, AutoConsentAnswersAtOnceForTheChosenUser) {
  // Accounts count from 1, and each provider has its own list: number 2 is Zoë Faber at Google,
  // who is number 1 at Facebook.
  start({.autoConsent = AutoConsent::Allow, .account = 2});
  for (const Provider& provider : {kGoogle, kFacebook}) {
    SCOPED_TRACE(provider.name);
    // The first request already brings the redirect, so consent() and codeFrom() cannot be used
    // here.
    const Response back = send("GET", authorizeQuery(provider));
    EXPECT_EQ(back.status, 302);
    const Response granted = exchange(provider, queryOf(back.location).valueOrEmpty("code"));
    const std::string token = json::parse(granted.body).value("access_token", "");
    EXPECT_EQ(json::parse(profile(provider, token).body)["name"],
              provider.name == kGoogle.name ? "Zoë Faber" : "Mathis Léger");
  }
  start({.autoConsent = AutoConsent::Deny});
  EXPECT_EQ(queryOf(send("GET", authorizeQuery(kGoogle)).location).value("error"), "access_denied");
}

TEST_F(SignInProvidersTest, PicturesOfSeededUsersOnlyAndPathsWithOrWithoutVersion) {
  start();
  const Response picture = send("GET", "/facebook/100004417381927/picture?type=large");
  EXPECT_EQ(picture.contentType, "image/png");
  EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(picture.body), "PNG").isNull());
  EXPECT_EQ(send("GET", "/facebook/v19.0/100009036618054/picture").status, 200);
  EXPECT_EQ(send("GET", "/facebook/123/picture").status, 404);
  EXPECT_EQ(send("GET", "/google/picture/123").status, 404);
  // A 400 tells that the path was recognised and only the token is missing; an unknown path gives
  // 404. The next two lines use this to show that "v2" passes as a version and "vx" does not.
  EXPECT_EQ(send("GET", "/facebook/me").status, 400) << "unversioned Graph path, no token";
  EXPECT_EQ(send("GET", "/facebook/v2/me/permissions").status, 400);
  EXPECT_EQ(send("GET", "/facebook/vx/me").status, 404);
  // The path exists for GET only, and the wrong verb is answered like an unknown path.
  EXPECT_EQ(send("POST", "/google/oauth2/v1/userinfo").status, 404);
}

TEST_F(SignInProvidersTest, TheLogShowsNoCodeTokenOrState) {
  // Built by hand because start() turns on quiet, which would leave nothing to compare.
  server = std::make_unique<StandinServer>(store, scheduler, StandinServer::Settings{});
  ASSERT_TRUE(server->listen(0));
  testing::internal::CaptureStderr();
  // Accounts for the first three lines of the log: authorization, consent and exchange. The
  // profile call adds the fourth.
  const std::string token = tokenFrom(kGoogle);
  profile(kGoogle, token);
  const std::string log = testing::internal::GetCapturedStderr();
  // Comparing the whole text proves that nothing else is logged. The first and last requests
  // carried the state and the token in their queries, and only their paths appear.
  EXPECT_EQ(log,
            "pellora-standin: GET /google/o/oauth2/v2/auth 200\n"
            "pellora-standin: POST /google/consent 302\n"
            "pellora-standin: POST /google/token 200\n"
            "pellora-standin: GET /google/oauth2/v1/userinfo 200\n");
}

}  // namespace
}  // namespace pellora::standin
