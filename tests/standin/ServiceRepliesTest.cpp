#include "standin/ServiceReplies.h"

#include <string>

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
  ServiceRepliesTest() { store.addKnownDevice("aaaa"); }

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

  for (const char* body : {"user_device_id=AAAA&device_type=iOS", "user_device_id=&device_type=iOS",
                           "device_type=iOS", ""}) {
    SCOPED_TRACE(body);
    const Reply reply = replies.deviceCheck(body);
    EXPECT_EQ(reply.status, 200);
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
  EXPECT_TRUE(page["app_details"][0]["app_credit_info"].is_string());
  EXPECT_TRUE(page["app_details"][1]["app_credit_info"].is_number_integer());
  EXPECT_EQ(first["app_download_status"], "0");
  for (const json& offer : page["app_details"]) {
    EXPECT_EQ(offer.size(), 5U) << offer.dump();
  }

  const json last = bodyOf(replies.offerPage("start=10&limit=5&user_id=17&device_type=iOS"));
  EXPECT_EQ(last["app_details"].size(), 2U);
  const json past = bodyOf(replies.offerPage("start=15&limit=5&user_id=17&device_type=iOS"));
  EXPECT_EQ(past, (json{{"status", "Success"}, {"app_details", json::array()}}));
}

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

TEST_F(ServiceRepliesTest, SignUpKeepsANewUserAndRefusesDuplicates) {
  const std::string body =
      "user_name=Bea+Mart%C3%ADn&user_email=bea%40example.com&user_password=&user_phone="
      "&user_device_id=bbbb&type=Social&social_provider=Googleplus&social_provider_id=42"
      "&user_profile_pic=https%3A%2F%2Fpic.example%2Fb.png&device_type=iOS";
  const json created = bodyOf(replies.signUp(body));
  EXPECT_EQ(created["status"], "Success");
  EXPECT_EQ(created["response"], "Signup Successful");
  EXPECT_EQ(created["user_details"]["user_id"], "18");
  EXPECT_EQ(created["user_details"]["user_name"], "Bea Mart\xC3\xADn");
  EXPECT_EQ(bodyOf(replies.deviceCheck("user_device_id=bbbb"))["user_details"]["user_id"], "18");

  EXPECT_EQ(bodyOf(replies.signUp(body)),
            (json{{"status", "Failure"}, {"response", "User Already Exists"}}));
  EXPECT_EQ(bodyOf(replies.signUp("user_email=other%40example.com&user_device_id=aaaa")),
            (json{{"status", "Failure"}, {"response", "Device Already Exists"}}));
}

TEST_F(ServiceRepliesTest, SignUpWithoutADeviceIsABadRequest) {
  for (const char* body :
       {"user_email=c%40example.com", "user_email=c%40example.com&user_device_id="}) {
    SCOPED_TRACE(body);
    const Reply reply = replies.signUp(body);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(bodyOf(reply)["status"], "Failure");
  }
  EXPECT_EQ(store.userByDevice(""), nullptr);
}

TEST_F(ServiceRepliesTest, BytesThatAreNotUtf8StillMakeValidJson) {
  const Reply reply = replies.signUp("user_name=%FF%FEx&user_device_id=cccc");
  const json created = bodyOf(reply);
  EXPECT_EQ(created["user_details"]["user_name"], "\xEF\xBF\xBD\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace pellora::standin
