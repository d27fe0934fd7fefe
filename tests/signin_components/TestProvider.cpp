/*
 * Plays an OAuth provider from state held in memory. The server passes each request to answer(),
 * which splits the target at '?' and picks a handler by path. authorize() stores a code with its
 * challenge, redirect and client; token() redeems that code for an access token; graph() and
 * userInfo() then look the token up. The test's thread and the server's share this state under one
 * mutex. answer() and the public methods take it, so the private handlers and newToken() rely on
 * it being held already.
 */
#include "TestProvider.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>

#include "platform/core/FormURLEncoding.h"

namespace pellora::testing {
namespace {

// A repeated name keeps its last value. Text that does not decode gives an empty map, so the
// handlers see every field as missing.
std::map<std::string, std::string> pairsOf(std::string_view text) {
  std::map<std::string, std::string> map;
  if (const auto pairs = platform::formURLDecodePairs(text)) {
    for (const auto& [name, value] : *pairs) map[name] = value;
  }
  return map;
}

// Base64 with the URL alphabet and no padding, the form that PKCE challenges and ID token parts
// use; a 32-byte SHA-256 hash becomes 43 characters.
std::string base64URL(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

std::string json(int status, const std::string& body) {
  return LoopbackHTTPServer::reply(status, body, "Content-Type: application/json\r\n");
}

}  // namespace

TestProvider::TestProvider()
    : server_([this](const WireRequest& request) { return answer(request); }) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The server member is built before this body runs, so a request may already be in answer(). The
  // picture is encoded without the lock and only stored under it.
  const std::scoped_lock lock(mutex_);
  picture_ = png.toStdString();
}

void TestProvider::setConsent(Consent consent) {
  const std::scoped_lock lock(mutex_);
  consent_ = consent;
}

void TestProvider::setTokenFault(TokenFault fault) {
  const std::scoped_lock lock(mutex_);
  fault_ = fault;
}

void TestProvider::setIDTokenEmail(std::optional<std::string> email) {
  const std::scoped_lock lock(mutex_);
  idTokenEmail_ = std::move(email);
}

void TestProvider::setUserEmail(std::string email) {
  const std::scoped_lock lock(mutex_);
  userEmail_ = std::move(email);
}

// Takes the lock that newToken() expects. The mutex is not recursive, so a handler must call
// newToken() directly and not this method.
std::string TestProvider::issueToken() {
  const std::scoped_lock lock(mutex_);
  return newToken();
}

// Only the set of accepted tokens changes; the token stays among the secrets seen. An unknown
// token is ignored.
void TestProvider::revoke(const std::string& token) {
  const std::scoped_lock lock(mutex_);
  tokens_.erase(token);
}

std::vector<TestProvider::Authorization> TestProvider::authorizations() const {
  const std::scoped_lock lock(mutex_);
  return authorizations_;
}

std::size_t TestProvider::tokenRequestCount() const {
  const std::scoped_lock lock(mutex_);
  return tokenRequests_;
}

std::vector<std::string> TestProvider::secretsSeen() const {
  const std::scoped_lock lock(mutex_);
  return secrets_;
}

std::string TestProvider::newToken() {
  // Characters that a careless URL or form encoder would mangle.
  const std::size_t number = ++issued_;
  // The counter keeps tokens distinct: the first is "EAAtok1+/x=7", the second "EAAtok2+/x=14".
  std::string token = "EAAtok" + std::to_string(number) + "+/x=" + std::to_string(number * 7);
  tokens_.insert(token);
  secrets_.push_back(token);
  return token;
}

std::optional<std::string> TestProvider::answer(const WireRequest& request) {
  const std::string& target = request.target;
  const std::size_t mark = target.find('?');
  // Without a '?' mark is npos, and substr then yields the whole target as the path.
  const std::string path = target.substr(0, mark);
  const std::string query = mark == std::string::npos ? std::string() : target.substr(mark + 1);
  const std::scoped_lock lock(mutex_);
  if (path == "/authorize" && request.method == "GET") return authorize(pairsOf(query));
  if (path == "/token") {
    // Counted before any fault or check, so refused exchanges count too.
    ++tokenRequests_;
    return token(pairsOf(request.method == "POST" ? request.body : query));
  }
  if (path.starts_with("/graph/") && request.method == "GET") {
    // Drops the six characters of "/graph" and keeps the slash, so "/graph/me" arrives as "/me".
    return graph(path.substr(6), request);
  }
  if (path == "/oauth2/v1/userinfo" && request.method == "GET") return userInfo(request);
  return LoopbackHTTPServer::reply(404, "no such route");
}

std::string TestProvider::authorize(const std::map<std::string, std::string>& query) {
  authorizations_.push_back({query});
  const auto value = [&query](const std::string& name) {
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
  };
  const std::string redirect = value("redirect_uri");
  const std::string state = value("state");
  secrets_.push_back(state);
  std::vector<platform::FormPair> back;
  if (consent_ == Consent::Refused) {
    back = {{"error", "access_denied"}, {"state", state}};
  } else {
    // Google's codes hold '/'; this one holds '+' too, so a decoder must keep both.
    const std::string code = "4/code" + std::to_string(codes_.size() + 1) + "+Zq";
    // Redeemed codes are flagged and not erased, so the map only grows and the number taken from
    // its size does not repeat.
    codes_[code] = Code{value("code_challenge"), redirect, value("client_id")};
    secrets_.push_back(code);
    back = {{"code", code}, {"state", state}, {"scope", value("scope")}};
  }
  return LoopbackHTTPServer::reply(
      302, "", "Location: " + redirect + "?" + platform::formURLEncodePairs(back) + "\r\n");
}

std::string TestProvider::token(const std::map<std::string, std::string>& form) {
  const auto value = [&form](const std::string& name) {
    const auto found = form.find(name);
    return found == form.end() ? std::string() : found->second;
  };
  // Recorded before the faults, so that the verifier of a failed exchange is among the secrets
  // too.
  secrets_.push_back(value("code_verifier"));
  // A fault answers before the code is looked up. The code therefore stays unused and can still be
  // redeemed once the fault is set back to None.
  switch (fault_) {
    case TokenFault::None:
      break;
    case TokenFault::Json400:
      return json(400, R"({"error":"invalid_request","error_description":"Bad request"})");
    case TokenFault::Html502:
      return LoopbackHTTPServer::reply(502, "<html><body><h1>502 Bad Gateway</h1></body></html>",
                                       "Content-Type: text/html\r\n");
    case TokenFault::Closed:
      return std::string();
    case TokenFault::ExpiredCode:
      return json(400, R"({"error":"invalid_grant","error_description":"Code expired"})");
  }
  const auto code = codes_.find(value("code"));
  const QByteArray verifier = QByteArray::fromStdString(value("code_verifier"));
  // The end() test must come first, as the others dereference the iterator. A code stored without
  // a challenge cannot be redeemed, since even an empty verifier hashes to 43 characters.
  const bool valid = code != codes_.end() && !code->second.used &&
                     code->second.redirectURI == value("redirect_uri") &&
                     code->second.clientID == value("client_id") &&
                     base64URL(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)) ==
                         code->second.challenge;
  if (!valid) {
    return json(400, R"({"error":"invalid_grant","error_description":"Bad code"})");
  }
  // Set only on success: an attempt with a wrong verifier or redirect leaves the code usable.
  code->second.used = true;
  std::string reply =
      R"({"access_token":")" + newToken() + R"(","token_type":"Bearer","expires_in":3600)";
  if (idTokenEmail_) {
    // Only the payload varies; the header and signature parts are fixed text. The address goes
    // into the JSON as it is, so it must hold nothing that needs escaping.
    const std::string payload = base64URL(QByteArray::fromStdString(
        R"({"iss":"test","sub":"1","email":")" + *idTokenEmail_ + R"(","email_verified":true})"));
    reply += R"(,"id_token":"eyJhbGciOiJSUzI1NiJ9.)" + payload + R"(.c2lnbmF0dXJl")";
  }
  reply += "}";
  return json(200, reply);
}

// Wants exactly one Authorization header, and the scheme is matched by case. The seven characters
// of "Bearer " are cut off before the lookup.
bool TestProvider::tokenValid(const WireRequest& request) const {
  const auto values = request.values("Authorization");
  return values.size() == 1 && values.front().starts_with("Bearer ") &&
         tokens_.count(values.front().substr(7)) == 1;
}

std::string TestProvider::graph(const std::string& path, const WireRequest& request) {
  // Pictures are served before the token check, so they need no token, whatever the id in the
  // path.
  if (path.ends_with("/picture")) {
    return LoopbackHTTPServer::reply(200, picture_, "Content-Type: image/png\r\n");
  }
  // Comes before the path is looked at: a bad token on an unknown path gives the token error and
  // not a 404.
  if (!tokenValid(request)) {
    return json(400, R"({"error":{"message":"Invalid OAuth access token.",)"
                     R"("type":"OAuthException","code":190}})");
  }
  if (path == "/me") {
    return json(200, R"({"id":"1001","name":"Ada Lovelace","gender":"female","email":")" +
                         userEmail_ + R"(","location":{"id":"7","name":"London"}})");
  }
  if (path == "/me/permissions") {
    return json(200, R"({"data":[{"permission":"public_profile","status":"granted"},)"
                     R"({"permission":"user_friends","status":"declined"},)"
                     R"({"permission":"email","status":"granted"}]})");
  }
  return LoopbackHTTPServer::reply(404, "no such route");
}

std::string TestProvider::userInfo(const WireRequest& request) {
  // A bad token is a 401 here, while graph() answers it with 400 and code 190.
  if (!tokenValid(request)) {
    return json(401, R"({"error":"invalid_token"})");
  }
  return json(200, R"({"id":"2002","email":")" + userEmail_ +
                       R"(","verified_email":true,"name":"Ada Lovelace"})");
}

}  // namespace pellora::testing
