/*
 * Checks how a request gathers header fields: names match whatever their case, a further value
 * joins the first after a comma and a space, and a field that was not added reads as an empty
 * string.
 */
#include "platform/core/URLRequest.h"

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

TEST(URLRequestTest, AddingToAFieldAppendsToItsValueWhateverTheCase) {
  URLRequest request;
  EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "");

  request.addValueForHTTPHeaderField("application/x-www-form-urlencoded; charset=utf-8",
                                     "Content-Type");
  ASSERT_EQ(request.headerFields.size(), 1U);
  EXPECT_EQ(request.valueForHTTPHeaderField("content-type"),
            "application/x-www-form-urlencoded; charset=utf-8");

  // The spelling given first stays, and only Accept-Encoding adds an entry.
  request.addValueForHTTPHeaderField("text/plain", "CONTENT-TYPE");
  request.addValueForHTTPHeaderField("gzip", "Accept-Encoding");
  ASSERT_EQ(request.headerFields.size(), 2U);
  EXPECT_EQ(request.headerFields[0].first, "Content-Type");
  EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"),
            "application/x-www-form-urlencoded; charset=utf-8, text/plain");
  EXPECT_EQ(request.valueForHTTPHeaderField("accept-encoding"), "gzip");
  // One letter short: a prefix must not match.
  EXPECT_EQ(request.valueForHTTPHeaderField("Content-Typ"), "");
}

}  // namespace
}  // namespace pellora::platform
