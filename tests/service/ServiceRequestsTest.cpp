#include "service/ServiceRequests.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fakes/LogCapture.h"
#include "service/ReplyDecoding.h"

namespace pellora::service {
namespace {

using json::Array;
using json::Null;
using json::Object;
using json::Value;

constexpr const char* kDevice = "0123456789abcdef0123456789abcdef01234567";

Settings settingsWithBase(std::string base) {
  Settings settings;
  settings.serviceBaseURL = std::move(base);
  return settings;
}

TEST(ServiceRequestsTest, EachRequestIsAFormPostToItsEndpoint) {
  const Settings settings = settingsWithBase("http://127.0.0.1:8099");
  SignupValues signup;
  signup.userName = Value("Zo\xC3\xAB Smith");
  signup.userEmail = Value("zoe+pellora@example.com");
  signup.deviceIdentifier = kDevice;
  signup.socialProvider = "Googleplus";
  signup.socialProviderID = Value(std::int64_t{108234567890123});
  signup.userProfilePic = Value("https://example.com/p/z.jpg?sz=50");

  const struct {
    const char* name;
    platform::URLRequest request;
    const char* url;
    std::string body;
  } rows[] = {
      {"device check", makeDeviceCheckRequest(settings, kDevice),
       "http://127.0.0.1:8099/index.php/Api/UserInfo/",
       std::string("user_device_id=") + kDevice + "&device_type=iOS"},
      {"offer page", makeOfferPageRequest(settings, 15, Value(42)),
       "http://127.0.0.1:8099/index.php/Api/Dashboard",
       "start=15&limit=5&user_id=42&device_type=iOS"},
      {"sign-up", makeSignupRequest(settings, signup), "http://127.0.0.1:8099/index.php/Api/Signup",
       std::string("user_name=Zo%C3%AB+Smith&user_email=zoe%2Bpellora%40example.com"
                   "&user_password=&user_phone=&user_device_id=") +
           kDevice +
           "&type=Social&social_provider=Googleplus&social_provider_id=108234567890123"
           "&user_profile_pic=https%3A%2F%2Fexample.com%2Fp%2Fz.jpg%3Fsz%3D50&device_type=iOS"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.request.method, "POST");
    EXPECT_EQ(row.request.url, row.url);
    ASSERT_EQ(row.request.headerFields.size(), 1u);
    EXPECT_EQ(row.request.headerFields[0].first, "Content-Type");
    EXPECT_EQ(row.request.headerFields[0].second,
              "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(row.request.body, row.body);
  }
}

TEST(ServiceRequestsTest, ValuesAreSentByTheirTextForm) {
  const Settings settings;
  const struct {
    const char* name;
    std::optional<Value> userID;
    const char* sent;
  } rows[] = {
      {"text", Value("u 7&x"), "u+7%26x"},
      {"integer", Value(42), "42"},
      {"negative", Value(-3), "-3"},
      {"decimal", Value(2.5), "2.5"},
      {"true", Value(true), "1"},
      {"null", Value(Null{}), ""},
      {"array", Value(Array{Value(1)}), ""},
      {"object", Value(Object{{"id", 1}}), ""},
      {"absent", std::nullopt, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(makeOfferPageRequest(settings, 0, row.userID).body,
              std::string("start=0&limit=5&user_id=") + row.sent + "&device_type=iOS");
  }
}

// A number of a reply, from its text through decoding to the form value, the log's text of the
// value and of the whole reply, and the body sent.
TEST(ServiceRequestsTest, ReplyNumbersAreSentAndLoggedAsTheReplyWroteThem) {
  const std::string digits400 = "9" + std::string(399, '0');
  const struct {
    std::string reply;
    std::optional<std::string> text;  // nothing: the reply is refused
    std::string sent;
  } rows[] = {
      {"12345678901234567890", "12345678901234567890", "12345678901234567890"},
      {"-12345678901234567890", "-12345678901234567890", "-12345678901234567890"},
      {"9223372036854775807", "9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9223372036854775808", "9223372036854775808"},
      {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9223372036854775809", "-9223372036854775809"},
      {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "18446744073709551616", "18446744073709551616"},
      {digits400, digits400, digits400},
      {"17", "17", "17"},
      {"-0", "0", "0"},
      {"2.5", "2.5", "2.5"},
      {"0.1", "0.1", "0.1"},
      {"-0.0", "-0", "-0"},
      {"1.0", "1", "1"},
      {"1E2", "100", "100"},
      {"1.5e-7", "1.5e-07", "1.5e-07"},
      {"1e20", "1e+20", "1e%2B20"},
      {"12345678901234567890.0", "1.2345678901234567e+19", "1.2345678901234567e%2B19"},
      {"1e400", std::nullopt, ""},
      {"true", "1", "1"},
      {"false", "0", "0"},
  };
  const Settings settings;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reply.substr(0, 40));
    fakes::LogCapture log;
    const std::optional<Value> reply =
        decodeReply(ServiceRequestKind::OfferPage, R"({"user_id":)" + row.reply + "}");
    if (!row.text) {
      EXPECT_FALSE(reply);
      continue;
    }
    ASSERT_TRUE(reply);
    const std::optional<Value> userID = *reply->find("user_id");
    EXPECT_EQ(fieldText(userID), *row.text);
    EXPECT_EQ(json::describe(userID), *row.text);
    EXPECT_EQ(json::describe(reply), R"({"user_id":)" + *row.text + "}");
    EXPECT_EQ(makeOfferPageRequest(settings, 0, userID).body,
              "start=0&limit=5&user_id=" + row.sent + "&device_type=iOS");
  }
}

TEST(ServiceRequestsTest, SignupSendsEveryFieldWhenValuesAreAbsent) {
  SignupValues values;
  values.deviceIdentifier = kDevice;
  values.socialProvider = "Googleplus";
  EXPECT_EQ(makeSignupRequest(Settings(), values).body,
            std::string("user_name=&user_email=&user_password=&user_phone=&user_device_id=") +
                kDevice +
                "&type=Social&social_provider=Googleplus&social_provider_id="
                "&user_profile_pic=&device_type=iOS");
}

}  // namespace
}  // namespace pellora::service
