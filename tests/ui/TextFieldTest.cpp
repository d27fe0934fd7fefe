/*
 * Checks how text fields loaded from an interface file get their delegate and what Return does
 * with and without one. An owner registers its outlets, showFixture loads the file with that owner
 * and shows the view as an active window, and typeInto then sends clicks and keys through that
 * window. The answering owner records the fields that ask it, so a test can tell who was asked and
 * whether the field still holds the keyboard.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>

#include "UiTestSupport.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/NibOwner.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

namespace pellora::platform {
namespace {

/// The owner of the text field fixture.
class FieldOwner : public NibOwner {
 public:
  // The names are registered before loading, which fills the pointers; null afterwards means the
  // outlet was not connected.
  FieldOwner() {
    outlet("emailField", email);
    outlet("plainField", plain);
  }
  TextField* email = nullptr;
  TextField* plain = nullptr;
};

/// An owner that answers the fields: it closes the keyboard on Return, as the sign-in screen
/// does.
class AnsweringOwner : public FieldOwner, public TextFieldDelegate {
 public:
  bool textFieldShouldReturn(TextField& field) override {
    asked.push_back(&field);
    field.resignFirstResponder();
    return true;
  }
  std::vector<TextField*> asked;
};

/// The fixture loaded with owner and shown as a window of its own.
std::unique_ptr<View> showFixture(NibOwner& owner, std::string* log = nullptr) {
  ::testing::internal::CaptureStderr();
  // take() hands the views over to the caller, and only the front one gets an owner in root, hence
  // the check for exactly one view.
  std::vector<View*> views = Bundle::loadNibNamed("TextFieldFixture", &owner).take();
  const std::string captured = ::testing::internal::GetCapturedStderr();
  if (log != nullptr) *log = captured;
  EXPECT_EQ(views.size(), 1u);
  std::unique_ptr<View> root(views.empty() ? nullptr : views.front());
  if (root) {
    root->show();
    // Keyboard focus needs an active window, so typing must not start before this wait ends.
    EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
  }
  return root;
}

/// Clicks into the field and types text and then Return, as the keyboard does.
void typeInto(TextField& field, const char* text) {
  // The window handle exists only once the window has been shown.
  QWindow* window = field.window()->windowHandle();
  // The event goes to the window, so the point is mapped from the field's coordinates; the click
  // moves the focus and the keys follow it.
  QTest::mouseClick(window, Qt::LeftButton, {}, field.mapTo(field.window(), QPoint(5, 5)));
  for (; *text != '\0'; ++text) QTest::keyClick(window, *text);
  QTest::keyClick(window, Qt::Key_Return);
}

TEST(TextFieldTest, ReturnAsksTheOwnerThatTheFileMadeItsDelegate) {
  AnsweringOwner owner;
  std::string log;
  const std::unique_ptr<View> root = showFixture(owner, &log);
  ASSERT_TRUE(root && owner.email && owner.plain);
  EXPECT_EQ(owner.email->text(), "<b>me</b>") << "plain text, as the file gives it";
  EXPECT_EQ(owner.email->delegate(), &owner);
  EXPECT_EQ(owner.plain->delegate(), nullptr);
  EXPECT_NE(log.find("Somebody Else"), std::string::npos) << "a delegate it cannot be: " << log;

  // Emptied first so that the text afterwards is exactly what was typed.
  owner.email->setText("");
  typeInto(*owner.email, "a@b.c");
  EXPECT_EQ(owner.email->text(), "a@b.c");
  ASSERT_EQ(owner.asked.size(), 1u);
  EXPECT_EQ(owner.asked.front(), owner.email);
  EXPECT_FALSE(owner.email->isFirstResponder()) << "the delegate closed the keyboard";

  typeInto(*owner.plain, "x");
  EXPECT_EQ(owner.asked.size(), 1u) << "a field without a delegate asks nobody";
  EXPECT_TRUE(owner.plain->isFirstResponder());
  EXPECT_TRUE(owner.plain->resignFirstResponder());
  EXPECT_FALSE(owner.plain->isFirstResponder());
  testing::settle();
}

TEST(TextFieldTest, AnOwnerThatIsNoDelegateOrIsGoneIsNotAsked) {
  {
    FieldOwner owner;  // answers no text field
    std::string log;
    const std::unique_ptr<View> root = showFixture(owner, &log);
    ASSERT_TRUE(root && owner.email);
    EXPECT_EQ(owner.email->delegate(), nullptr);
    EXPECT_NE(log.find("emailField"), std::string::npos) << log;
    typeInto(*owner.email, "x");
    EXPECT_TRUE(owner.email->isFirstResponder());
  }
  auto owner = std::make_unique<AnsweringOwner>();
  const std::unique_ptr<View> root = showFixture(*owner);
  ASSERT_TRUE(root && owner->email);
  // Copied out because the outlet is a member of the owner about to be destroyed, while root keeps
  // the field itself alive.
  TextField* email = owner->email;
  owner.reset();
  EXPECT_EQ(email->delegate(), nullptr);
  typeInto(*email, "x");  // reaches no destroyed delegate
  testing::settle();
}

}  // namespace
}  // namespace pellora::platform
