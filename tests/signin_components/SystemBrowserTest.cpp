#include "platform/signin/SystemBrowser.h"

#include <string>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "tests/net/NetTestSupport.h"

namespace pellora::platform {
namespace {

// On the offscreen platform the desktop's handler opens nothing, so xdg-open is run: found on
// PATH, given the URL as its one argument, and its exit status tells whether a browser started.
TEST(SystemBrowserTest, FallsBackToXdgOpenAndFailsWhenItIsMissingOrFails) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QByteArray path = qgetenv("PATH");
  const QString argumentsFile = bin.filePath(QStringLiteral("arguments"));
  const auto installXdgOpen = [&](int exitCode) {
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // printf ends each argument with '|', so a URL passed whole reads back as the URL plus one
    // '|', while a split or extra argument adds another.
    script.write("#!/bin/sh\nprintf '%s|' \"$@\" > '" + argumentsFile.toUtf8() + "'\nexit " +
                 QByteArray::number(exitCode) + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  const struct {
    const char* name;
    int exitCode;  // -1: no xdg-open at all
    bool fails;
  } rows[] = {{"xdg-open opens it", 0, false},
              {"xdg-open exits with an error", 4, true},
              {"no xdg-open", -1, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A leftover arguments file would satisfy the wait below at once, and a leftover script would
    // be found by the row that needs none.
    QFile::remove(argumentsFile);
    QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
    if (row.exitCode >= 0) installXdgOpen(row.exitCode);
    qputenv("PATH", bin.path().toUtf8());

    SystemBrowser browser;
    bool failed = false;
    const std::string url = "https://provider.example/auth?state=a%2Bb&x=1";
    browser.open(url, [&failed] { failed = true; });
    EXPECT_FALSE(failed) << "never inside the call";
    const auto written = [&] {
      QFile arguments(argumentsFile);
      return arguments.open(QIODevice::ReadOnly) ? arguments.readAll().toStdString() : "";
    };
    if (row.exitCode >= 0) {
      ASSERT_TRUE(runEventsUntil([&] { return !written().empty(); }));
      EXPECT_EQ(written(), url + "|");
    }
    if (row.fails) {
      EXPECT_TRUE(runEventsUntil([&] { return failed; }));
    }
    qputenv("PATH", path);
  }
}

}  // namespace
}  // namespace pellora::platform
