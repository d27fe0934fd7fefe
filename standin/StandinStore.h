#pragma once
// The stand-in service's data: seeded offers, and the users with their devices.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "standin/UserArchive.h"

namespace pellora::standin {

/// A reply value that the service sends sometimes as text and sometimes as a JSON number, as
/// the real service does; clients must read both.
using TextOrNumber = std::variant<std::string, std::int64_t>;

/// An offer of the wall. `number` (1, 2, …) names its icon; `id` is the same number as text.
struct Offer {
  int number = 0;
  std::string id;
  std::string name;
  TextOrNumber credits;
  TextOrNumber downloadStatus;
};

/// A user of the service and the one device it signed up from.
struct User {
  std::string id;
  std::string name;
  std::string email;
  std::string deviceId;
  std::string socialProvider;
  std::string socialProviderId;
  std::string profilePicture;
};

/// What a sign-up brings; the password and phone fields are never kept.
struct SignUpRequest {
  std::string name;
  std::string email;
  std::string deviceId;
  std::string socialProvider;
  std::string socialProviderId;
  std::string profilePicture;
};

/// The outcome of a sign-up. `user` is the signed-up user for Created and SignedUpBefore,
/// else null.
struct SignUpResult {
  enum class Outcome {
    Created,         ///< a new user, kept
    SignedUpBefore,  ///< the same identity on its own device again: the user it made then
    EmailExists,
    DeviceExists,
    NotStored,  ///< the archive could not keep the new user, so neither does the store
  };
  Outcome outcome = Outcome::Created;
  const User* user = nullptr;
};

/// Why a text of users could not be restored.
struct StoreError {
  std::string message;
};

/// The store, seeded deterministically: the same offer count gives the same offers in every
/// run. Offers are never archived; users are, after every change, when the store has an
/// archive. User ids count up from 17. Not thread-safe: the server uses it on one thread.
class StandinStore {
 public:
  /// A store in memory only.
  explicit StandinStore(int offerCount);
  /// A store whose users are written to `archive` after every change; the archive must
  /// outlive it.
  StandinStore(int offerCount, UserArchive& archive);

  [[nodiscard]] const std::vector<Offer>& offers() const { return offers_; }
  /// Offers [start, start + limit), cut at the end of the store (empty past it).
  [[nodiscard]] std::span<const Offer> offerPage(std::uint64_t start, std::uint64_t limit) const;
  /// The offer whose id is exactly this text; null when there is none.
  [[nodiscard]] const Offer* offerById(std::string_view id) const;
  /// The offer with this icon number; null when there is none.
  [[nodiscard]] const Offer* offerByNumber(int number) const;

  /// Makes a device known, with a user of its own (a device known already keeps its user);
  /// null when the archive could not keep the new user.
  const User* addKnownDevice(std::string_view deviceId);
  /// The user whose device this is, compared exactly; null when the device is unknown.
  [[nodiscard]] const User* userByDevice(std::string_view deviceId) const;
  [[nodiscard]] std::size_t userCount() const { return users_.size(); }

  /// A known social identity (provider and provider id) on the device it signed up from is
  /// signed up before, whatever else the request says: a repeated sign-up is harmless. A known
  /// identity on another device, or a known e-mail address (compared without regard to ASCII
  /// letter case; an empty address never matches) is refused as EmailExists, then a known
  /// device as DeviceExists; otherwise the user is kept, and its device is known from then on.
  SignUpResult signUp(SignUpRequest request);

  /// The users as JSON text, the form that restoreUsers reads.
  [[nodiscard]] std::string usersJson() const;
  /// Replaces the users with those of a text that usersJson wrote; on an error the users stay
  /// as they were. Writes nothing to the archive.
  [[nodiscard]] std::optional<StoreError> restoreUsers(std::string_view text);

 private:
  const User* addUser(User user);

  std::vector<Offer> offers_;
  std::deque<User> users_;  // a deque keeps the addresses handed out stable
  std::uint64_t nextUserId_;
  UserArchive* archive_ = nullptr;
};

}  // namespace pellora::standin
