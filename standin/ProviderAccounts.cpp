/*
 * Holds two constant tables of users and finds entries by position or by id. Both lookups are
 * templates that the two providers share. What they return refers into the tables, so it stays
 * valid for the whole run and callers need not copy it.
 */
#include "standin/ProviderAccounts.h"

#include <algorithm>
#include <array>

namespace pellora::standin {
namespace {

// The position is the user number less one, so reordering the entries changes whom a number signs
// in.
constexpr std::array<FacebookAccount, kSeededAccountsPerProvider> kFacebook{{
    {"100004417381927", "Zoë Faber", "zoe.faber@example.com", "female", "110774245616525",
     "Zürich, Switzerland"},
    {"100009036618054", "Mathis Léger", "mathis.leger@example.net", "male", "108014569223354",
     "Lyon, France"},
}};

constexpr std::array<GoogleAccount, kSeededAccountsPerProvider> kGoogle{{
    {"108230156782342218365", "Ana Núñez", "Ana", "Núñez", "ana.nunez@example.org", "female", "es"},
    {"116094522736208431107", "Zoë Faber", "Zoë", "Faber", "zoe.faber@example.com", "female", "de"},
}};

template <typename Account, std::size_t N>
const Account& numbered(const std::array<Account, N>& accounts, int number) {
  // Number 2 reads index 1, while 0 or 3 falls back to index 0. The range is tested before the
  // cast, so a negative number cannot turn into a huge index.
  return number >= 1 && number <= static_cast<int>(N)
             ? accounts[static_cast<std::size_t>(number - 1)]
             : accounts[0];
}

template <typename Account, std::size_t N>
const Account* byId(const std::array<Account, N>& accounts, std::string_view id) {
  // Ids are compared as exact text, and an unknown one gives null rather than the first user.
  const auto it = std::find_if(accounts.begin(), accounts.end(),
                               [id](const Account& account) { return account.id == id; });
  return it == accounts.end() ? nullptr : &*it;
}

}  // namespace

const FacebookAccount& facebookAccount(int number) { return numbered(kFacebook, number); }
const GoogleAccount& googleAccount(int number) { return numbered(kGoogle, number); }
const FacebookAccount* facebookAccountById(std::string_view id) { return byId(kFacebook, id); }
const GoogleAccount* googleAccountById(std::string_view id) { return byId(kGoogle, id); }

}  // namespace pellora::standin
