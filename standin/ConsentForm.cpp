/*
 * Writes the consent form, reads it back out of a page, and builds and parses the body its buttons
 * send. html and find are a pair, as are answer and readAnswer: each pair shares the constants
 * below, so a field name changes on both sides at once. The action and consent id are escaped on
 * writing and unescaped on reading, which returns them as they were.
 */
#include "standin/ConsentForm.h"

#include <utility>

#include "service/FormEncoding.h"
#include "standin/FormFields.h"
#include "standin/SitePages.h"

namespace pellora::standin {
namespace {

// Stops inside the action attribute, just after its opening quote; html adds the path and closes
// it, while find uses the whole text to recognise the form.
constexpr std::string_view kFormStart = "<form id=\"pellora-consent\" method=\"post\" action=\"";
constexpr std::string_view kConsentField = "consent";
constexpr std::string_view kDecisionField = "decision";
constexpr std::string_view kAllow = "allow";
constexpr std::string_view kDeny = "deny";

/// The quoted value that follows `prefix` in text, unescaped; nothing when there is none.
std::optional<std::string> quotedAfter(std::string_view text, std::string_view prefix) {
  const std::size_t start = text.find(prefix);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t valueStart = start + prefix.size();
  // The first quote ends the value, so a value must not contain a raw one; html runs both of its
  // values through escapeHtml.
  const std::size_t end = text.find('"', valueStart);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  return SitePages::unescapeHtml(text.substr(valueStart, end - valueStart));
}

}  // namespace

std::string ConsentForm::html() const {
  std::string form;
  form += kFormStart;
  form += SitePages::escapeHtml(action) + "\">\n";
  form += "<input type=\"hidden\" name=\"" + std::string(kConsentField) + "\" value=\"" +
          SitePages::escapeHtml(consentId) + "\">\n";
  // Both buttons share one name, and a browser submits only the pressed one, so the body holds a
  // single decision.
  form += "<button type=\"submit\" name=\"" + std::string(kDecisionField) + "\" value=\"" +
          std::string(kAllow) + "\">Continue</button>\n";
  form += "<button type=\"submit\" name=\"" + std::string(kDecisionField) + "\" value=\"" +
          std::string(kDeny) + "\">Cancel</button>\n";
  form += "</form>\n";
  return form;
}

std::string ConsentForm::answer(bool allow) const {
  const service::FormField fields[] = {
      {std::string(kConsentField), consentId},
      {std::string(kDecisionField), std::string(allow ? kAllow : kDeny)}};
  return service::formBody(fields);
}

std::optional<ConsentForm::Answer> ConsentForm::readAnswer(std::string_view body) {
  const FormFields form = FormFields::parse(body);
  const auto consentId = form.value(kConsentField);
  const auto decision = form.value(kDecisionField);
  // Any decision other than the two exact words is no answer at all, so a garbled one neither
  // allows nor denies.
  if (!consentId || !decision || (*decision != kAllow && *decision != kDeny)) {
    return std::nullopt;
  }
  return Answer{*consentId, *decision == kAllow};
}

std::optional<ConsentForm> ConsentForm::find(std::string_view page) {
  const std::size_t start = page.find(kFormStart);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view rest = page.substr(start);
  // Cuts the search off at the end of this form, so fields of a later form are not picked up;
  // without a closing tag the rest of the page is searched.
  const std::string_view form = rest.substr(0, rest.find("</form>"));
  auto action = quotedAfter(form, "action=\"");
  // Matches the attribute order and spacing that html writes, name directly before value;
  // reordering them there makes find return nothing.
  auto consentId = quotedAfter(form, "name=\"" + std::string(kConsentField) + "\" value=\"");
  if (!action || !consentId) {
    return std::nullopt;
  }
  return ConsentForm{std::move(*action), std::move(*consentId)};
}

}  // namespace pellora::standin
