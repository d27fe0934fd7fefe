#include "standin/StandinStore.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace pellora::standin {
namespace {

std::string text(const TextOrNumber& value) {
  if (const auto* s = std::get_if<std::string>(&value)) {
    return "text " + *s;
  }
  return "number " + std::to_string(std::get<std::int64_t>(value));
}

TEST(StandinStoreTest, SeedsTheSameVariedOffersEveryTime) {
  const StandinStore a(200);
  const StandinStore b(200);
  ASSERT_EQ(a.offers().size(), 200U);

  std::set<std::string> names;
  std::set<std::string> credits;
  int tappable = 0;
  std::set<std::string> statuses;
  for (std::size_t i = 0; i < a.offers().size(); ++i) {
    const Offer& offer = a.offers()[i];
    const Offer& same = b.offers()[i];
    EXPECT_EQ(offer.name, same.name);
    EXPECT_EQ(offer.credits, same.credits);
    EXPECT_EQ(offer.downloadStatus, same.downloadStatus);
    EXPECT_EQ(offer.number, static_cast<int>(i) + 1);
    EXPECT_EQ(offer.id, std::to_string(i + 1));
    names.insert(offer.name);
    credits.insert(text(offer.credits).substr(0, 4));
    statuses.insert(text(offer.downloadStatus));
    tappable += offer.downloadStatus == TextOrNumber(std::string("0")) ? 1 : 0;
  }
  EXPECT_EQ(names.size(), 200U) << "every seeded name is distinct";
  EXPECT_EQ(credits, (std::set<std::string>{"numb", "text"}));
  EXPECT_EQ(statuses, (std::set<std::string>{"text 0", "text 1", "number 0", "number 1"}));
  EXPECT_GT(tappable, 150) << "most offers can be tapped";
}

TEST(StandinStoreTest, OfferPageIsCutAtTheEnd) {
  const StandinStore store(12);
  const struct {
    const char* name;
    std::uint64_t start;
    std::uint64_t limit;
    std::vector<int> numbers;
  } rows[] = {
      {"first page", 0, 5, {1, 2, 3, 4, 5}},
      {"middle page", 5, 5, {6, 7, 8, 9, 10}},
      {"last, short page", 10, 5, {11, 12}},
      {"just past the end", 12, 5, {}},
      {"far past the end", UINT64_MAX, UINT64_MAX, {}},
      {"huge limit", 11, UINT64_MAX, {12}},
      {"no limit", 0, 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int> numbers;
    for (const Offer& offer : store.offerPage(row.start, row.limit)) {
      numbers.push_back(offer.number);
    }
    EXPECT_EQ(numbers, row.numbers);
  }
  EXPECT_TRUE(StandinStore(0).offerPage(0, 5).empty());
}

TEST(StandinStoreTest, FindsOffersByExactIdAndNumber) {
  const StandinStore store(12);
  ASSERT_NE(store.offerById("12"), nullptr);
  EXPECT_EQ(store.offerById("12")->number, 12);
  EXPECT_EQ(store.offerById("13"), nullptr);
  EXPECT_EQ(store.offerById("012"), nullptr);
  EXPECT_EQ(store.offerById(""), nullptr);
  EXPECT_EQ(store.offerByNumber(0), nullptr);
  EXPECT_EQ(store.offerByNumber(13), nullptr);
  EXPECT_EQ(store.offerByNumber(1), &store.offers().front());
}

class SignUpTest : public testing::Test {
 protected:
  SignUpTest() {
    store.addKnownDevice("known-device");
    store.signUp({"Ann", "ann@example.com", "ann-device", "Googleplus", "g-1", "http://p/1"});
  }

  static SignUpRequest request(std::string email, std::string device) {
    return {"New", std::move(email), std::move(device), "Facebook", "f-1", "http://p/2"};
  }

  StandinStore store{5};
};

TEST_F(SignUpTest, RefusesAKnownAddressFirstThenAKnownDevice) {
  using Outcome = SignUpResult::Outcome;
  const struct {
    const char* name;
    std::string email;
    std::string device;
    Outcome outcome;
  } rows[] = {
      {"known address", "ann@example.com", "new-device", Outcome::EmailExists},
      {"known address in other case", "Ann@Example.COM", "new-device", Outcome::EmailExists},
      {"known address and known device", "ann@example.com", "ann-device", Outcome::EmailExists},
      {"known device", "new@example.com", "ann-device", Outcome::DeviceExists},
      {"device known from the start", "new@example.com", "known-device", Outcome::DeviceExists},
      {"device differs in case only", "new@example.com", "ANN-DEVICE", Outcome::Created},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StandinStore copy = store;
    const SignUpResult result = copy.signUp(request(row.email, row.device));
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_EQ(result.user != nullptr, row.outcome == Outcome::Created);
  }
}

TEST_F(SignUpTest, KeepsTheNewUserWhoseDeviceIsThenKnown) {
  EXPECT_EQ(store.userByDevice("known-device")->id, "17");
  EXPECT_EQ(store.userByDevice("ann-device")->id, "18");
  EXPECT_EQ(store.userByDevice("bob-device"), nullptr);

  const SignUpResult result = store.signUp(request("bob@example.com", "bob-device"));
  ASSERT_EQ(result.outcome, SignUpResult::Outcome::Created);
  EXPECT_EQ(result.user->id, "19");
  EXPECT_EQ(result.user->email, "bob@example.com");
  EXPECT_EQ(result.user->socialProvider, "Facebook");
  EXPECT_EQ(store.userByDevice("bob-device"), result.user);
  EXPECT_EQ(store.userByDevice("known-device")->id, "17") << "earlier users stay where they were";
}

TEST_F(SignUpTest, AnEmptyAddressBelongsToNobody) {
  ASSERT_EQ(store.signUp(request("", "first-device")).outcome, SignUpResult::Outcome::Created);
  EXPECT_EQ(store.signUp(request("", "second-device")).outcome, SignUpResult::Outcome::Created);
}

TEST_F(SignUpTest, AKnownDeviceAddedAgainKeepsItsUser) {
  const User& again = store.addKnownDevice("known-device");
  EXPECT_EQ(again.id, "17");
  EXPECT_EQ(store.signUp(request("x@example.com", "other")).user->id, "19");
}

}  // namespace
}  // namespace pellora::standin
