#pragma once

#include <string>
#include <string_view>

namespace pellora::platform {

/// The per-attempt secrets of an authorization-code flow with PKCE, all drawn from the system's
/// CSPRNG and all base64url text without padding (a subset of URL-unreserved characters).
struct CodeFlowSecrets {
  std::string verifier;     ///< PKCE code verifier: 64 characters (384 bits)
  std::string challenge;    ///< its S256 challenge
  std::string state;        ///< 32 characters (192 bits)
  std::string pathSegment;  ///< the redirect listener's path: 16 characters (96 bits)

  [[nodiscard]] static CodeFlowSecrets make();
};

/// BASE64URL(SHA-256(ASCII(verifier))) without padding (RFC 7636, 4.2).
[[nodiscard]] std::string s256Challenge(std::string_view verifier);

/// Whether a and b are equal, taking the same time for every b of a's length: a state from the
/// network is compared with this, so its timing tells nothing of the expected one.
[[nodiscard]] bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace pellora::platform
