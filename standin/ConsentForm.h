#pragma once
// The form of the providers' consent pages, as the stand-in writes it and the browser stand-in
// reads it back to press one of its buttons.

#include <optional>
#include <string>
#include <string_view>

namespace pellora::standin {

/// A consent form: where it posts, and the waiting authorization it answers.
struct ConsentForm {
  /// The path the form posts to ("/google/consent").
  std::string action;
  std::string consentId;

  /// The HTML form element, with a Continue and a Cancel button.
  [[nodiscard]] std::string html() const;
  /// The form body that pressing Continue (allow) or Cancel sends.
  [[nodiscard]] std::string answer(bool allow) const;
  /// The consent id and the decision of an answer; nothing when it is not one.
  struct Answer {
    std::string consentId;
    bool allow = false;
  };
  [[nodiscard]] static std::optional<Answer> readAnswer(std::string_view body);

  /// The consent form of a page the stand-in wrote; nothing when the page holds none.
  [[nodiscard]] static std::optional<ConsentForm> find(std::string_view page);
};

}  // namespace pellora::standin
