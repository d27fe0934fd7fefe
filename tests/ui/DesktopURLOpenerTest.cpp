/*
 * Checks which URLs the opener accepts and what happens to one it opens. The first test asks only
 * canOpenURL, with a table of URLs and the answer expected for each. The second calls openURL with
 * a recorder registered as Qt's handler for two schemes, so an accepted URL lands in the
 * recorder's list instead of starting a program.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "platform/ui/DesktopURLOpener.h"

namespace pellora::platform {
namespace {

/// Stands in for the desktop's handler of a scheme: records the URLs it is handed.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<std::string> urls;

 public Q_SLOTS:
  void handle(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

TEST(DesktopURLOpenerTest, OpensOnlyWellFormedURLsOfTheDesktopsSchemes) {
  const std::pair<const char*, bool> rows[] = {
      {"http://127.0.0.1:8080/site/OfferDetailView/17/abc", true},
      {"https://127.0.0.1/site/termsandcondition", true},
      {"mailto:support@example.invalid", true},
      {"file:///tmp/page.html", true},
      {"ftp://127.0.0.1/file", false},
      {"javascript:alert(1)", false},
      {"fb123://authorize", false},
      {"http://", false},
      {"http://127.0.0.1/offer id", false},
      {"http://127.0.0.1/%zz", false},
      {"site/termsandcondition", false},
      {"", false},
  };
  DesktopURLOpener opener;
  for (const auto& [url, openable] : rows) {
    SCOPED_TRACE(url);
    EXPECT_EQ(opener.canOpenURL(url), openable);
  }
}

TEST(DesktopURLOpenerTest, HandsTheURLToTheDesktopsHandlerAndSaysSo) {
  UrlRecorder recorder;
  // Qt looks the slot up by this name at run time, so renaming the slot still compiles but breaks
  // the delivery.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "handle");
  // With ftp registered too, an ftp URL let through would be recorded, and the size below would be
  // 2 instead of 1.
  QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &recorder, "handle");
  DesktopURLOpener opener;

  EXPECT_TRUE(opener.openURL("http://127.0.0.1:8080/site/OfferDetailView/17/abc"));
  EXPECT_FALSE(opener.openURL("ftp://127.0.0.1/file")) << "refused before reaching any handler";
  EXPECT_FALSE(opener.openURL("http://127.0.0.1/offer id"));

  // Handlers are registered for the whole process; they go before the ASSERT below, which can
  // leave the test early.
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("ftp"));
  ASSERT_EQ(recorder.urls.size(), 1u);
  EXPECT_EQ(recorder.urls.front(), "http://127.0.0.1:8080/site/OfferDetailView/17/abc");
}

}  // namespace
}  // namespace pellora::platform

#include "DesktopURLOpenerTest.moc"
