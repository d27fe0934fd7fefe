#pragma once
// An HTTP reply of the stand-in, built without any server so it can be tested on its own.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pellora::standin {

struct Reply {
  int status = 200;
  std::string contentType;
  /// Headers besides Content-Type and Content-Length, which the server writes itself.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  /// A JSON reply, "application/json". Text that is not UTF-8 (form values are bytes) is
  /// written with U+FFFD in place of the bad bytes rather than failing.
  [[nodiscard]] static Reply json(int status, const nlohmann::ordered_json& value);
  /// An HTML page, "text/html; charset=utf-8".
  [[nodiscard]] static Reply html(int status, std::string page);
  /// A 302 to location, never cached (it carries codes), with a page that links there.
  [[nodiscard]] static Reply redirect(std::string location);
  /// A JSON reply that holds a secret: never cached.
  [[nodiscard]] static Reply privateJson(int status, const nlohmann::ordered_json& value);
};

}  // namespace pellora::standin
