// The scroll indicator: where its bar lies for a view, a content and an offset, and when it hides.
#include "platform/ui/ScrollIndicator.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>

namespace pellora::platform {
namespace {

TEST(ScrollIndicatorTest, TheBarShowsTheViewsShareOfTheContentAndWhereItIs) {
  struct Case {
    const char* name;
    double contentHeight;
    double offset;
    QRect bar;
  };
  // A view of 320 x 200: the bar runs 3 px wide, 2 px in from the right edge.
  const Case cases[] = {
      {"at the top", 800, 0, QRect(315, 0, 3, 50)},
      {"half way", 800, 300, QRect(315, 75, 3, 50)},
      {"at the end", 800, 600, QRect(315, 150, 3, 50)},
      {"a long content keeps it 36 px long", 8000, 7800, QRect(315, 164, 3, 36)},
  };
  QWidget view;
  view.resize(320, 200);
  view.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollIndicator indicator(&view);
    auto* later = new QWidget(&view);  // a sibling added after it, as a cell is
    indicator.track(view.size(), c.contentHeight, c.offset, true);
    EXPECT_TRUE(indicator.isVisible());
    EXPECT_EQ(indicator.geometry(), c.bar);
    EXPECT_EQ(view.children().back(), &indicator) << "above its siblings";
    EXPECT_TRUE(indicator.testAttribute(Qt::WA_TransparentForMouseEvents));
    delete later;
  }
}

TEST(ScrollIndicatorTest, TheBarHidesUnlessShownAndTheContentIsTallerThanTheView) {
  struct Case {
    const char* name;
    QSize view;
    double contentHeight;
    bool shown;
    bool visible;
  };
  const Case cases[] = {
      {"shown", {320, 200}, 201, true, true},
      {"not shown", {320, 200}, 800, false, false},
      {"content that fits", {320, 200}, 200, true, false},
      {"a view of no height", {320, 0}, 800, true, false},
  };
  QWidget view;
  view.resize(320, 200);
  view.show();
  ScrollIndicator indicator(&view);
  EXPECT_FALSE(indicator.isVisible()) << "hidden until shown";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    indicator.track({320, 200}, 800, 0, true);
    indicator.track(c.view, c.contentHeight, 0, c.shown);
    EXPECT_EQ(indicator.isVisible(), c.visible);
  }
}

}  // namespace
}  // namespace pellora::platform
