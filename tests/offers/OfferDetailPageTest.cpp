/*
 * Checks how the address of an offer's page is put together from the site, the offer's id and the
 * device identifier, and which ids give no address at all.
 */
#include "offers/OfferDetailPage.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pellora::offers {
namespace {

using json::Array;
using json::Null;
using json::Object;
using json::Value;

constexpr const char* kSite = "http://127.0.0.1:8081";
constexpr const char* kDevice = "0123456789abcdef0123456789abcdef01234567";

TEST(OfferDetailPageTest, PutsTheIdAsOneEncodedSegmentOrGivesNothing) {
  const std::string page = std::string(kSite) + "/site/OfferDetailView/";
  struct Row {
    const char* name;
    Value id;
    std::optional<std::string> address;
  };
  // Slashes, question marks and hashes in an id are percent-encoded, so it stays one path segment.
  // ".." contains nothing to encode and would still act as a step upwards, so it gives no address,
  // like null, arrays and objects.
  const Row rows[] = {
      {"number 17", Value(17), page + "17/" + kDevice},
      {"text 17", Value("17"), page + "17/" + kDevice},
      {"text with a blank", Value("1 7"), page + "1%207/" + kDevice},
      {"text that would leave the path", Value("../../admin?x=1#f"),
       page + "..%2F..%2Fadmin%3Fx%3D1%23f/" + kDevice},
      {"text beyond ASCII", Value("\xC3\xA9"), page + "%C3%A9/" + kDevice},
      {"dot segment", Value(".."), std::nullopt},
      {"null", Value(Null{}), std::nullopt},
      {"array", Value(Array{Value(17)}), std::nullopt},
      {"object", Value(Object{{"id", 17}}), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(offerDetailPageAddress(kSite, row.id, kDevice), row.address);
  }
}

}  // namespace
}  // namespace pellora::offers
