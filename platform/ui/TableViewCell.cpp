#include "TableViewCell.h"

#include <QResizeEvent>

#include "TableView.h"

namespace pellora::platform {

TableViewCell::TableViewCell(QWidget* parent) : View(parent) {}

TableViewCell::~TableViewCell() {
  // The table may still list this cell in its rows or its reuse queue.
  if (table_ != nullptr) table_->forgetCell(*this);
}

void TableViewCell::setBackgroundView(View* view) {
  if (view == backgroundView_.data() || view == this) return;
  delete backgroundView_.data();
  backgroundView_ = view;
  if (view == nullptr) return;
  if (view->parentWidget() != this) view->setParent(this);
  view->setGeometry(rect());
  // Below every other subview, so the content stays in front of it.
  view->lower();
  view->show();
}

View* TableViewCell::backgroundView() const { return backgroundView_.data(); }

void TableViewCell::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  if (backgroundView_ != nullptr) backgroundView_->setGeometry(rect());
}

QString TableViewCell::reuseIdentifierText() const {
  return QString::fromStdString(reuseIdentifier_);
}

void TableViewCell::setReuseIdentifierText(const QString& text) {
  reuseIdentifier_ = text.toStdString();
}

}  // namespace pellora::platform
