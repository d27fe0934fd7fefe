/*
 * Covers the way from a signed-in user to the values for a sign-up. The Facebook session flag
 * chooses a road, the user's JSON fills an objectsClass record, and signupValues combines that
 * record with a device identifier and the road's network name. The record's properties are
 * optional, so an absent value and a JSON null are different states, and the tests keep them
 * apart.
 */
#include "signin/SignupProfile.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/json/JSONReader.h"

namespace pellora::signin {
namespace {

// Dereferences the parse result unchecked, so the text passed in must be valid JSON.
json::Value parsed(const char* text) { return *json::parse(text).value; }

TEST(SignupProfileTest, TheFacebookSessionAloneChoosesTheRoad) {
  EXPECT_EQ(chooseRoad(true), SignInRoad::Facebook);
  EXPECT_EQ(chooseRoad(false), SignInRoad::GooglePlus);
  EXPECT_EQ(networkName(SignInRoad::Facebook), "Facebook");
  EXPECT_EQ(networkName(SignInRoad::GooglePlus), "Googleplus");
}

TEST(SignupProfileTest, FacebookUserFillsTheRecordAndItsPictureComesFromTheID) {
  objectsClass record;
  // The user's own "picture" is there to be ignored: the expected address is built from the host,
  // port included, and the id.
  fillFromFacebookUser(
      record,
      parsed(R"({"id":"1001","name":"Zoë","gender":"female","email":"z@example.com",)"
             R"("picture":"https://elsewhere.example/p.png","location":{"name":"Oslo"}})"),
      "graph.example:8443");
  EXPECT_EQ(record.UsernameStr(), json::Value("Zoë"));
  EXPECT_EQ(record.UsergenderStr(), json::Value("female"));
  EXPECT_EQ(record.UseremailStr(), json::Value("z@example.com"));
  EXPECT_EQ(record.UseridStr(), json::Value("1001"));
  EXPECT_EQ(record.UserimgStr(), json::Value("https://graph.example:8443/1001/picture?"));
}

TEST(SignupProfileTest, PictureURLTakesTheIDAsOnePathSegment) {
  const struct {
    const char* name;
    std::optional<json::Value> id;
    std::optional<std::string> url;
  } rows[] = {
      {"text id", json::Value("42"), "https://g.test/42/picture?"},
      {"numeric id", json::Value(42), "https://g.test/42/picture?"},
      {"id with a slash and a query", json::Value("a/b?c"), "https://g.test/a%2Fb%3Fc/picture?"},
      {"absent id", std::nullopt, std::nullopt},
      {"empty id", json::Value(""), std::nullopt},
      {"null id", json::Value(), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // In "a/b?c" the slash becomes %2F and the question mark %3F, so the id can neither add a path
    // segment nor start the query early. An absent, empty or null id gives no address at all.
    EXPECT_EQ(facebookPictureURL("g.test", row.id), row.url);
  }
}

TEST(SignupProfileTest, NoStoredFacebookUserLeavesEveryPropertyAbsent) {
  // Tries both a missing user and a stored value that is an array and not an object.
  for (const auto& user : {std::optional<json::Value>(), std::optional(parsed("[1,2]"))}) {
    objectsClass record;
    fillFromFacebookUser(record, user, "g.test");
    EXPECT_FALSE(record.UsernameStr() || record.UseremailStr() || record.UsergenderStr() ||
                 record.UseridStr() || record.UserimgStr());
  }
}

TEST(SignupProfileTest, EachGoogleProfileSetsAllFivePropertiesSoTheLastWins) {
  objectsClass record;
  // The parsed value is a temporary that lives until the end of this statement, long enough for
  // the call to read the object inside it.
  fillFromGoogleProfile(record, *parsed(R"({"name":"First","gender":"male","email":"f@x.test",)"
                                        R"("id":"1","picture":"https://p.test/1"})")
                                     .asObject());
  // This profile has no gender, email or picture, so those of the first must be cleared; otherwise
  // the record would mix two people.
  fillFromGoogleProfile(record, *parsed(R"({"name":"Second","id":2})").asObject());
  EXPECT_EQ(record.UsernameStr(), json::Value("Second"));
  EXPECT_EQ(record.UseridStr(), json::Value(2));
  EXPECT_FALSE(record.UsergenderStr());
  EXPECT_FALSE(record.UseremailStr());
  EXPECT_FALSE(record.UserimgStr());
}

TEST(SignupProfileTest, RecordLogLinesAndValues) {
  objectsClass record;
  record.setUsernameStr(json::Value("Ann"));
  record.setUseridStr(json::Value(7));
  // Sets a JSON null, which is logged as "<null>", while a property that was never set is logged
  // as "(null)".
  record.setUsergenderStr(json::Value());
  EXPECT_EQ(recordLogLines(record),
            (std::vector<std::string>{
                "url of image (null)", "Variableclass.UsergenderStr:<null>",
                "Variableclass.UseremailStr:(null)", "Variableclass.UsernameStr:Ann",
                "Variableclass.UserimgStr:(null)", "Variableclass.UseridStr:7"}));
  // The numeric id is passed on as a number, although the log shows it as text, and unset
  // properties stay absent.
  const service::SignupValues values = signupValues(record, "d3v1ce", SignInRoad::GooglePlus);
  EXPECT_EQ(values.userName, json::Value("Ann"));
  EXPECT_EQ(values.socialProviderID, json::Value(7));
  EXPECT_EQ(values.socialProvider, "Googleplus");
  EXPECT_EQ(values.deviceIdentifier, "d3v1ce");
  EXPECT_FALSE(values.userEmail);
  EXPECT_FALSE(values.userProfilePic);
}

}  // namespace
}  // namespace pellora::signin
