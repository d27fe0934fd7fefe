/*
 * Feeds parsed JSON replies to decideSignupOutcome and checks the kind and user id that come out,
 * then the alert text of each refusal. The rows pin an order of precedence: the already-registered
 * response is looked at first, then a status of exactly "Success", then the device response, and
 * whatever is left is SomethingWrong. In these rows an id comes only with Success, and even there
 * it may be absent.
 */
#include "signin/SignupOutcome.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/json/JSONReader.h"

namespace pellora::signin {
namespace {

using Kind = SignupOutcome::Kind;

std::optional<json::Value> reply(const char* text) { return json::parse(text).value; }

TEST(SignupOutcomeTest, TheFirstRowThatHoldsDecides) {
  const struct {
    const char* name;
    std::optional<json::Value> reply;
    Kind kind;
    std::optional<json::Value> userID;
  } rows[] = {
      {"already registered wins over success",
       reply(R"({"status":"Success","response":"User Already Exists"})"), Kind::AlreadyRegistered,
       std::nullopt},
      {"success wins over device exists",
       reply(R"({"status":"Success","response":"Device Already Exists",)"
             R"("user_details":{"user_id":"17"}})"),
       Kind::Success, json::Value("17")},
      {"device exists", reply(R"({"status":"Failure","response":"Device Already Exists"})"),
       Kind::DeviceExists, std::nullopt},
      {"lower-case success is no success", reply(R"({"status":"success"})"), Kind::SomethingWrong,
       std::nullopt},
      {"no reply at all", std::nullopt, Kind::SomethingWrong, std::nullopt},
      {"an array", reply(R"(["Success"])"), Kind::SomethingWrong, std::nullopt},
      {"status not a string", reply(R"({"status":1,"response":null})"), Kind::SomethingWrong,
       std::nullopt},
      {"success without details", reply(R"({"status":"Success"})"), Kind::Success, std::nullopt},
      {"details null", reply(R"({"status":"Success","user_details":null})"), Kind::Success,
       std::nullopt},
      {"details without an id", reply(R"({"status":"Success","user_details":{"x":1}})"),
       Kind::Success, std::nullopt},
      {"id null", reply(R"({"status":"Success","user_details":{"user_id":null}})"), Kind::Success,
       std::nullopt},
      {"numeric id as decimal text", reply(R"({"status":"Success","user_details":{"user_id":17}})"),
       Kind::Success, json::Value("17")},
  };
  for (const auto& row : rows) {
    // The rows share the same two checks, so the name is what tells which one failed.
    SCOPED_TRACE(row.name);
    const SignupOutcome outcome = decideSignupOutcome(row.reply);
    EXPECT_EQ(outcome.kind, row.kind);
    // Compares optionals, so std::nullopt in a row demands that no id comes out. A user_id of JSON
    // null must therefore end up absent and not as a null value, and the number 17 must arrive as
    // the text "17".
    EXPECT_EQ(outcome.userID, row.userID);
  }
}

TEST(SignupOutcomeTest, EachRefusalHasItsMessage) {
  EXPECT_EQ(signupAlertMessage(Kind::AlreadyRegistered),
            "Your email id is already registered with Pellora.");
  EXPECT_EQ(signupAlertMessage(Kind::DeviceExists), "Sorry, Device Already Exists.");
  EXPECT_EQ(signupAlertMessage(Kind::SomethingWrong),
            "Sorry, something went wrong. Please try using Google+ to log in.");
}

}  // namespace
}  // namespace pellora::signin
