/*
 * Tests StandinStore by direct calls, with no server and no file. The seeded offers are checked
 * for repeatability, paging and lookup; the sign-up tests fix the order in which identity, address
 * and device are compared. The archive tests hand the store a MemoryArchive to see when it writes,
 * what a failed write undoes and what restoreUsers accepts. User ids run through all of this: the
 * first user of a store gets "17" and the next ones count on from there.
 */
#include "standin/StandinStore.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace pellora::standin {
namespace {

// Puts the kind of the value in front, so that the text "0" and the number 0 become "text 0" and
// "number 0" and stay apart in a set.
std::string text(const TextOrNumber& value) {
  if (const auto* s = std::get_if<std::string>(&value)) {
    return "text " + *s;
  }
  return "number " + std::to_string(std::get<std::int64_t>(value));
}

// Two stores of the same size must agree offer by offer, while within one store both credits and
// status have to occur as text and as number, so that clients meet both forms.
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
    // Numbers start at 1 and the id is the same number as text: index 0 holds number 1 and id "1".
    EXPECT_EQ(offer.number, static_cast<int>(i) + 1);
    EXPECT_EQ(offer.id, std::to_string(i + 1));
    names.insert(offer.name);
    // Four letters keep only the kind, "text" or "numb", whatever the amount is.
    credits.insert(text(offer.credits).substr(0, 4));
    statuses.insert(text(offer.downloadStatus));
    // Only the text "0" counts; the number 0 is another alternative of the variant and compares
    // unequal.
    tappable += offer.downloadStatus == TextOrNumber(std::string("0")) ? 1 : 0;
  }
  EXPECT_EQ(names.size(), 200U) << "every seeded name is distinct";
  EXPECT_EQ(credits, (std::set<std::string>{"numb", "text"}));
  EXPECT_EQ(statuses, (std::set<std::string>{"text 0", "text 1", "number 0", "number 1"}));
  EXPECT_GT(tappable, 150) << "most offers can be tapped";
}

// start counts offers from 0 while their numbers begin at 1, so start 5 with limit 5 gives 6 to
// 10. The huge values guard against overflow: 11 + UINT64_MAX wraps round to 10, so an end worked
// out by plain addition would lie before the start and lose offer 12.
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

// Ids are compared as text, so "012" does not find offer 12. Numbers outside 1 to 12 give null,
// and a hit points into the store's own list and not at a copy.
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

// Starts with user 17 on known-device and Ann as 18 on ann-device, so the next user created gets
// 19.
class SignUpTest : public testing::Test {
 protected:
  SignUpTest() {
    store.addKnownDevice("known-device");
    store.signUp({"Ann", "ann@example.com", "ann-device", "Googleplus", "g-1", "http://p/1"});
  }

  // By default it differs from Ann in provider and provider id, so a test has to repeat her
  // address or device on purpose to cause a clash.
  static SignUpRequest request(std::string email, std::string device,
                               std::string providerId = "f-1") {
    return {"New",      std::move(email),      std::move(device),
            "Facebook", std::move(providerId), "http://p/2"};
  }

  StandinStore store{5};
};

// Fixes the order of the checks. An identity is provider and provider id together, and it counts
// as signed up before only on its own device, even with a changed name and address. Then a known
// address is refused, and only then a known device, so a request that repeats both reports the
// address. Letter case is ignored in addresses but not in devices.
TEST_F(SignUpTest, KnowsAnIdentityThenRefusesAKnownAddressThenAKnownDevice) {
  using Outcome = SignUpResult::Outcome;
  const struct {
    const char* name;
    SignUpRequest request;
    Outcome outcome;
    const char* userId;  // the user the reply names, if any
  } rows[] = {
      {"new identity, address and device", request("new@example.com", "new-device"),
       Outcome::Created, "19"},
      {"known identity on its device",
       {"Ann B", "other@example.com", "ann-device", "Googleplus", "g-1", ""},
       Outcome::SignedUpBefore,
       "18"},
      {"known identity on another device",
       {"Ann", "ann@example.com", "new-device", "Googleplus", "g-1", ""},
       Outcome::EmailExists,
       nullptr},
      {"same provider id at another provider", request("new@example.com", "new-device", "g-1"),
       Outcome::Created, "19"},
      {"known address", request("ann@example.com", "new-device"), Outcome::EmailExists, nullptr},
      {"known address in other case", request("Ann@Example.COM", "new-device"),
       Outcome::EmailExists, nullptr},
      {"known address and known device", request("ann@example.com", "ann-device"),
       Outcome::EmailExists, nullptr},
      {"known device", request("new@example.com", "ann-device"), Outcome::DeviceExists, nullptr},
      {"device known from the start", request("new@example.com", "known-device"),
       Outcome::DeviceExists, nullptr},
      {"device differs in case only", request("new@example.com", "ANN-DEVICE"), Outcome::Created,
       "19"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy for each row keeps the rows independent; otherwise the first row would take id 19 and
    // make new-device known to the later ones.
    StandinStore copy = store;
    const SignUpResult result = copy.signUp(row.request);
    EXPECT_EQ(result.outcome, row.outcome);
    // Has to stop the test on a mismatch, because the lines below read through the pointer.
    ASSERT_EQ(result.user != nullptr, row.userId != nullptr);
    if (row.userId != nullptr) {
      EXPECT_EQ(result.user->id, row.userId);
      // Compares addresses: the result must point at the user kept in the store.
      EXPECT_EQ(copy.userByDevice(row.request.deviceId), result.user);
    }
    EXPECT_EQ(copy.userCount(), store.userCount() + (row.outcome == Outcome::Created ? 1 : 0));
  }
}

// An unknown device gives null before the sign-up and the new user after it, while the users
// already there can still be found by their devices.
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

// The two requests share nothing but the empty address, so a refusal of the second could come only
// from treating empty as a known address.
TEST_F(SignUpTest, AnEmptyAddressBelongsToNobody) {
  ASSERT_EQ(store.signUp(request("", "first-device", "f-1")).outcome,
            SignUpResult::Outcome::Created);
  EXPECT_EQ(store.signUp(request("", "second-device", "f-2")).outcome,
            SignUpResult::Outcome::Created);
}

// The second call returns the user already there and uses up no id: with 17 and 18 taken, the next
// sign-up still gets 19.
TEST_F(SignUpTest, AKnownDeviceAddedAgainKeepsItsUser) {
  const User* again = store.addKnownDevice("known-device");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id, "17");
  EXPECT_EQ(store.signUp(request("x@example.com", "other")).user->id, "19");
}

/// An archive in memory that can be told to fail.
class MemoryArchive final : public UserArchive {
 public:
  // Each call brings the complete text and replaces the last one. A failing call is counted but
  // leaves kept as it was, as a failed write of a file should.
  bool replace(std::string_view text) override {
    ++writes;
    if (failing) {
      return false;
    }
    kept = std::string(text);
    return true;
  }

  std::string kept;
  int writes = 0;
  bool failing = false;
};

// The first device and Zoë's sign-up are the two writes; the repeated device, the repeated
// identity and the address already taken change nothing and write nothing. The archived text must
// then be enough for a second store to know Zoë again and to continue the ids.
TEST(StandinStoreArchiveTest, EveryChangeIsArchivedAndARestoredStoreGoesOnWhereItStopped) {
  MemoryArchive archive;
  StandinStore first(5, archive);
  first.addKnownDevice("known-device");
  EXPECT_EQ(archive.writes, 1);
  first.addKnownDevice("known-device");
  ASSERT_EQ(
      first.signUp({"Zoë", "zoe@example.com", "zoe-device", "Facebook", "f-9", "http://p"}).outcome,
      SignUpResult::Outcome::Created);
  first.signUp({"Zoë", "zoe@example.com", "zoe-device", "Facebook", "f-9", "http://p"});
  first.signUp({"Other", "zoe@example.com", "x-device", "Facebook", "f-10", ""});
  EXPECT_EQ(archive.writes, 2) << "only changes are written";
  EXPECT_EQ(archive.kept, first.usersJson());

  MemoryArchive second;
  StandinStore restarted(5, second);
  // An empty optional means success; an error would carry a message.
  ASSERT_EQ(restarted.restoreUsers(archive.kept), std::nullopt);
  EXPECT_EQ(second.writes, 0) << "restoring writes nothing";
  EXPECT_EQ(restarted.usersJson(), first.usersJson());
  const User* zoe = restarted.userByDevice("zoe-device");
  ASSERT_NE(zoe, nullptr);
  EXPECT_EQ(zoe->id, "18");
  EXPECT_EQ(zoe->name, "Zoë");
  EXPECT_EQ(zoe->profilePicture, "http://p");
  EXPECT_EQ(
      restarted.signUp({"Zoë", "zoe@example.com", "zoe-device", "Facebook", "f-9", ""}).outcome,
      SignUpResult::Outcome::SignedUpBefore);
  // The restored users hold 17 and 18, so the count must go on from them and not begin again at
  // 17.
  EXPECT_EQ(
      restarted.signUp({"Bo", "bo@example.com", "bo-device", "Googleplus", "g-2", ""}).user->id,
      "19")
      << "new ids go on after the restored ones";
}

// A change counts only once the archive has taken it. After a failed write the sign-up reports
// NotStored, the user cannot be found by device and the count stays at 1. The two failed attempts
// use no id, so the later retry gets 18.
TEST(StandinStoreArchiveTest, AChangeTheArchiveCannotKeepIsNotKeptEither) {
  MemoryArchive archive;
  StandinStore store(5, archive);
  store.addKnownDevice("known-device");
  archive.failing = true;

  const SignUpResult result =
      store.signUp({"Zoë", "zoe@example.com", "zoe-device", "Facebook", "f-9", ""});
  EXPECT_EQ(result.outcome, SignUpResult::Outcome::NotStored);
  EXPECT_EQ(result.user, nullptr);
  EXPECT_EQ(store.addKnownDevice("other-device"), nullptr);
  EXPECT_EQ(store.userByDevice("zoe-device"), nullptr);
  EXPECT_EQ(store.userCount(), 1U);

  archive.failing = false;
  EXPECT_EQ(store.signUp({"Zoë", "zoe@example.com", "zoe-device", "Facebook", "f-9", ""}).user->id,
            "18")
      << "a user not kept takes no id";
}

TEST(StandinStoreArchiveTest, RestoreRefusesWhatIsNotAStoreOfUsersAndKeepsTheUsers) {
  // A valid user from which rows below are made by small changes. Offset 12 is where the digits of
  // the id begin, so replace(12, 2, "x7") turns "17" into "x7".
  const std::string user =
      R"({"user_id":"17","name":"A","email":"a@x","device_id":"d1","social_provider":"Facebook",)"
      R"("social_provider_id":"1","profile_picture":""})";
  const auto archiveOf = [](const std::string& users) {
    return R"({"format":"pellora-standin-users","version":1,"users":[)" + users + "]}";
  };
  // Covers text that cannot be parsed, a wrong outer form, wrong fields and users that contradict
  // each other. The 60 characters of the cut text end just inside the first user. The last row
  // changes the second id to 18, so that only the device is shared.
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"empty", ""},
      {"not JSON", "{\"format\": "},
      {"cut short", archiveOf(user).substr(0, 60)},
      {"an array", "[]"},
      {"another format", R"({"format":"other","version":1,"users":[]})"},
      {"another version", R"({"format":"pellora-standin-users","version":2,"users":[]})"},
      {"users not an array", R"({"format":"pellora-standin-users","version":1,"users":{}})"},
      {"a user not an object", archiveOf("3")},
      {"a field missing", archiveOf(R"({"user_id":"17"})")},
      {"a field not a text", archiveOf(R"({"user_id":17,"name":"A","email":"","device_id":"d",)"
                                       R"("social_provider":"","social_provider_id":"",)"
                                       R"("profile_picture":""})")},
      {"a user id not a number", archiveOf(std::string(user).replace(12, 2, "x7"))},
      {"two users with one id", archiveOf(user + "," + user)},
      {"two users on one device", archiveOf(user + "," + std::string(user).replace(12, 2, "18"))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StandinStore store(5);
    store.addKnownDevice("known-device");
    const auto error = store.restoreUsers(row.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->message.empty());
    // A refused restore must leave the old users in place, even when the fault lies in a later
    // user of the list.
    EXPECT_EQ(store.userCount(), 1U);
    EXPECT_NE(store.userByDevice("known-device"), nullptr);
  }
  // Without this check a slip in the base text would make the rows built on it fail for the wrong
  // reason, unnoticed.
  StandinStore store(5);
  EXPECT_EQ(store.restoreUsers(archiveOf(user)), std::nullopt) << "the row's base is valid";
}

}  // namespace
}  // namespace pellora::standin
