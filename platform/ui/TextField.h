#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QString>

#include "TextFieldDelegate.h"
#include "View.h"

class QLineEdit;

namespace pellora::platform {

/// An editable single line of plain text. The Return key asks the delegate's
/// textFieldShouldReturn. Interface files make it as "TextField", with its "text" and a string
/// property "delegate", whose value "File's Owner" makes the file's owner the field's delegate
/// when the owner is a TextFieldDelegate.
class TextField : public View {
  Q_OBJECT
  /// Set from interface files.
  Q_PROPERTY(QString text READ qtText WRITE setQtText)

 public:
  explicit TextField(QWidget* parent = nullptr);
  ~TextField() override;

  [[nodiscard]] std::string text() const;
  void setText(std::string_view text);

  /// The delegate is not owned and must outlive the field, or be set with its lifetime.
  void setDelegate(TextFieldDelegate* delegate);
  /// For a delegate that may go before the field: the field stops asking it once lifetime has
  /// expired.
  void setDelegate(TextFieldDelegate* delegate, std::weak_ptr<const void> lifetime);
  /// Null when there is none or its lifetime has expired.
  [[nodiscard]] TextFieldDelegate* delegate() const;

  /// Takes the keyboard focus from the field: its keyboard closes. Always true.
  bool resignFirstResponder();
  /// True while the field has the keyboard focus.
  [[nodiscard]] bool isFirstResponder() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] QString qtText() const;
  void setQtText(const QString& text);
  void returnPressed();

  QLineEdit* edit_ = nullptr;
  TextFieldDelegate* delegate_ = nullptr;
  std::weak_ptr<const void> delegateLifetime_;
  bool delegateHasLifetime_ = false;
};

}  // namespace pellora::platform
