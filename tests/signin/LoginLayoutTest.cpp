/*
 * Checks how a model name leads to an interface file and a login view frame, and how the launch
 * counter turns a stored count into the next one.
 */
#include "signin/LoginLayout.h"

#include <gtest/gtest.h>

#include "signin/LaunchCounter.h"

namespace pellora::signin {
namespace {

TEST(LoginLayoutTest, TheModelNamesPrefixAloneChoosesTheIPadLayout) {
  const struct {
    const char* model;
    bool pad;
  } rows[] = {{"iPad", true},  {"iPad mini", true}, {"iPhone", false},  {"xiPad", false},
              {"ipad", false}, {"", false},         {"IPAD Pro", false}};
  // The prefix match is case-sensitive and anchored at the start, so "ipad", "xiPad" and an empty
  // model all get the phone layout.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.model);
    EXPECT_EQ(isPadModel(row.model), row.pad);
    EXPECT_EQ(loginInterfaceFileName(isPadModel(row.model)),
              row.pad ? "LoginViewController_iPad" : "LoginViewController");
    const platform::Rect frame = loginViewFrame(isPadModel(row.model));
    const platform::Rect expected =
        row.pad ? platform::Rect{{286, 420}, {196, 51}} : platform::Rect{{63, 240}, {195, 57}};
    EXPECT_EQ(frame, expected);
  }
}

TEST(LaunchCounterTest, EachLoadStoresOneMoreThanWasStored) {
  LaunchCounter counter;
  EXPECT_EQ(counter.launchCount(), 0);
  EXPECT_EQ(counter.countLoad(0), 1);
  EXPECT_EQ(counter.launchCount(), 1);
  EXPECT_EQ(counter.countLoad(41), 42);
  // A stored count beyond what the process counts in, or below zero, cannot wrap.
  EXPECT_EQ(counter.countLoad(std::int64_t{1} << 40), 2147483647);
  // A negative stored count is treated as zero, which gives 1 here and not -2.
  EXPECT_EQ(counter.countLoad(-3), 1);
}

}  // namespace
}  // namespace pellora::signin
