/*
 * Turns a social profile into the values of a sign-up. Either fill function writes all five
 * properties of the record, absent ones included, so a refilled record keeps nothing of an earlier
 * user. recordLogLines and signupValues then read the record without changing it. The road only
 * picks the network name that is sent; nothing here ties it to the fill function used, so the
 * caller must keep the two in step.
 */
#include "SignupProfile.h"

#include <utility>

#include "platform/core/URL.h"

namespace pellora::signin {

namespace {

std::optional<json::Value> member(const json::Object& object, std::string_view key) {
  if (const json::Value* value = object.find(key)) return *value;
  return std::nullopt;
}

}  // namespace

SignInRoad chooseRoad(bool facebookSessionOpen) {
  return facebookSessionOpen ? SignInRoad::Facebook : SignInRoad::GooglePlus;
}

std::string_view networkName(SignInRoad road) {
  return road == SignInRoad::Facebook ? "Facebook" : "Googleplus";
}

void fillFromFacebookUser(objectsClass& record, const std::optional<json::Value>& user,
                          std::string_view graphHost) {
  // Takes the place of a user that is absent or not an object, so the setters below still run and
  // clear what the record held before.
  static const json::Object kNoUser;
  const json::Object* fields = user ? user->asObject() : nullptr;
  const json::Object& source = fields != nullptr ? *fields : kNoUser;
  record.setUsernameStr(member(source, "name"));
  record.setUsergenderStr(member(source, "gender"));
  record.setUseremailStr(member(source, "email"));
  record.setUseridStr(member(source, "id"));
  // Reads the id back from the record, so this must stay after setUseridStr; any earlier and the
  // URL would carry the previous user's id.
  const auto picture = facebookPictureURL(graphHost, record.UseridStr());
  record.setUserimgStr(picture ? std::optional<json::Value>(*picture) : std::nullopt);
}

void fillFromGoogleProfile(objectsClass& record, const json::Object& profile) {
  record.setUsernameStr(member(profile, "name"));
  record.setUsergenderStr(member(profile, "gender"));
  record.setUseremailStr(member(profile, "email"));
  record.setUseridStr(member(profile, "id"));
  record.setUserimgStr(member(profile, "picture"));
}

std::optional<std::string> facebookPictureURL(std::string_view graphHost,
                                              const std::optional<json::Value>& userID) {
  if (!userID) return std::nullopt;
  const auto text = json::textForm(*userID);
  if (!text || text->empty()) return std::nullopt;
  // Encoding keeps the id to one segment: a slash inside it does not add a path level.
  return "https://" + std::string(graphHost) + "/" + platform::percentEncodePathSegment(*text) +
         "/picture?";
}

std::vector<std::string> recordLogLines(const objectsClass& record) {
  // Absent properties are described too, so the list has six lines whatever the record holds.
  return {
      "url of image " + json::describe(record.UserimgStr()),
      "Variableclass.UsergenderStr:" + json::describe(record.UsergenderStr()),
      "Variableclass.UseremailStr:" + json::describe(record.UseremailStr()),
      "Variableclass.UsernameStr:" + json::describe(record.UsernameStr()),
      "Variableclass.UserimgStr:" + json::describe(record.UserimgStr()),
      "Variableclass.UseridStr:" + json::describe(record.UseridStr()),
  };
}

service::SignupValues signupValues(const objectsClass& record, std::string deviceIdentifier,
                                   SignInRoad road) {
  service::SignupValues values;
  values.userName = record.UsernameStr();
  values.userEmail = record.UseremailStr();
  values.deviceIdentifier = std::move(deviceIdentifier);
  values.socialProvider = std::string(networkName(road));
  values.socialProviderID = record.UseridStr();
  values.userProfilePic = record.UserimgStr();
  return values;
}

}  // namespace pellora::signin
