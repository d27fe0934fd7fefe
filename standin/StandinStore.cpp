#include "standin/StandinStore.h"

#include <algorithm>
#include <array>

namespace pellora::standin {
namespace {

constexpr int kFirstUserId = 17;

// Twelve by twelve names; the word lists hold an "&" and a letter outside ASCII on purpose, so
// clients and pages meet text that needs encoding and escaping.
constexpr std::array<std::string_view, 12> kFirstWords{"Pocket", "Turbo",  "Lucky", "Cosy",
                                                       "Pixel",  "Brave",  "Swift", "Mellow",
                                                       "Royal",  "Cosmic", "Tiny",  "Café"};
constexpr std::array<std::string_view, 12> kSecondWords{
    "Garden", "Racer",  "Quest",  "Puzzle", "Farm",        "Kitchen",
    "Tycoon", "Blocks", "Island", "Words",  "Cats & Dogs", "Chef"};
constexpr std::array<int, 9> kCredits{25, 10, 50, 15, 100, 30, 5, 75, 40};

std::string offerName(int index) {
  const auto count = static_cast<int>(kFirstWords.size());
  const int first = index % count;
  const int round = index / count;
  // (round + 5 * first) mod 12 differs for every round, so the first 144 names are distinct.
  const int second = (round + 5 * first) % count;
  std::string name = std::string(kFirstWords[static_cast<std::size_t>(first)]) + " " +
                     std::string(kSecondWords[static_cast<std::size_t>(second % count)]);
  const int series = index / (count * count);
  if (series > 0) {
    name += " " + std::to_string(series + 1);
  }
  return name;
}

Offer seededOffer(int index) {
  Offer offer;
  offer.number = index + 1;
  offer.id = std::to_string(offer.number);
  offer.name = offerName(index);
  const int credits = kCredits[static_cast<std::size_t>(index) % kCredits.size()];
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

bool sameAddress(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

StandinStore::StandinStore(int offerCount) {
  const int count = std::max(0, offerCount);
  offers_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    offers_.push_back(seededOffer(i));
  }
}

std::span<const Offer> StandinStore::offerPage(std::uint64_t start, std::uint64_t limit) const {
  const std::uint64_t size = offers_.size();
  if (start >= size) {
    return {};
  }
  const std::uint64_t count = std::min(limit, size - start);
  return std::span<const Offer>(offers_).subspan(static_cast<std::size_t>(start),
                                                 static_cast<std::size_t>(count));
}

const Offer* StandinStore::offerById(std::string_view id) const {
  const auto it = std::find_if(offers_.begin(), offers_.end(),
                               [id](const Offer& offer) { return offer.id == id; });
  return it == offers_.end() ? nullptr : &*it;
}

const Offer* StandinStore::offerByNumber(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > offers_.size()) {
    return nullptr;
  }
  return &offers_[static_cast<std::size_t>(number - 1)];
}

const User& StandinStore::addKnownDevice(std::string_view deviceId) {
  if (const User* known = userByDevice(deviceId)) {
    return *known;
  }
  const std::string number = std::to_string(kFirstUserId + static_cast<int>(users_.size()));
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

SignUpResult StandinStore::signUp(SignUpRequest request) {
  if (!request.email.empty()) {
    const bool emailKnown = std::any_of(users_.begin(), users_.end(), [&](const User& user) {
      return sameAddress(user.email, request.email);
    });
    if (emailKnown) {
      return {SignUpResult::Outcome::EmailExists, nullptr};
    }
  }
  if (userByDevice(request.deviceId) != nullptr) {
    return {SignUpResult::Outcome::DeviceExists, nullptr};
  }
  User user;
  user.name = std::move(request.name);
  user.email = std::move(request.email);
  user.deviceId = std::move(request.deviceId);
  user.socialProvider = std::move(request.socialProvider);
  user.socialProviderId = std::move(request.socialProviderId);
  user.profilePicture = std::move(request.profilePicture);
  return {SignUpResult::Outcome::Created, &addUser(std::move(user))};
}

const User& StandinStore::addUser(User user) {
  user.id = std::to_string(kFirstUserId + static_cast<int>(users_.size()));
  users_.push_back(std::move(user));
  return users_.back();
}

}  // namespace pellora::standin
