#pragma once
// The random values and digests of the providers' stand-ins: codes, tokens, PKCE and JWTs.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace pellora::standin {

/// Random text of `bytes` random bytes, base64 in the standard alphabet ("+", "/") without
/// padding: codes of real providers hold these characters, and so must a client's handling.
[[nodiscard]] std::string randomBase64(std::size_t bytes);
/// Random text in the URL-safe alphabet ("-", "_") without padding.
[[nodiscard]] std::string randomBase64Url(std::size_t bytes);

/// The PKCE S256 challenge of a verifier: base64url of its SHA-256, without padding.
[[nodiscard]] std::string s256Challenge(std::string_view verifier);

/// Whether two texts are equal, in a time that does not depend on where they differ.
[[nodiscard]] bool equalSecrets(std::string_view a, std::string_view b);

/// A JWT signed with HS256 under key: base64url(header).base64url(payload).base64url(mac).
[[nodiscard]] std::string signedJwt(const nlohmann::ordered_json& payload, std::string_view key);

}  // namespace pellora::standin
