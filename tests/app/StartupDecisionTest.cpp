#include "app/StartupDecision.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pellora::app {
namespace {

using json::Array;
using json::Null;
using json::Object;
using json::Value;

constexpr const char* kDevice = "0123456789abcdef0123456789abcdef01234567";

Value replyWith(Value userDetails) {
  return Object{{"status", "Success"}, {"user_details", userDetails}};
}

Value details(Value deviceID, std::optional<Value> userID) {
  Object object{{"user_device_id", std::move(deviceID)}};
  if (userID) object.set("user_id", *userID);
  return object;
}

TEST(StartupDecisionTest, DecidesFromTheReply) {
  struct Row {
    const char* name;
    std::optional<Value> reply;
    std::optional<std::string> serviceIdentifier;
    bool recognised;
    std::optional<Value> userID;
  };
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF01234567";
  const std::string leading = std::string(" ") + kDevice;
  const std::string trailing = std::string(kDevice) + " ";
  const Row rows[] = {
      {"equal, user id as text", replyWith(details(kDevice, Value("17"))), kDevice, true,
       Value("17")},
      {"equal, user id as a number", replyWith(details(kDevice, Value(17))), kDevice, true,
       Value(17)},
      {"equal, user id null", replyWith(details(kDevice, Value(Null{}))), kDevice, true,
       Value(Null{})},
      {"equal, user id absent", replyWith(details(kDevice, std::nullopt)), kDevice, true,
       std::nullopt},
      {"letter case differs", replyWith(details(upper, Value("17"))), upper, false, std::nullopt},
      {"blank before", replyWith(details(leading, Value("17"))), leading, false, std::nullopt},
      {"blank after", replyWith(details(trailing, Value("17"))), trailing, false, std::nullopt},
      {"user_details null", replyWith(Value(Null{})), std::nullopt, false, std::nullopt},
      {"user_details empty array", replyWith(Value(Array{})), std::nullopt, false, std::nullopt},
      {"user_details a string", replyWith(Value(kDevice)), std::nullopt, false, std::nullopt},
      {"user_details missing", Value(Object{{"status", "Success"}}), std::nullopt, false,
       std::nullopt},
      {"user_device_id null", replyWith(details(Value(Null{}), Value("17"))), std::nullopt, false,
       std::nullopt},
      {"user_device_id a number", replyWith(details(Value(17), Value("17"))), std::nullopt, false,
       std::nullopt},
      {"user_device_id missing", replyWith(Value(Object{{"user_id", "17"}})), std::nullopt, false,
       std::nullopt},
      {"reply an empty array", Value(Array{}), std::nullopt, false, std::nullopt},
      {"reply an array holding a good reply",
       Value(Array{replyWith(details(kDevice, Value("17")))}), std::nullopt, false, std::nullopt},
      {"no reply", std::nullopt, std::nullopt, false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StartupDecision decision = decideStartup(kDevice, row.reply);
    EXPECT_EQ(decision.serviceIdentifier, row.serviceIdentifier);
    EXPECT_EQ(decision.recognised, row.recognised);
    EXPECT_EQ(decision.userID, row.userID);
  }
}

}  // namespace
}  // namespace pellora::app
