/*
 * Checks the label by what it paints: each test renders it to an image and measures the bounds of
 * the drawn pixels. One test shows that markup appears as plain characters, the other that the
 * line limit and the alignment act on the drawing. Measures come from the label's own font, so the
 * limits hold whatever font is installed.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

#include "UiTestSupport.h"
#include "platform/ui/Label.h"

namespace pellora::platform {
namespace {

using testing::inkBounds;
using testing::render;

TEST(LabelTest, MarkupIsShownAsTheCharactersItIsMadeOf) {
  const QString markup = QStringLiteral("<b>x</b>");
  ASSERT_TRUE(Qt::mightBeRichText(markup)) << "a text that a guessing label would take for markup";
  Label label;
  label.resize(200, 30);
  label.setText("<b>x</b>");

  EXPECT_EQ(label.text(), "<b>x</b>");
  EXPECT_EQ(label.property("text").toString(), markup);
  const QRect ink = inkBounds(render(label));
  const QFontMetrics metrics(label.font());
  // Interpreted, only a bold "x" would be drawn; shown literally, all eight characters are.
  EXPECT_GT(ink.width(), metrics.horizontalAdvance(markup) * 3 / 4);
  EXPECT_GT(ink.width(), 3 * metrics.horizontalAdvance(QStringLiteral("x")));
  // Either kind of child could interpret markup on the label's behalf, so neither may exist.
  EXPECT_TRUE(label.findChildren<QLabel*>().isEmpty());
  EXPECT_TRUE(label.findChildren<QTextDocument*>().isEmpty());
}

TEST(LabelTest, NumberOfLinesLimitsTheLinesAndAlignmentPlacesThem) {
  const std::string text = "Download and Earn 250 Credits for every app you try today";
  struct Row {
    const char* name;
    int lines;
    int fewest;
    int most;
  };
  // About six lines' worth of text for the width.
  const Row rows[] = {{"one line", 1, 1, 1}, {"two lines", 2, 2, 2}, {"as many as fit", 0, 3, 14}};
  for (const auto& [name, lines, fewest, most] : rows) {
    SCOPED_TRACE(name);
    Label label;
    label.resize(90, 200);
    label.setNumberOfLines(lines);
    label.setText(text);
    const QRect ink = inkBounds(render(label));
    const int lineHeight = QFontMetrics(label.font()).height();
    // For two lines the ink must be taller than one line height and at most two; without a limit,
    // taller than two.
    EXPECT_GT(ink.height(), (fewest - 1) * lineHeight);
    EXPECT_LE(ink.height(), most * lineHeight);
    EXPECT_LE(ink.right(), 89) << "nothing is drawn past the label's edge";
  }

  Label left;
  Label right;
  for (Label* label : {&left, &right}) {
    label->resize(200, 30);
    label->setText("abc");
  }
  right.setAlignment(Qt::AlignRight);
  EXPECT_LT(inkBounds(render(left)).left(), 5);
  // The last column is 199, so the text must end within five pixels of it.
  EXPECT_GT(inkBounds(render(right)).right(), 194);
}

}  // namespace
}  // namespace pellora::platform
