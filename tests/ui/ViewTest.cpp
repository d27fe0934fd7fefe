/*
 * Checks the basic behaviour of views: finding them by tag, moving them between superviews,
 * geometry, background painting and resizing with the superview. The tests build small trees with
 * child() and compare frames and subview order directly. Painting is checked by rendering into a
 * transparent image and reading its pixels, so an untouched pixel counts as nothing drawn. Removal
 * is deferred, so those checks need settle() before asking whether a view is gone.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QPointer>

#include "UiTestSupport.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace pellora::platform {
namespace {

using testing::render;
using testing::settle;

// The new view belongs to parent once added, so callers keep the returned pointer without deleting
// it, and it is valid only while the parent keeps the view.
View* child(View& parent, int tag, const Rect& frame = {{0, 0}, {10, 10}}) {
  auto* view = new View();
  view->setTag(tag);
  view->setFrame(frame);
  parent.addSubview(view);
  return view;
}

TEST(ViewTest, ViewWithTagSearchesItselfThenDepthFirstInSubviewOrder) {
  View root;
  root.setTag(5);
  View* first = child(root, 1);
  // Tag 3 is used twice on purpose: once deep in the first subtree and once directly under the
  // root, so only a depth-first search finds this one first.
  View* deep = child(*first, 3);
  View* second = child(root, 3);
  auto* label = new Label();
  label->setTag(4);
  second->addSubview(label);

  EXPECT_EQ(root.viewWithTag(5), &root);
  EXPECT_EQ(root.viewWithTag(3), deep) << "the first subtree is searched before its sibling";
  EXPECT_EQ(second->viewWithTag(3), second);
  EXPECT_EQ(root.viewWithTag<Label>(4), label);
  EXPECT_EQ(root.viewWithTag<Label>(1), nullptr) << "a view of another kind";
  EXPECT_EQ(root.viewWithTag(99), nullptr);
}

TEST(ViewTest, AddSubviewPutsTheViewOnTopAndTakesItFromItsFormerSuperview) {
  View a;
  View b;
  View* moving = child(a, 1);
  View* other = child(b, 2);

  b.addSubview(moving);
  EXPECT_EQ(moving->superview(), &b);
  EXPECT_TRUE(a.subviews().empty());
  ASSERT_EQ(b.subviews().size(), 2u);
  EXPECT_EQ(b.subviews().back(), moving);

  // Adding moved it from index 0 to the end, so the order was other, moving and is now moving,
  // other.
  b.addSubview(other);  // already there: moves to the top
  EXPECT_EQ(b.subviews().back(), other);
  EXPECT_FALSE(moving->isHidden());
}

TEST(ViewTest, RemoveFromSuperviewDestroysTheViewOnceTheEventLoopRuns) {
  View root;
  QPointer<View> removed = child(root, 1);
  QPointer<View> readded = child(root, 2);
  View standalone;

  removed->removeFromSuperview();
  EXPECT_EQ(removed->superview(), nullptr);
  EXPECT_FALSE(removed.isNull()) << "still usable by the caller until the loop runs";
  readded->removeFromSuperview();
  // Finding a superview again before the loop runs must cancel the destruction that the removal
  // asked for.
  root.addSubview(readded);
  standalone.removeFromSuperview();  // no superview: nothing happens
  settle();

  EXPECT_TRUE(removed.isNull());
  ASSERT_FALSE(readded.isNull()) << "a view that found a new superview is kept";
  EXPECT_EQ(readded->superview(), &root);
}

TEST(ViewTest, FrameBoundsAndCenterAreInPoints) {
  View root;
  View* view = child(root, 1, {{10, 20}, {30, 40}});
  EXPECT_EQ(view->frame(), (Rect{{10, 20}, {30, 40}}));
  EXPECT_EQ(view->bounds(), (Rect{{0, 0}, {30, 40}}));
  // The centre is the origin plus half the size: 10 + 15 = 25 and 20 + 20 = 40. Setting it to
  // (100, 100) goes the other way, to 85 and 80, and keeps the size.
  EXPECT_EQ(view->center(), (Point{25, 40}));
  view->setCenter({100, 100});
  EXPECT_EQ(view->frame(), (Rect{{85, 80}, {30, 40}}));
}

TEST(ViewTest, PatternBackgroundTilesFromTheViewsOrigin) {
  // Four different colours, so a tile that is shifted or has its axes swapped gives a wrong pixel.
  QImage tile(2, 2, QImage::Format_ARGB32);
  tile.setPixel(0, 0, qRgb(255, 0, 0));
  tile.setPixel(1, 0, qRgb(0, 255, 0));
  tile.setPixel(0, 1, qRgb(0, 0, 255));
  tile.setPixel(1, 1, qRgb(255, 255, 255));
  const Color pattern = Color::colorWithPatternImage(Image(tile));
  EXPECT_EQ(pattern.patternImage(), Image(tile));

  // At an odd offset inside its superview, so tiling from the superview's origin would show.
  View root;
  // The view's first pixel lies at (3, 1) in the root and must show tile pixel (0, 0). Tiling from
  // the root's origin would put tile pixel (1, 1) there.
  root.resize(10, 8);
  View* view = child(root, 1, {{3, 1}, {7, 5}});
  view->setBackgroundColor(pattern);
  const QImage shown = render(root);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(shown.pixel(3 + x, 1 + y), tile.pixel(x % 2, y % 2));
    }
  }
}

TEST(ViewTest, ClearBackgroundPaintsNothingAndWhitePaintsWhite) {
  View view;
  view.resize(4, 4);
  EXPECT_TRUE(view.backgroundColor().isClear());
  EXPECT_TRUE(testing::inkBounds(render(view)).isNull());
  view.setBackgroundColor(Color::whiteColor());
  // The pixel in the far corner, so the fill must reach the whole view.
  EXPECT_EQ(render(view).pixel(3, 3), qRgb(255, 255, 255));
  EXPECT_TRUE(Color::colorWithPatternImage(Image()).isClear()) << "no picture, no fill";
}

TEST(ViewTest, SubviewsFollowTheirSuperviewsSizeByAutoresizingMask) {
  struct Row {
    const char* name;
    unsigned mask;
    Rect after;
  };
  // Superview 100x100 -> 200x160; the subview starts at (10, 20) sized 30x40.
  const Row rows[] = {
      {"none", AutoresizingNone, {{10, 20}, {30, 40}}},
      {"flexible width and height",
       AutoresizingFlexibleWidth | AutoresizingFlexibleHeight,
       {{10, 20}, {130, 100}}},
      {"flexible height only", AutoresizingFlexibleHeight, {{10, 20}, {30, 100}}},
      {"flexible left margin", AutoresizingFlexibleLeftMargin, {{110, 20}, {30, 40}}},
      {"flexible top and bottom margins",
       AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin,
       // 60 more points shared by the margins 20 and 40 in proportion.
       {{10, 40}, {30, 40}}},
  };
  for (const auto& [name, mask, after] : rows) {
    SCOPED_TRACE(name);
    // Qt holds back the resize event of a hidden widget until it is shown, so both orders are
    // tried and must give the same frame.
    for (const bool shownFirst : {true, false}) {
      SCOPED_TRACE(shownFirst ? "visible superview" : "resized while hidden");
      View root;
      root.resize(100, 100);
      View* view = child(root, 1, {{10, 20}, {30, 40}});
      view->setAutoresizingMask(mask);
      if (shownFirst) root.show();
      root.resize(200, 160);
      root.show();
      EXPECT_EQ(view->frame(), after);
    }
  }
}

TEST(ViewTest, ActivityIndicatorSizeFollowsItsStyleAndItDrawsOnlyWhileAnimating) {
  const std::pair<ActivityIndicatorViewStyle, int> rows[] = {
      {ActivityIndicatorViewStyle::WhiteLarge, 37},
      {ActivityIndicatorViewStyle::White, 20},
      {ActivityIndicatorViewStyle::Gray, 20},
  };
  for (const auto& [style, side] : rows) {
    SCOPED_TRACE(side);
    ActivityIndicatorView indicator(style);
    EXPECT_EQ(indicator.frame().size, (Size{double(side), double(side)}));
    EXPECT_FALSE(indicator.isAnimating());
    // An indicator at rest leaves the image fully transparent, so empty ink bounds mean that it
    // drew nothing.
    EXPECT_TRUE(testing::inkBounds(render(indicator)).isNull());
    indicator.startAnimating();
    EXPECT_TRUE(indicator.isAnimating());
    EXPECT_FALSE(testing::inkBounds(render(indicator)).isNull());
    indicator.stopAnimating();
    EXPECT_FALSE(indicator.isAnimating());
    EXPECT_TRUE(testing::inkBounds(render(indicator)).isNull());
  }
}

}  // namespace
}  // namespace pellora::platform
