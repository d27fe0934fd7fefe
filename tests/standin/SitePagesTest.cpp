/*
 * Checks the HTML that SitePages returns, calling it directly without a server. The offer page
 * combines an offer from a StandinStore with a text from the caller, and both must come out
 * escaped; the terms page needs no store.
 */
#include "standin/SitePages.h"

#include <gtest/gtest.h>

namespace pellora::standin {
namespace {

TEST(SitePagesTest, EscapesEveryCharacterThatHtmlGivesMeaning) {
  EXPECT_EQ(SitePages::escapeHtml("<a href=\"x\" title='y'>Tom & Jerry</a>"),
            "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;Tom &amp; Jerry&lt;/a&gt;");
  // Text that looks escaped already is escaped once more, and the UTF-8 bytes of "é" pass through
  // unchanged.
  EXPECT_EQ(SitePages::escapeHtml("Caf\xC3\xA9 &amp;"), "Caf\xC3\xA9 &amp;amp;");
}

TEST(SitePagesTest, OfferDetailShowsTheOfferWithEscapedValues) {
  const StandinStore store(60);
  const SitePages pages(store);
  // Only a name with a special character differs from its escaped form, so any other offer would
  // make the two name checks below contradict each other.
  const Offer* withAmpersand = nullptr;
  for (const Offer& offer : store.offers()) {
    if (offer.name.find('&') != std::string::npos) {
      withAmpersand = &offer;
      break;
    }
  }
  ASSERT_NE(withAmpersand, nullptr) << "the seeded names hold an \"&\"";

  const Reply reply = pages.offerDetail(withAmpersand->id, "<script>alert(1)</script>");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
  EXPECT_NE(reply.body.find(SitePages::escapeHtml(withAmpersand->name)), std::string::npos);
  EXPECT_EQ(reply.body.find(withAmpersand->name), std::string::npos);
  EXPECT_NE(reply.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(reply.body.find("<script>"), std::string::npos);
}

TEST(SitePagesTest, UnknownOfferIsNotFound) {
  const StandinStore store(3);
  const SitePages pages(store);
  // Just past the last of three offers, below the first, empty, with a trailing space that must
  // not be trimmed, and with markup.
  for (const char* id : {"4", "0", "", "1 ", "<b>"}) {
    SCOPED_TRACE(id);
    const Reply reply = pages.offerDetail(id, "device");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body.find("<b>"), std::string::npos);
  }
}

TEST(SitePagesTest, TermsPageIsHtml) {
  const Reply reply = SitePages::terms();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
  EXPECT_NE(reply.body.find("Terms and Conditions"), std::string::npos);
}

}  // namespace
}  // namespace pellora::standin
