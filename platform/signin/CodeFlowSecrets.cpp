/*
 * Draws the random texts of one sign-in attempt from the system generator and hashes the verifier
 * into its challenge, so the verifier has to exist first.
 */
#include "CodeFlowSecrets.h"

#include <array>

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace pellora::platform {
namespace {

constexpr auto kBase64URL = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

std::string randomText(int bytes) {
  QByteArray random(bytes, Qt::Uninitialized);
  std::array<quint32, 16> words{};
  // Each round draws 16 words, or 64 bytes: a 48-byte request uses twelve words of one round and
  // drops the other four.
  for (int filled = 0; filled < bytes;) {
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    for (const quint32 word : words) {
      for (int shift = 0; shift < 32 && filled < bytes; shift += 8) {
        random[filled++] = static_cast<char>((word >> shift) & 0xFF);
      }
    }
  }
  return random.toBase64(kBase64URL).toStdString();
}

}  // namespace

CodeFlowSecrets CodeFlowSecrets::make() {
  CodeFlowSecrets secrets;
  // 48 bytes divide evenly by three, so base64 gives 48 / 3 * 4 = 64 characters, within PKCE's 43
  // to 128.
  secrets.verifier = randomText(48);
  secrets.challenge = s256Challenge(secrets.verifier);
  secrets.state = randomText(24);
  secrets.pathSegment = randomText(12);
  return secrets;
}

std::string s256Challenge(std::string_view verifier) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray(verifier.data(), static_cast<qsizetype>(verifier.size())),
                               QCryptographicHash::Sha256);
  return digest.toBase64(kBase64URL).toStdString();
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Gathers differences instead of returning at the first, which would reveal its position.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace pellora::platform
