/*
 * Checks the functions that turn an offer's JSON values into what a cell shows and whether it
 * takes taps, together with the names and sizes chosen by device idiom. Values of any JSON kind
 * may arrive, so the tables cover text, numbers, booleans, null and containers. The functions are
 * called directly, without any widget.
 */
#include "offers/OfferCellContent.h"

#include <string>

#include <gtest/gtest.h>

#include "offers/OfferListLayout.h"

namespace pellora::offers {
namespace {

using json::Array;
using json::Null;
using json::Object;
using json::Value;

TEST(OfferCellContentTest, TapsAreAcceptedOnlyForAStatusReadingZero) {
  struct Row {
    const char* name;
    Value status;
    bool accepts;
  };
  // The text form decides, and it must be exactly "0" with nothing trimmed. The number 0 and false
  // read that way; "00", " 0" and an empty text do not.
  const Row rows[] = {
      {"text 0", Value("0"), true},
      {"number 0", Value(0), true},
      {"false", Value(false), true},
      {"text 00", Value("00"), false},
      {"text with a blank before", Value(" 0"), false},
      {"text with a blank after", Value("0 "), false},
      {"empty text", Value(""), false},
      {"number 1", Value(1), false},
      {"number 10", Value(10), false},
      // A decimal by its shortest text: 0.0 reads "0", -0.0 reads "-0".
      {"decimal 0.0", Value(0.0), true},
      {"decimal -0.0", Value(-0.0), false},
      {"whole number beyond 64 bits", Value(*json::Number::wholeNumber("100000000000000000000")),
       false},
      {"true", Value(true), false},
      {"null", Value(Null{}), false},
      {"array of 0", Value(Array{Value(0)}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(acceptsTaps(row.status), row.accepts);
  }
}

TEST(OfferCellContentTest, CreditsSentenceAndNameTakeTheTextForm) {
  EXPECT_EQ(creditsSentence(Value(25)), "Download and Earn 25 Credits");
  EXPECT_EQ(creditsSentence(Value("25 bonus")), "Download and Earn 25 bonus Credits");
  // A value without a text form leaves out its own blank too, so one space remains between "Earn"
  // and "Credits".
  EXPECT_EQ(creditsSentence(Value(Null{})), "Download and Earn Credits");
  EXPECT_EQ(creditsSentence(Value(Object{})), "Download and Earn Credits");

  // Markup in a name is kept as plain characters.
  EXPECT_EQ(nameText(Value("Puzzle <b>")), "Puzzle <b>");
  EXPECT_EQ(nameText(Value(42)), "42");
  EXPECT_EQ(nameText(Value(Null{})), "");
}

TEST(OfferCellContentTest, CellKeysAndRowBackgrounds) {
  EXPECT_EQ(cellKey(0), "Cell0");
  EXPECT_EQ(cellKey(3), "Cell3");
  EXPECT_EQ(cellKey(12), "Cell12");

  // Even rows take bg2.png and odd rows bg1.png, counting from row 0.
  EXPECT_EQ(rowBackgroundImageName(0), "bg2.png");
  EXPECT_EQ(rowBackgroundImageName(1), "bg1.png");
  EXPECT_EQ(rowBackgroundImageName(2), "bg2.png");
  EXPECT_EQ(rowBackgroundImageName(3), "bg1.png");
}

TEST(OfferListLayoutTest, ChoosesByIdiomWithPhoneForNoIdiom) {
  struct Row {
    const char* name;
    Idiom idiom;
    const char* cellFile;
    const char* background;
    double height;
  };
  // A missing idiom gives the phone's answer in all three functions. The pad's background name has
  // no file extension and is expected exactly so.
  const Row rows[] = {
      {"pad", platform::UserInterfaceIdiom::Pad, "Customcell_iPad", "background_converted", 110.0},
      {"phone", platform::UserInterfaceIdiom::Phone, "Customcell_iPhone", "background.png", 80.0},
      {"no idiom", std::nullopt, "Customcell_iPhone", "background.png", 80.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cellInterfaceFileName(row.idiom), row.cellFile);
    EXPECT_EQ(tableBackgroundImageName(row.idiom), row.background);
    EXPECT_EQ(rowHeight(row.idiom), row.height);
  }
}

}  // namespace
}  // namespace pellora::offers
