/*
 * A wrapped QLineEdit does the editing and holds the text, so the field keeps no copy and text
 * reads and writes go straight to the line. Return comes back from the line as a signal and is
 * passed to whatever delegate() yields at that moment. The line is a child widget without a
 * layout, so its geometry is set by hand at construction and on resize.
 */
#include "TextField.h"

#include <utility>

#include <QLineEdit>
#include <QResizeEvent>

namespace pellora::platform {

TextField::TextField(QWidget* parent) : View(parent), edit_(new QLineEdit(this)) {
  edit_->setObjectName(QStringLiteral("textFieldEdit"));
  // The field itself takes the focus it is given and passes it on to the line.
  setFocusProxy(edit_);
  edit_->setGeometry(rect());
  connect(edit_, &QLineEdit::returnPressed, this, &TextField::returnPressed);
}

TextField::~TextField() = default;

std::string TextField::text() const { return edit_->text().toStdString(); }

void TextField::setText(std::string_view text) {
  setQtText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString TextField::qtText() const { return edit_->text(); }

void TextField::setQtText(const QString& text) { edit_->setText(text); }

void TextField::setDelegate(TextFieldDelegate* delegate) {
  delegate_ = delegate;
  delegateLifetime_.reset();
  // Left set, the flag would make delegate() take the emptied lifetime for an expired one and hide
  // the new delegate.
  delegateHasLifetime_ = false;
}

void TextField::setDelegate(TextFieldDelegate* delegate, std::weak_ptr<const void> lifetime) {
  delegate_ = delegate;
  delegateLifetime_ = std::move(lifetime);
  delegateHasLifetime_ = true;
}

TextFieldDelegate* TextField::delegate() const {
  // An empty weak_ptr also counts as expired, so only the flag tells a delegate set without a
  // lifetime from one that has gone.
  if (delegateHasLifetime_ && delegateLifetime_.expired()) return nullptr;
  return delegate_;
}

bool TextField::resignFirstResponder() {
  edit_->clearFocus();
  return true;
}

bool TextField::isFirstResponder() const { return edit_->hasFocus(); }

void TextField::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  edit_->setGeometry(rect());
}

void TextField::returnPressed() {
  if (TextFieldDelegate* answering = delegate()) (void)answering->textFieldShouldReturn(*this);
}

}  // namespace pellora::platform
