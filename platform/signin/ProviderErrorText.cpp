/*
 * Turns a provider's error reply into a short suffix for an error description. Strings from the
 * reply pass through one filter that lets only short plain words by, and the reply's other members
 * are left out.
 */
#include "ProviderErrorText.h"

#include <algorithm>

namespace pellora::platform {

std::string providerErrorWord(std::string_view text) {
  const bool word =
      !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        // Spelled-out ASCII ranges keep the test independent of the locale and defined for
        // negative char values.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-';
      });
  return word ? std::string(text) : "unknown error";
}

std::string providerErrorSuffix(const std::optional<json::Value>& reply) {
  const json::Value* error = reply ? reply->find("error") : nullptr;
  if (error == nullptr) return {};
  if (const std::string* name = error->asString()) return ", " + providerErrorWord(*name);
  if (error->asObject() == nullptr) return {};
  std::string text;
  // Either part may be absent: a code of 190 alone gives ", 190", and a type holding a space gives
  // ", unknown error 190". An object with neither gives an empty string.
  if (const json::Value* type = error->find("type"); type != nullptr && type->asString()) {
    text = providerErrorWord(*type->asString());
  }
  if (const json::Value* code = error->find("code"); code != nullptr && code->asNumber()) {
    if (!text.empty()) text += ' ';
    text += code->asNumber()->text();
  }
  return text.empty() ? std::string() : ", " + text;
}

}  // namespace pellora::platform
