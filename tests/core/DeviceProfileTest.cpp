#include "platform/core/DeviceProfile.h"

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

TEST(DeviceProfileTest, NamedProfiles) {
  const struct {
    const char* name;
    const char* model;
    std::optional<UserInterfaceIdiom> idiom;
    Size screen;
    bool pad;
  } rows[] = {
      {"iphone", "iPhone", UserInterfaceIdiom::Phone, {320, 480}, false},
      {"ipad", "iPad", UserInterfaceIdiom::Pad, {768, 1024}, true},
      {"iphone-legacy", "iPhone", std::nullopt, {320, 480}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<DeviceProfile> profile = DeviceProfile::named(row.name);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, row.name);
    EXPECT_EQ(profile->model, row.model);
    EXPECT_EQ(profile->userInterfaceIdiom, row.idiom);
    EXPECT_EQ(profile->screenSize, row.screen);
    EXPECT_EQ(profile->isPadIdiom(), row.pad);
  }
  for (const char* unknown : {"", "iPhone", "ipad ", "android"}) {
    SCOPED_TRACE(unknown);
    EXPECT_FALSE(DeviceProfile::named(unknown));
  }
}

}  // namespace
}  // namespace pellora::platform
