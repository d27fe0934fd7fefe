#pragma once
// The seeded users' profile pictures, drawn like the offer icons.

#include <string_view>

#include "standin/Reply.h"

namespace pellora::standin {

class ProfilePicture {
 public:
  /// The picture of a user as a PNG reply: the first letter of the name on a colour of the id's
  /// own. Needs a QGuiApplication, like the icons.
  [[nodiscard]] static Reply reply(std::string_view id, std::string_view name);
};

}  // namespace pellora::standin
