// The table cell: its background view and its reuse identifier from interface files.
#include "platform/ui/TableViewCell.h"

#include <vector>

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>

namespace pellora::platform {
namespace {

// The guarded pointer turns null when its view is deleted, which is how the test sees that
// replacing a background destroys the old one.
TEST(TableViewCellTest, BackgroundViewFillsTheCellBehindItsContentAndReplacesTheOldOne) {
  TableViewCell cell;
  cell.resize(320, 80);
  cell.show();
  auto* content = new View;
  cell.addSubview(content);
  QPointer<View> first = new View;
  cell.setBackgroundView(first);
  EXPECT_EQ(cell.backgroundView(), first.data());
  EXPECT_EQ(first->parentWidget(), &cell);
  EXPECT_EQ(first->geometry(), cell.rect());
  // The background was added after the content, yet it comes first in the subviews, where the
  // bottom of the stack is.
  EXPECT_EQ(cell.subviews().front(), first.data()) << "behind the content";

  auto* second = new View;
  cell.setBackgroundView(second);
  EXPECT_TRUE(first.isNull()) << "the one before is deleted";
  cell.resize(300, 110);
  // The background has to follow a later resize, not just take the size at assignment.
  EXPECT_EQ(second->geometry(), cell.rect());

  cell.setBackgroundView(nullptr);
  EXPECT_EQ(cell.backgroundView(), nullptr);
  // Clearing the background must leave the content view in place.
  EXPECT_EQ(cell.subviews(), std::vector<View*>{content});
}

TEST(TableViewCellTest, ReuseIdentifierIsAPropertyForInterfaceFiles) {
  TableViewCell cell;
  EXPECT_TRUE(cell.setProperty("reuseIdentifier", QStringLiteral("cell")));
  EXPECT_EQ(cell.reuseIdentifier(), "cell");
}

}  // namespace
}  // namespace pellora::platform
