/*
 * Holds the offers and the users in memory. The offers are computed from their index in the
 * constructor and not changed afterwards, so an offer's number is its position plus one. New users
 * come in through addKnownDevice or signUp; both end in addUser, which saves the whole list to the
 * archive, if there is one, before the user counts as kept. restoreUsers goes the other way: it
 * checks a saved text completely before it replaces the users, and it does not write to the
 * archive.
 */
#include "standin/StandinStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "standin/AsciiCase.h"

namespace pellora::standin {
namespace {

using json = nlohmann::ordered_json;

// The id of the first user in an empty store, and the lowest id given out after a restore.
constexpr std::uint64_t kFirstUserId = 17;
// The archived text names its form so that a file of something else is never taken for users.
constexpr std::string_view kArchiveFormat = "pellora-standin-users";
// restoreUsers accepts this number alone, so raising it makes files written earlier unreadable.
constexpr int kArchiveVersion = 1;

// The archive's member for each text field of a user, in the order they are written.
constexpr std::array<std::pair<std::string_view, std::string User::*>, 7> kUserMembers{{
    {"user_id", &User::id},
    {"name", &User::name},
    {"email", &User::email},
    {"device_id", &User::deviceId},
    {"social_provider", &User::socialProvider},
    {"social_provider_id", &User::socialProviderId},
    {"profile_picture", &User::profilePicture},
}};

// Twelve by twelve names; the word lists hold an "&" and a letter outside ASCII on purpose, so
// clients and pages meet text that needs encoding and escaping.
constexpr std::array<std::string_view, 12> kFirstWords{"Pocket", "Turbo",  "Lucky", "Cosy",
                                                       "Pixel",  "Brave",  "Swift", "Mellow",
                                                       "Royal",  "Cosmic", "Tiny",  "Café"};
constexpr std::array<std::string_view, 12> kSecondWords{
    "Garden", "Racer",  "Quest",  "Puzzle", "Farm",        "Kitchen",
    "Tycoon", "Blocks", "Island", "Words",  "Cats & Dogs", "Chef"};
// Nine amounts used in turn: index 0 gives 25, and so does index 9.
constexpr std::array<int, 9> kCredits{25, 10, 50, 15, 100, 30, 5, 75, 40};

std::string offerName(int index) {
  const auto count = static_cast<int>(kFirstWords.size());
  // The index is split into a column and a round. Index 13 has first 1 and round 1, so second is
  // (1 + 5) % 12 = 6 and the name is "Turbo Tycoon".
  const int first = index % count;
  const int round = index / count;
  // (round + 5 * first) mod 12 differs for every round, so the first 144 names are distinct.
  const int second = (round + 5 * first) % count;
  std::string name = std::string(kFirstWords[static_cast<std::size_t>(first)]) + " " +
                     std::string(kSecondWords[static_cast<std::size_t>(second % count)]);
  // After 144 names the pairs repeat, and a number keeps them apart: index 0 is "Pocket Garden"
  // and index 144 is "Pocket Garden 2".
  const int series = index / (count * count);
  if (series > 0) {
    name += " " + std::to_string(series + 1);
  }
  return name;
}

// Depends on the index alone, so each start seeds the same offers, and a larger count adds new
// ones without changing the earlier ones.
Offer seededOffer(int index) {
  Offer offer;
  offer.number = index + 1;
  offer.id = std::to_string(offer.number);
  offer.name = offerName(index);
  const int credits = kCredits[static_cast<std::size_t>(index) % kCredits.size()];
  // Indexes 1, 4, 7 and so on carry their credits as a number, the others as text, so clients meet
  // both forms.
  if (index % 3 == 1) {
    offer.credits = std::int64_t{credits};
  } else {
    offer.credits = std::to_string(credits);
  }
  // Mostly the text "0" (tappable), some "1", and a few plain numbers 0 and 1.
  if (index % 10 == 7) {
    offer.downloadStatus = std::string("1");
  } else if (index % 17 == 4) {
    offer.downloadStatus = std::int64_t{0};
  } else if (index % 19 == 9) {
    offer.downloadStatus = std::int64_t{1};
  } else {
    offer.downloadStatus = std::string("0");
  }
  return offer;
}

/// A user id's number: decimal digits without sign or leading zero.
std::optional<std::uint64_t> userIdNumber(std::string_view id) {
  // Eighteen digits fit in 64 bits with room for the + 1 in restoreUsers. Without leading zeros
  // each number has a single spelling, so comparing ids as text is enough to find duplicates.
  if (id.empty() || id.size() > 18 || id.front() == '0') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  // Parsing stops at the first character that is not a digit, so the end is compared too: "17x" is
  // refused.
  if (error != std::errc{} || end != id.data() + id.size()) {
    return std::nullopt;
  }
  return value;
}

// Counts from one in the message: index 0 is reported as "user 1".
StoreError userError(std::size_t index, std::string_view what) {
  return {"user " + std::to_string(index + 1) + ": " + std::string(what)};
}

}  // namespace

// Keeps a pointer, so the archive must outlive the store. Nothing is read from it or written to it
// here.
StandinStore::StandinStore(int offerCount, UserArchive& archive) : StandinStore(offerCount) {
  archive_ = &archive;
}

StandinStore::StandinStore(int offerCount) : nextUserId_(kFirstUserId) {
  // A negative count is treated as no offers.
  const int count = std::max(0, offerCount);
  offers_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    offers_.push_back(seededOffer(i));
  }
}

std::span<const Offer> StandinStore::offerPage(std::uint64_t start, std::uint64_t limit) const {
  const std::uint64_t size = offers_.size();
  // Also keeps size - start below from wrapping around, as both are unsigned.
  if (start >= size) {
    return {};
  }
  // Compares the limit with what is left instead of adding it to start, which could overflow. Of
  // 60 offers, start 50 and limit 20 give 10. The span points into offers_ and copies nothing.
  const std::uint64_t count = std::min(limit, size - start);
  return std::span<const Offer>(offers_).subspan(static_cast<std::size_t>(start),
                                                 static_cast<std::size_t>(count));
}

// Compares the exact text, so "01" does not find offer 1.
const Offer* StandinStore::offerById(std::string_view id) const {
  const auto it = std::find_if(offers_.begin(), offers_.end(),
                               [id](const Offer& offer) { return offer.id == id; });
  return it == offers_.end() ? nullptr : &*it;
}

const Offer* StandinStore::offerByNumber(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > offers_.size()) {
    return nullptr;
  }
  // Works without a search because seededOffer numbers the offers from 1 in order.
  return &offers_[static_cast<std::size_t>(number - 1)];
}

// Calling it again for the same device returns the user made before and uses up no id. The result
// is null when the archive could not be written.
const User* StandinStore::addKnownDevice(std::string_view deviceId) {
  if (const User* known = userByDevice(deviceId)) {
    return known;
  }
  // addUser gives out the same number as the id. For 17 the user is "Pellora Tester 17" with the
  // provider id "1000017".
  const std::string number = std::to_string(nextUserId_);
  User user;
  user.name = "Pellora Tester " + number;
  user.email = "tester" + number + "@example.com";
  user.deviceId = std::string(deviceId);
  user.socialProvider = "Facebook";
  user.socialProviderId = "10000" + number;
  return addUser(std::move(user));
}

const User* StandinStore::userByDevice(std::string_view deviceId) const {
  const auto it = std::find_if(users_.begin(), users_.end(),
                               [deviceId](const User& user) { return user.deviceId == deviceId; });
  return it == users_.end() ? nullptr : &*it;
}

// Checks the social identity, then the e-mail, then the device, and the first match decides the
// outcome. Nothing is stored unless all three pass.
SignUpResult StandinStore::signUp(SignUpRequest request) {
  using Outcome = SignUpResult::Outcome;
  // Users without a provider id must not match each other, so an empty one skips this check.
  if (!request.socialProviderId.empty()) {
    const auto same = std::find_if(users_.begin(), users_.end(), [&](const User& user) {
      return user.socialProvider == request.socialProvider &&
             user.socialProviderId == request.socialProviderId;
    });
    if (same != users_.end()) {
      // A known identity gets its user back on its own device. On another device it is reported as
      // EmailExists, without the user.
      return same->deviceId == request.deviceId ? SignUpResult{Outcome::SignedUpBefore, &*same}
                                                : SignUpResult{Outcome::EmailExists, nullptr};
    }
  }
  if (!request.email.empty()) {
    const bool emailKnown = std::any_of(users_.begin(), users_.end(), [&](const User& user) {
      return equalsIgnoringAsciiCase(user.email, request.email);
    });
    if (emailKnown) {
      return {Outcome::EmailExists, nullptr};
    }
  }
  if (userByDevice(request.deviceId) != nullptr) {
    return {Outcome::DeviceExists, nullptr};
  }
  // The request's texts are moved out only now, because the checks above still compare them.
  User user;
  user.name = std::move(request.name);
  user.email = std::move(request.email);
  user.deviceId = std::move(request.deviceId);
  user.socialProvider = std::move(request.socialProvider);
  user.socialProviderId = std::move(request.socialProviderId);
  user.profilePicture = std::move(request.profilePicture);
  // Null means the archive refused the write; addUser has already taken the user out again.
  const User* kept = addUser(std::move(user));
  return kept != nullptr ? SignUpResult{Outcome::Created, kept}
                         : SignUpResult{Outcome::NotStored, nullptr};
}

const User* StandinStore::addUser(User user) {
  user.id = std::to_string(nextUserId_);
  // Added before saving, because usersJson writes out users_. A deque keeps its elements in place
  // when it grows at the end, so pointers to users handed out earlier stay valid.
  users_.push_back(std::move(user));
  if (archive_ != nullptr && !archive_->replace(usersJson())) {
    // Undoes the addition so that memory and archive agree. nextUserId_ has not moved yet, so the
    // next user gets this id.
    users_.pop_back();
    return nullptr;
  }
  ++nextUserId_;
  return &users_.back();
}

std::string StandinStore::usersJson() const {
  json users = json::array();
  for (const User& user : users_) {
    json entry = json::object();
    // restoreUsers reads through the same table, so a field added there is both written and
    // required when reading.
    for (const auto& [key, member] : kUserMembers) {
      entry[std::string(key)] = user.*member;
    }
    users.push_back(std::move(entry));
  }
  const json archive{
      {"format", kArchiveFormat}, {"version", kArchiveVersion}, {"users", std::move(users)}};
  // Every text in a user is valid UTF-8 (the replies make sure of it), so nothing is replaced.
  return archive.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<StoreError> StandinStore::restoreUsers(std::string_view text) {
  // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
  const json archive = json::parse(text, nullptr, false);
  if (archive.is_discarded()) {
    return StoreError{"not JSON"};
  }
  // The object test has to come first, because value() throws on other types. A missing member
  // becomes null, which equals neither the format nor the version.
  if (!archive.is_object() || archive.value("format", json()) != kArchiveFormat) {
    return StoreError{"not a store of users (\"format\" is not \"" + std::string(kArchiveFormat) +
                      "\")"};
  }
  if (archive.value("version", json()) != kArchiveVersion) {
    return StoreError{"a version other than " + std::to_string(kArchiveVersion)};
  }
  const auto users = archive.find("users");
  if (users == archive.end() || !users->is_array()) {
    return StoreError{"\"users\" is not an array"};
  }
  // Collected apart from users_, so an error in a later entry leaves the store as it was.
  std::deque<User> restored;
  std::uint64_t nextId = kFirstUserId;
  std::set<std::string, std::less<>> ids;
  std::set<std::string, std::less<>> devices;
  std::set<std::pair<std::string, std::string>> identities;
  for (std::size_t i = 0; i < users->size(); ++i) {
    const json& entry = (*users)[i];
    if (!entry.is_object()) {
      return userError(i, "not an object");
    }
    User user;
    for (const auto& [key, member] : kUserMembers) {
      const auto value = entry.find(std::string(key));
      // Each of the seven members must be present and a text, though most may be empty. Members
      // that are not in the table are ignored.
      if (value == entry.end() || !value->is_string()) {
        return userError(i, "\"" + std::string(key) + "\" is not a text");
      }
      user.*member = value->get<std::string>();
    }
    const auto number = userIdNumber(user.id);
    if (!number) {
      return userError(i, "\"user_id\" is not a whole number");
    }
    if (user.deviceId.empty()) {
      return userError(i, "no device");
    }
    if (!ids.insert(user.id).second) {
      return userError(i, "the user id " + user.id + " is taken by an earlier user");
    }
    if (!devices.insert(user.deviceId).second) {
      return userError(i, "the device is taken by an earlier user");
    }
    // Several users may have no provider id, as in signUp, so an empty one is not compared.
    if (!user.socialProviderId.empty() &&
        !identities.emplace(user.socialProvider, user.socialProviderId).second) {
      return userError(i, "the social identity is taken by an earlier user");
    }
    // Ends one above the highest id in any order: 20 followed by 18 gives 21. Ids below 17 leave
    // it at 17.
    nextId = std::max(nextId, *number + 1);
    restored.push_back(std::move(user));
  }
  // Replaces the whole deque, so pointers to users obtained before this call are no longer valid.
  users_ = std::move(restored);
  nextUserId_ = nextId;
  return std::nullopt;
}

}  // namespace pellora::standin
