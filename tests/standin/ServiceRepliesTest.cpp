/*
 * Checks the JSON that ServiceReplies builds for the device check, the offer page and the sign-up,
 * called directly with form bodies and no server. The replies read and change a StandinStore, so a
 * sign-up shows in later device checks and in the user count. Outcomes of the service's own rules,
 * such as an unknown device or a user that exists, come with status 200 and "Failure" in the body;
 * malformed requests get 400. bodyOf() parses the replies and checks their content type.
 */
#include "standin/ServiceReplies.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pellora::standin {
namespace {

using nlohmann::json;

json bodyOf(const Reply& reply) {
  EXPECT_EQ(reply.contentType, "application/json");
  return json::parse(reply.body);  // throws, and so fails the test, on anything but JSON
}

class ServiceRepliesTest : public testing::Test {
 protected:
  // Goes straight to the store, past the sign-up's rule on the form of a device id, so four
  // letters will do. This device's user gets id 17.
  ServiceRepliesTest() { store.addKnownDevice("aaaa"); }

  // Twelve offers: two full pages of five and a last one of two. The store comes before the
  // replies that are built on it.
  StandinStore store{12};
  ServiceReplies replies{store, "http://127.0.0.1:4321"};
};

TEST_F(ServiceRepliesTest, DeviceCheckFindsOnlyAKnownDevice) {
  const json found = bodyOf(replies.deviceCheck("user_device_id=aaaa&device_type=iOS"));
  EXPECT_EQ(found["status"], "Success");
  EXPECT_EQ(found["response"], "User Found");
  EXPECT_EQ(found["user_details"]["user_id"], "17");
  EXPECT_EQ(found["user_details"]["user_device_id"], "aaaa");
  EXPECT_TRUE(found["user_details"]["user_name"].is_string());

  // Ids are compared by case, and an empty or missing id gets the same answer as an unknown one.
  for (const char* body : {"user_device_id=AAAA&device_type=iOS", "user_device_id=&device_type=iOS",
                           "device_type=iOS", ""}) {
    SCOPED_TRACE(body);
    const Reply reply = replies.deviceCheck(body);
    EXPECT_EQ(reply.status, 200);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(bodyOf(reply), (json{{"status", "Failure"}, {"response", "Device Not Found"}}));
  }
}

TEST_F(ServiceRepliesTest, OfferPageListsTheRequestedOffers) {
  const Reply reply = replies.offerPage("start=0&limit=5&user_id=17&device_type=iOS");
  EXPECT_EQ(reply.status, 200);
  const json page = bodyOf(reply);
  EXPECT_EQ(page["status"], "Success");
  ASSERT_EQ(page["app_details"].size(), 5U);
  const json& first = page["app_details"][0];
  EXPECT_EQ(first["app_id"], "1");
  EXPECT_EQ(first["app_name"], store.offers()[0].name);
  EXPECT_EQ(first["app_image"], "http://127.0.0.1:4321/icons/1.png");
  // The credit is text in one offer and an integer in the next, so a client has to read both.
  EXPECT_TRUE(page["app_details"][0]["app_credit_info"].is_string());
  EXPECT_TRUE(page["app_details"][1]["app_credit_info"].is_number_integer());
  EXPECT_EQ(first["app_download_status"], "0");
  for (const json& offer : page["app_details"]) {
    // Exactly five members: a new one in the reply must be added here too.
    EXPECT_EQ(offer.size(), 5U) << offer.dump();
  }

  // start counts from zero, so 10 leaves only the last two of the twelve offers. A start past the
  // end is still a success, with an empty list and not a missing one.
  const json last = bodyOf(replies.offerPage("start=10&limit=5&user_id=17&device_type=iOS"));
  EXPECT_EQ(last["app_details"].size(), 2U);
  const json past = bodyOf(replies.offerPage("start=15&limit=5&user_id=17&device_type=iOS"));
  EXPECT_EQ(past, (json{{"status", "Success"}, {"app_details", json::array()}}));
}

// A number must be digits alone after decoding: "+5" and "%205" both become a space and a 5. A
// number too large is refused here and not capped.
TEST_F(ServiceRepliesTest, OfferPageRefusesABadStartOrLimit) {
  for (const char* body :
       {"limit=5", "start=0", "start=&limit=5", "start=-5&limit=5", "start=5&limit=-1",
        "start=abc&limit=5", "start=1.5&limit=5", "start=+5&limit=5", "start=%205&limit=5",
        "start=5&limit=5x", "start=99999999999999999999999&limit=5", ""}) {
    SCOPED_TRACE(body);
    const Reply reply = replies.offerPage(body);
    EXPECT_EQ(reply.status, 400);
    const json error = bodyOf(reply);
    EXPECT_EQ(error["status"], "Failure");
    EXPECT_TRUE(error["response"].is_string());
    EXPECT_FALSE(error.contains("app_details"));
  }
}

// Sign-up takes a device id of 40 lower-case hexadecimal digits, which both of these are.
constexpr const char* kBeaDevice = "b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0";
constexpr const char* kNewDevice = "c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1";

/// A sign-up body as the client writes it, with some fields replaced.
std::string signUpBody(const std::map<std::string, std::string>& replaced = {}) {
  // The values are already form-encoded and go into the body as they stand. A replacement must be
  // encoded as well, which also lets a test send a broken escape.
  std::vector<std::pair<std::string, std::string>> fields{
      {"user_name", "Bea+Mart%C3%ADn"},
      {"user_email", "bea%40example.com"},
      {"user_password", ""},
      {"user_phone", ""},
      {"user_device_id", kBeaDevice},
      {"type", "Social"},
      {"social_provider", "Googleplus"},
      {"social_provider_id", "42"},
      {"user_profile_pic", "https%3A%2F%2Fpic.example%2Fb.png"},
      {"device_type", "iOS"}};
  std::string body;
  for (auto& [name, value] : fields) {
    if (const auto it = replaced.find(name); it != replaced.end()) {
      if (it->second == "<none>") {
        continue;
      }
      value = it->second;
    }
    body += (body.empty() ? "" : "&") + name + "=" + value;
  }
  return body;
}

TEST_F(ServiceRepliesTest, SignUpRules) {
  // Bea signs up first, then a device is made known; each row runs on a copy of that store.
  ASSERT_EQ(bodyOf(replies.signUp(signUpBody()))["user_details"]["user_id"], "18");
  // Takes id 19, after 17 from the fixture and 18 for Bea, so a new user in the rows is "20". The
  // fixture's "aaaa" is too short for a sign-up and could not reach the "Device Already Exists"
  // reply.
  store.addKnownDevice(std::string(40, 'a'));
  // An identity is the provider together with its id: 42 at Facebook is a new user, although Bea
  // has 42 at Googleplus. Repeating a sign-up from the same device succeeds with the same user,
  // even with another name or address. Another device, or an address or device that belongs to
  // someone else, is turned down.
  const struct {
    const char* name;
    std::string body;
    int status;
    const char* response;
    const char* userId;  // the user a success names
  } rows[] = {
      {"new user",
       signUpBody({{"user_email", "cy%40example.com"},
                   {"user_device_id", kNewDevice},
                   {"social_provider_id", "43"}}),
       200, "Signup Successful", "20"},
      {"new user without an address",
       signUpBody(
           {{"user_email", ""}, {"user_device_id", kNewDevice}, {"social_provider", "Facebook"}}),
       200, "Signup Successful", "20"},
      {"the same sign-up again", signUpBody(), 200, "Signup Successful", "18"},
      {"same identity, other details", signUpBody({{"user_name", "B"}, {"user_email", "b%40x"}}),
       200, "Signup Successful", "18"},
      {"same identity on another device", signUpBody({{"user_device_id", kNewDevice}}), 200,
       "User Already Exists", nullptr},
      {"address of another identity",
       signUpBody({{"social_provider_id", "43"}, {"user_device_id", kNewDevice}}), 200,
       "User Already Exists", nullptr},
      {"device of another user",
       signUpBody({{"social_provider_id", "43"}, {"user_email", "cy%40example.com"}}), 200,
       "Device Already Exists", nullptr},
      {"device known from the start",
       signUpBody({{"social_provider_id", "43"},
                   {"user_email", "cy%40example.com"},
                   {"user_device_id", std::string(40, 'a')}}),
       200, "Device Already Exists", nullptr},
      {"no device", signUpBody({{"user_device_id", "<none>"}}), 400, nullptr, nullptr},
      {"empty device", signUpBody({{"user_device_id", ""}}), 400, nullptr, nullptr},
      {"device in upper case", signUpBody({{"user_device_id", std::string(40, 'C')}}), 400, nullptr,
       nullptr},
      {"device too short", signUpBody({{"user_device_id", std::string(39, 'c')}}), 400, nullptr,
       nullptr},
      {"device not hexadecimal", signUpBody({{"user_device_id", std::string(40, 'g')}}), 400,
       nullptr, nullptr},
      {"device of the text (null)", signUpBody({{"user_device_id", "(null)"}}), 400, nullptr,
       nullptr},
      {"no provider", signUpBody({{"social_provider", "<none>"}}), 400, nullptr, nullptr},
      {"unknown provider", signUpBody({{"social_provider", "Twitter"}}), 400, nullptr, nullptr},
      {"no provider id", signUpBody({{"social_provider_id", ""}}), 400, nullptr, nullptr},
      {"broken escape", signUpBody({{"user_name", "Bea%2"}}), 400, nullptr, nullptr},
      {"escape of no hex digits", signUpBody({{"user_email", "bea%zz"}}), 400, nullptr, nullptr},
      {"huge value",
       signUpBody({{"user_profile_pic", std::string(kMaximumSignUpFieldBytes + 1, 'p')}}), 400,
       nullptr, nullptr},
      {"not a form but JSON", R"({"user_device_id":"b0b0"})", 400, nullptr, nullptr},
      {"empty body", "", 400, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // With a copy for each row, no row sees another's user and the next free id is the same every
    // time.
    StandinStore copy = store;
    ServiceReplies copyReplies(copy, "http://127.0.0.1:4321");
    const Reply reply = copyReplies.signUp(row.body);
    EXPECT_EQ(reply.status, row.status);
    const json body = bodyOf(reply);
    EXPECT_EQ(body["status"], row.userId != nullptr ? "Success" : "Failure");
    ASSERT_TRUE(body["response"].is_string());
    // A null response means that the wording of the refusal is left open; it only has to be text.
    if (row.response != nullptr) {
      EXPECT_EQ(body["response"], row.response);
    }
    if (row.userId == nullptr) {
      EXPECT_FALSE(body.contains("user_details"));
      // A refused sign-up must leave no user behind.
      EXPECT_EQ(copy.userCount(), store.userCount());
      continue;
    }
    const json& details = body["user_details"];
    EXPECT_EQ(details["user_id"], row.userId);
    const std::string device = details["user_device_id"];
    // The device check must return the very details the sign-up replied with, also when a known
    // user signs up again with another name and address.
    EXPECT_EQ(bodyOf(copyReplies.deviceCheck("user_device_id=" + device))["user_details"], details)
        << "the device check knows the device from then on";
  }
}

TEST_F(ServiceRepliesTest, SignUpRepliesWithTheUserAsSent) {
  // The whole object is compared, so an added field, such as the password or the picture, would
  // fail. Name and address come back decoded: '+' as a space, "%C3%AD" as two UTF-8 bytes and
  // "%40" as '@'.
  const json created = bodyOf(replies.signUp(signUpBody()));
  EXPECT_EQ(created, (json{{"status", "Success"},
                           {"response", "Signup Successful"},
                           {"user_details",
                            {{"user_id", "18"},
                             {"user_device_id", kBeaDevice},
                             {"user_name", "Bea Mart\xC3\xADn"},
                             {"user_email", "bea@example.com"}}}}));
}

TEST_F(ServiceRepliesTest, BytesThatAreNotUtf8StillMakeValidJson) {
  // 0xFF and 0xFE cannot occur in UTF-8, and the JSON library by default throws when it writes
  // such text. Each of the two bytes becomes one U+FFFD, the bytes EF BF BD, and the 'x' stays.
  const Reply reply = replies.signUp(signUpBody({{"user_name", "%FF%FEx"}}));
  const json created = bodyOf(reply);
  EXPECT_EQ(created["user_details"]["user_name"], "\xEF\xBF\xBD\xEF\xBF\xBDx");
  EXPECT_EQ(store.userByDevice(kBeaDevice)->name, "\xEF\xBF\xBD\xEF\xBF\xBDx")
      << "the store keeps what the reply shows";
}

}  // namespace
}  // namespace pellora::standin
