#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "UiTestSupport.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/QtAlertPresenter.h"

namespace pellora::platform {
namespace {

TEST(AlertPresenterTest, AlertsStackWithoutBlockingAndCloseTopFirst) {
  QtAlertPresenter presenter;
  EXPECT_FALSE(presenter.dismissTopAlert());

  // Each show returns at once: a blocking dialog would never let the second one come.
  presenter.show({"Internet Failed", "Please check your internet connectivity", "Ok"});
  presenter.show({"Pellora", "Sorry, Device Already Exists.", "Ok"});

  auto alerts = presenter.visibleAlerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].title, "Internet Failed");
  EXPECT_EQ(alerts[1].message, "Sorry, Device Already Exists.");

  EXPECT_TRUE(presenter.dismissTopAlert());
  alerts = presenter.visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Internet Failed");
  EXPECT_TRUE(presenter.dismissTopAlert());
  EXPECT_TRUE(presenter.visibleAlerts().empty());
  testing::settle();
}

TEST(AlertPresenterTest, TextsArePlainAndTheOneButtonClosesTheAlert) {
  QtAlertPresenter presenter;
  presenter.show({"<b>Pellora</b>", "No custom URL defined for <a href=x>x</a>", "Ok"});
  const auto dialogs = QApplication::topLevelWidgets();
  AlertDialog* dialog = nullptr;
  for (QWidget* widget : dialogs) {
    if (auto* candidate = qobject_cast<AlertDialog*>(widget); candidate && candidate->isVisible()) {
      dialog = candidate;
    }
  }
  ASSERT_NE(dialog, nullptr);
  for (const char* name : {"alertTitle", "alertMessage"}) {
    SCOPED_TRACE(name);
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  const auto buttons = dialog->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.front()->text(), QStringLiteral("Ok"));

  buttons.front()->click();
  EXPECT_TRUE(presenter.visibleAlerts().empty());
  testing::settle();
}

}  // namespace
}  // namespace pellora::platform
