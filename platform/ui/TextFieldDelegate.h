#pragma once

namespace pellora::platform {

class TextField;

/// What a text field asks of the object that answers for it.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  /// The Return key was pressed in field. The field does nothing more whatever the answer;
  /// closing the keyboard is the delegate's to do (field.resignFirstResponder()).
  virtual bool textFieldShouldReturn(TextField& field) = 0;
};

}  // namespace pellora::platform
