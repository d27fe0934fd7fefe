/*
 * Splits a form body into fields and decodes them, keeping the order and any repeated names. parse
 * cuts the raw text first and only then passes each name and value through decodeComponent, so an
 * encoded "%26" or "%3D" ends up inside a value instead of splitting it. parse never fails; a
 * caller that wants to refuse bad escapes has to ask escapesAreWellFormed about the same raw body.
 */
#include "standin/FormFields.h"

namespace pellora::standin {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

std::string decodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Tested on the raw text, so "%2B" still yields a real plus while a bare "+" yields a space.
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

FormFields FormFields::parse(std::string_view body) {
  FormFields form;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view segment = body.substr(0, amp);
    // With "a=1&&b" the rounds see "a=1", an empty segment and "b", which gives (a, 1) and (b,
    // empty).
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (segment.empty()) {
      continue;
    }
    const std::size_t eq = segment.find('=');
    const std::string_view name = segment.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : segment.substr(eq + 1);
    form.fields_.emplace_back(decodeComponent(name), decodeComponent(value));
  }
  return form;
}

bool FormFields::escapesAreWellFormed(std::string_view body) {
  for (std::size_t i = body.find('%'); i != std::string_view::npos; i = body.find('%', i + 1)) {
    // Two characters must remain after the "%": "%4" at the end fails here, though decodeComponent
    // would keep it as text.
    if (i + 2 >= body.size() || hexValue(body[i + 1]) < 0 || hexValue(body[i + 2]) < 0) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> FormFields::value(std::string_view name) const {
  for (const auto& [fieldName, fieldValue] : fields_) {
    if (fieldName == name) {
      return fieldValue;
    }
  }
  return std::nullopt;
}

std::string FormFields::valueOrEmpty(std::string_view name) const {
  return value(name).value_or(std::string{});
}

}  // namespace pellora::standin
