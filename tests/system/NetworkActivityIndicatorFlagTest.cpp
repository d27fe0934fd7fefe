/*
 * Checks that the flag's change callback fires on real changes of visibility alone, and that
 * enabling the manager is tracked apart from showing the indicator.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/NetworkActivityIndicatorFlag.h"

namespace pellora::platform {
namespace {

TEST(NetworkActivityIndicatorFlagTest, WindowHearsOfEachChangeOfVisibilityOnly) {
  NetworkActivityIndicatorFlag indicator;
  std::vector<bool> shown;
  indicator.setChangeCallback([&](bool visible) { shown.push_back(visible); });

  indicator.setManagerEnabled(true);  // arms the manager, shows nothing
  // The indicator starts hidden, so this repeats the current state and adds nothing to shown, as
  // does the second true below.
  indicator.setNetworkActivityIndicatorVisible(false);
  indicator.setNetworkActivityIndicatorVisible(true);
  indicator.setNetworkActivityIndicatorVisible(true);
  indicator.setNetworkActivityIndicatorVisible(false);

  EXPECT_TRUE(indicator.isManagerEnabled());
  EXPECT_FALSE(indicator.isNetworkActivityIndicatorVisible());
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace pellora::platform
