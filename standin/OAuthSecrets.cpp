/*
 * Turns system randomness, SHA-256 digests and HMACs into unpadded base64 text. Random bytes
 * become opaque values, while a digest becomes a PKCE challenge and a MAC the last part of a JWT.
 * No state is kept between calls, so they may come in any order.
 */
#include "standin/OAuthSecrets.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace pellora::standin {
namespace {

QByteArray randomBytes(std::size_t count) {
  // The buffer is sized first and then overwritten byte by byte; bounded(256) excludes its bound,
  // so a byte gets 0 to 255.
  QByteArray bytes(static_cast<qsizetype>(count), '\0');
  QRandomGenerator* system = QRandomGenerator::system();
  for (char& byte : bytes) {
    byte = static_cast<char>(system->bounded(256));
  }
  return bytes;
}

std::string base64(const QByteArray& bytes, QByteArray::Base64Options alphabet) {
  return bytes.toBase64(alphabet | QByteArray::OmitTrailingEquals).toStdString();
}

QByteArray bytesOf(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string randomBase64(std::size_t bytes) {
  return base64(randomBytes(bytes), QByteArray::Base64Encoding);
}

std::string randomBase64Url(std::size_t bytes) {
  return base64(randomBytes(bytes), QByteArray::Base64UrlEncoding);
}

std::string s256Challenge(std::string_view verifier) {
  return base64(QCryptographicHash::hash(bytesOf(verifier), QCryptographicHash::Sha256),
                QByteArray::Base64UrlEncoding);
}

bool equalSecrets(std::string_view a, std::string_view b) {
  // The loop below indexes b by a's size, so unequal lengths must leave here.
  if (a.size() != b.size()) {
    return false;
  }
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // OR keeps every bit that ever differed: "ab" against "ac" leaves 0x01, and no later pair can
    // clear it.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::string signedJwt(const nlohmann::ordered_json& payload, std::string_view key) {
  const nlohmann::ordered_json header{{"alg", "HS256"}, {"typ", "JWT"}};
  // The MAC covers the encoded text with its dot, so that exact string must also be what is sent.
  // dump() throws on payload text that is not UTF-8.
  const std::string signingInput = base64(bytesOf(header.dump()), QByteArray::Base64UrlEncoding) +
                                   "." +
                                   base64(bytesOf(payload.dump()), QByteArray::Base64UrlEncoding);
  const QByteArray mac = QMessageAuthenticationCode::hash(bytesOf(signingInput), bytesOf(key),
                                                          QCryptographicHash::Sha256);
  return signingInput + "." + base64(mac, QByteArray::Base64UrlEncoding);
}

}  // namespace pellora::standin
