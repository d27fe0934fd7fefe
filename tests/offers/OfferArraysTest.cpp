/*
 * Feeds replies to the parallel arrays that hold the offers and checks their contents, the reload
 * callback and the log. The helpers build a reply from offers, and a fixture notes how many offers
 * were held at each reload. The rule under test is that one element of a reply adds one entry to
 * all five arrays, whatever it lacks, so an index means the same offer in each. A reply without a
 * usable offer list must leave no trace.
 */
#include "offers/OfferArrays.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Log.h"

namespace pellora::offers {
namespace {

using json::Array;
using json::Null;
using json::Object;
using json::Value;
using testing::ElementsAre;

// The fields are taken as JSON values rather than as text or numbers, so a test can pass any kind,
// null included, in any position.
Value offer(Value id, Value name, Value image, Value credits, Value status) {
  return Object{{"app_id", std::move(id)},
                {"app_name", std::move(name)},
                {"app_image", std::move(image)},
                {"app_credit_info", std::move(credits)},
                {"app_download_status", std::move(status)}};
}

Value page(Array offers) {
  return Object{{"status", "Success"}, {"app_details", std::move(offers)}};
}

/// The texts of the log lines written to standard error while action ran, without the prefix.
template <typename Action>
std::vector<std::string> loggedTexts(Action action) {
  // GoogleTest allows one capture of standard error at a time, and reading the captured text ends
  // it. Calls to this helper therefore cannot be nested.
  testing::internal::CaptureStderr();
  action();
  std::istringstream lines(testing::internal::GetCapturedStderr());
  std::vector<std::string> texts;
  for (std::string line; std::getline(lines, line);) {
    // The first "] " ends the prefix, so a later one inside the text stays. A line without it is
    // kept whole.
    const std::size_t prefixEnd = line.find("] ");
    texts.push_back(prefixEnd == std::string::npos ? line : line.substr(prefixEnd + 2));
  }
  return texts;
}

/// Arrays whose reload records how many offers were held at each call.
struct Fixture {
  // Declared before the arrays, so it exists for as long as the callback that writes to it. The
  // callback holds this fixture's address, so a fixture must not be copied or moved.
  std::vector<std::size_t> countsAtReload;
  OfferArrays arrays{[this] { countsAtReload.push_back(arrays.count()); }};
};

TEST(OfferArraysTest, StartEmpty) {
  // Built without a reload callback, which is optional.
  const OfferArrays arrays;
  EXPECT_EQ(arrays.count(), 0U);
  EXPECT_TRUE(arrays.appOfferIDarray().empty());
  EXPECT_EQ(arrays.describeTblTitleArray(), "[]");
}

TEST(OfferArraysTest, AppendsEachOfferAfterThoseHeldAndReloadsAfterEach) {
  Fixture f;
  // One offer and then three give reload counts of 1, 2, 3, 4: the reload follows each offer, not
  // each reply, and runs when that offer is already counted.
  f.arrays.appendReply(page({offer(1, "One", "http://h/1.png", 10, "0")}));
  f.arrays.appendReply(page({offer(2, "Two", "http://h/2.png", 20, 1),
                             offer("3", "Three", "http://h/3.png", "30", "0"),
                             offer(4, "Four", "http://h/4.png", 40, false)}));

  EXPECT_THAT(f.arrays.appOfferIDarray(), ElementsAre(Value(1), Value(2), Value("3"), Value(4)));
  EXPECT_THAT(f.arrays.tblTitleArray(),
              ElementsAre(Value("One"), Value("Two"), Value("Three"), Value("Four")));
  EXPECT_THAT(f.arrays.tblImageArray(),
              ElementsAre(Value("http://h/1.png"), Value("http://h/2.png"), Value("http://h/3.png"),
                          Value("http://h/4.png")));
  EXPECT_THAT(f.arrays.tblDetailArray(), ElementsAre(Value(10), Value(20), Value("30"), Value(40)));
  // The false sent for offer 4 compares equal to the number 0, while the texts stay texts and the
  // number 1 stays a number.
  EXPECT_THAT(f.arrays.app_download_statusArray(),
              ElementsAre(Value("0"), Value(1), Value("0"), Value(0)));
  EXPECT_THAT(f.countsAtReload, ElementsAre(1U, 2U, 3U, 4U));
}

TEST(OfferArraysTest, MissingKeyOrNullOrNonObjectElementKeepsArraysParallel) {
  Fixture f;
  // The image key is left out altogether, whereas the next offer has its name key present but
  // null. Both end as null in the array.
  Value withoutImage = Object{
      {"app_id", 7}, {"app_name", "Seven"}, {"app_credit_info", 70}, {"app_download_status", "0"}};
  f.arrays.appendReply(page({withoutImage, offer(8, Value(Null{}), "http://h/8.png", 80, "0"),
                             Value(5), offer(9, "Nine", "http://h/9.png", 90, "1")}));

  // The bare number 5 gives null in all five arrays at index 2. If it were skipped instead, "Nine"
  // would move to index 2, and if just one array skipped it, the rows would no longer match.
  const Value null{Null{}};
  EXPECT_THAT(f.arrays.appOfferIDarray(), ElementsAre(Value(7), Value(8), null, Value(9)));
  EXPECT_THAT(f.arrays.tblTitleArray(), ElementsAre(Value("Seven"), null, null, Value("Nine")));
  EXPECT_THAT(f.arrays.tblImageArray(),
              ElementsAre(null, Value("http://h/8.png"), null, Value("http://h/9.png")));
  EXPECT_THAT(f.arrays.tblDetailArray(), ElementsAre(Value(70), Value(80), null, Value(90)));
  EXPECT_THAT(f.arrays.app_download_statusArray(),
              ElementsAre(Value("0"), Value("0"), null, Value("1")));
  EXPECT_THAT(f.countsAtReload, ElementsAre(1U, 2U, 3U, 4U));
}

TEST(OfferArraysTest, RepliesWithoutOffersChangeNothing) {
  const Value one = offer(1, "One", "http://h/1.png", 10, "0");
  struct Row {
    const char* name;
    std::optional<Value> reply;
  };
  const Row rows[] = {
      {"nothing", std::nullopt},
      {"an array holding a page", Value(Array{page({one})})},
      {"a string", Value("app_details")},
      {"app_details missing", Value(Object{{"status", "Success"}})},
      {"app_details null", Value(Object{{"app_details", Null{}}})},
      {"app_details an object", Value(Object{{"app_details", one}})},
      {"app_details a string", Value(Object{{"app_details", "[]"}})},
      {"app_details empty", page({})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    // One offer is held beforehand, so a reply that emptied the arrays would show as well as one
    // that added to them.
    f.arrays.appendReply(page({one}));
    // Forgets the reload caused by the offer just added.
    f.countsAtReload.clear();

    const std::vector<std::string> logged = loggedTexts([&] { f.arrays.appendReply(row.reply); });

    // Not even the line with the number of offers is written, also for a list that is present but
    // empty.
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(f.countsAtReload.empty());
    EXPECT_EQ(f.arrays.count(), 1U);
    EXPECT_EQ(f.arrays.tblImageArray().size(), 1U);
  }
}

// Offers are not compared by id: the same reply delivered twice gives two equal rows.
TEST(OfferArraysTest, SameOfferTwiceFillsTwoRows) {
  OfferArrays arrays;
  const Value reply = page({offer(1, "One", "http://h/1.png", 10, "0")});
  arrays.appendReply(reply);
  arrays.appendReply(reply);
  EXPECT_THAT(arrays.appOfferIDarray(), ElementsAre(Value(1), Value(1)));
  EXPECT_THAT(arrays.tblTitleArray(), ElementsAre(Value("One"), Value("One")));
}

TEST(OfferArraysTest, LogsEachOfferThenReloads) {
  // The reload writes to the same log as the arrays do, so a single list of lines shows the order
  // of both.
  OfferArrays arrays{[] { platform::logLine("reload"); }};
  // Added outside the capture: its own lines are not compared, but its values stand first in every
  // array logged below.
  arrays.appendReply(page({offer(1, "One", "http://h/1.png", 10, "0")}));

  const std::vector<std::string> logged = loggedTexts([&] {
    arrays.appendReply(page(
        {offer("a\"2", "Two", Null{}, 2.5, true), offer(3, "Three", "http://h/3.png", 30, "0")}));
  });

  // Each offer gives six lines: the number of offers in the reply, which stays 2, then four arrays
  // and the reload. The titles are not among them. The line at index 7 is thus the second offer's
  // id line, just after the first six. A status of true is logged as 1.
  EXPECT_THAT(
      logged,
      ElementsAre("app_detailsDic -->2",  //
                  R"(self.appOfferIDarray -->[1,"a\"2"])", R"(app_download_statusArray -->["0",1])",
                  R"(self.tblImageArray -->["http://h/1.png",null])",
                  R"(self.tblDetailArray -->[10,2.5])",  //
                  "reload",                              //
                  "app_detailsDic -->2",                 //
                  R"(self.appOfferIDarray -->[1,"a\"2",3])",
                  R"(app_download_statusArray -->["0",1,"0"])",
                  R"(self.tblImageArray -->["http://h/1.png",null,"http://h/3.png"])",
                  R"(self.tblDetailArray -->[10,2.5,30])",  //
                  "reload"));
  // The logged text is the whole array as a log line describes it.
  EXPECT_EQ(logged[7],
            "self.appOfferIDarray -->" + json::describe(Value(Array(arrays.appOfferIDarray()))));
  EXPECT_EQ(arrays.describeTblTitleArray(), json::describe(Value(Array(arrays.tblTitleArray()))));
}

}  // namespace
}  // namespace pellora::offers
