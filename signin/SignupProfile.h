#pragma once
// Collecting a sign-up's profile: the road a sign-up takes, the user record filled from the
// Facebook user or the Google profiles, the record's log lines and the sign-up's values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Value.h"
#include "service/ServiceRequests.h"
#include "signin/objectsClass.h"

namespace pellora::signin {

enum class SignInRoad { Facebook, GooglePlus };

/// The Facebook road while the Facebook component's session is open, whichever sign-in called;
/// the Google road otherwise.
[[nodiscard]] SignInRoad chooseRoad(bool facebookSessionOpen);
/// "Facebook" or "Googleplus", sent as "social_provider".
[[nodiscard]] std::string_view networkName(SignInRoad road);

/// Fills name, gender, e-mail and id, in that order, from the Facebook user stored under
/// "Userdetails" (absent or not an object: all absent), and the picture URL from the id.
void fillFromFacebookUser(objectsClass& record, const std::optional<json::Value>& user,
                          std::string_view graphHost);
/// Sets all five properties from one Google profile: name, gender, e-mail, id and "picture";
/// a key the profile lacks leaves its property absent.
void fillFromGoogleProfile(objectsClass& record, const json::Object& profile);

/// "https://<graph host>/<id>/picture?" for an id with a text form (the id as one path
/// segment), ending with the question mark; nothing for an absent id or one without text.
[[nodiscard]] std::optional<std::string> facebookPictureURL(
    std::string_view graphHost, const std::optional<json::Value>& userID);

/// The record's log lines, in order: "url of image " and the picture URL, then the five
/// "Variableclass." lines for gender, e-mail, name, picture and id.
[[nodiscard]] std::vector<std::string> recordLogLines(const objectsClass& record);

/// The sign-up's values from the record; the gender is not sent.
[[nodiscard]] service::SignupValues signupValues(const objectsClass& record,
                                                 std::string deviceIdentifier, SignInRoad road);

}  // namespace pellora::signin
