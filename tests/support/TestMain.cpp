// Main of the suites without Qt: GoogleTest in a home of the suite's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IsolatedHome.h"

int main(int argc, char** argv) {
  pellora::testing::isolateHome();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
