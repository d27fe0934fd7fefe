/*
 * Checks the two decisions around an icon download with tables of cases. The first is whether an
 * offer's image entry is a URL that may be fetched; the second is what to do with the result when
 * the cell may have moved to another row meanwhile. Each case is traced by name, so a failure
 * tells which one broke.
 */
#include "offers/IconFetch.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pellora::offers {
namespace {

using json::Null;
using json::Value;

TEST(IconFetchTest, FetchesOnlyTextThatIsAnHttpURL) {
  struct Row {
    const char* name;
    Value entry;
    bool fetched;
  };
  const Row rows[] = {
      {"http", Value("http://127.0.0.1:8080/icons/1.png"), true},
      {"https", Value("https://127.0.0.1/icons/1.png"), true},
      {"other scheme", Value("file:///etc/passwd"), false},
      {"relative", Value("icons/1.png"), false},
      {"no host", Value("http://"), false},
      {"blank inside", Value("http://127.0.0.1/my icon.png"), false},
      {"empty text", Value(""), false},
      {"number", Value(17), false},
      {"null", Value(Null{}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string> url = iconURLForFetch(row.entry);
    ASSERT_EQ(url.has_value(), row.fetched);
    if (url) {
      // An accepted entry comes back unchanged, character for character.
      EXPECT_EQ(*url, *row.entry.asString());
    }
  }
}

TEST(IconFetchTest, HandBackStoresOnlyAnIconForTheRowStillShown) {
  struct Row {
    const char* name;
    std::optional<int> shownRow;
    bool iconArrived;
    HandBackAction action;
  };
  // The download was started for row 3. Unless the cell still shows row 3 the result is dropped,
  // with or without an icon; whether one arrived matters only for the same row.
  const Row rows[] = {
      {"shown nowhere, icon", std::nullopt, true, HandBackAction::Drop},
      {"shown nowhere, no icon", std::nullopt, false, HandBackAction::Drop},
      {"another row, icon", 4, true, HandBackAction::Drop},
      {"another row, no icon", 4, false, HandBackAction::Drop},
      {"same row, no icon", 3, false, HandBackAction::NoIcon},
      {"same row, icon", 3, true, HandBackAction::Store},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(handBackAction(row.shownRow, 3, row.iconArrived), row.action);
  }
}

}  // namespace
}  // namespace pellora::offers
