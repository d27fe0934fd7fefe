/*
 * Joins form fields into a request body, leaving the escaping to the platform encoder.
 */
#include "FormEncoding.h"

#include "platform/core/FormURLEncoding.h"

namespace pellora::service {

std::string formURLEncode(std::string_view text) { return platform::formURLEncode(text); }

std::string formBody(std::span<const FormField> fields) {
  std::string body;
  bool first = true;
  for (const FormField& field : fields) {
    if (!first) body += '&';
    first = false;
    body += formURLEncode(field.name);
    body += '=';
    // The '=' stays without a value: a with none, then b=1, gives "a=&b=1".
    if (field.value) body += formURLEncode(*field.value);
  }
  return body;
}

}  // namespace pellora::service
