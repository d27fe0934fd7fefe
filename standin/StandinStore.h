#pragma once
// The stand-in service's data: seeded offers, and the users with their devices.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

/// The outcome of a sign-up. `user` is the new user for Created, else null.
struct SignUpResult {
  enum class Outcome { Created, EmailExists, DeviceExists };
  Outcome outcome = Outcome::Created;
  const User* user = nullptr;
};

/// In-memory store, seeded deterministically: the same offer count gives the same offers in
/// every run. User ids count up from 17. Not thread-safe: the server uses it on one thread.
class StandinStore {
 public:
  explicit StandinStore(int offerCount);

  [[nodiscard]] const std::vector<Offer>& offers() const { return offers_; }
  /// Offers [start, start + limit), cut at the end of the store (empty past it).
  [[nodiscard]] std::span<const Offer> offerPage(std::uint64_t start, std::uint64_t limit) const;
  /// The offer whose id is exactly this text; null when there is none.
  [[nodiscard]] const Offer* offerById(std::string_view id) const;
  /// The offer with this icon number; null when there is none.
  [[nodiscard]] const Offer* offerByNumber(int number) const;

  /// Makes a device known, with a user of its own (a device known already keeps its user).
  const User& addKnownDevice(std::string_view deviceId);
  /// The user whose device this is, compared exactly; null when the device is unknown.
  [[nodiscard]] const User* userByDevice(std::string_view deviceId) const;

  /// Refuses a known e-mail address first (compared without regard to ASCII letter case; an
  /// empty address never matches), then a known device; otherwise keeps the user, whose device
  /// is known from then on.
  SignUpResult signUp(SignUpRequest request);

 private:
  const User& addUser(User user);

  std::vector<Offer> offers_;
  std::deque<User> users_;  // a deque keeps the addresses handed out stable
};

}  // namespace pellora::standin
