#pragma once
// The users that the stand-ins of the sign-in providers sign in: two seeded ones each.

#include <string_view>

namespace pellora::standin {

/// How many seeded users each provider has; --facebook-user and --google-user pick one.
inline constexpr int kSeededAccountsPerProvider = 2;

struct FacebookAccount {
  std::string_view id;
  std::string_view name;
  std::string_view email;
  std::string_view gender;
  std::string_view locationId;
  std::string_view locationName;
};

struct GoogleAccount {
  std::string_view id;
  std::string_view name;
  std::string_view givenName;
  std::string_view familyName;
  std::string_view email;
  std::string_view gender;
  std::string_view locale;
};

/// Seeded user 1 or 2 (any other number gives user 1). Names hold letters outside ASCII on
/// purpose. Facebook user 1 and Google user 2 are one person with one e-mail address, so that
/// signing up with both meets an address registered under another identity.
[[nodiscard]] const FacebookAccount& facebookAccount(int number);
[[nodiscard]] const GoogleAccount& googleAccount(int number);
/// The seeded Facebook user with this id, or null.
[[nodiscard]] const FacebookAccount* facebookAccountById(std::string_view id);
[[nodiscard]] const GoogleAccount* googleAccountById(std::string_view id);

}  // namespace pellora::standin
