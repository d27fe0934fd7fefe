// Main of the suites that need Qt: one QApplication on the offscreen platform for the whole run,
// in a home of the suite's own.
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "IsolatedHome.h"

int main(int argc, char** argv) {
  pellora::testing::isolateHome();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication application(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
