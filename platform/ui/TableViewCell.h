#pragma once
// A table cell: a view with a reuse identifier and an optional background view behind its content.

#include <string>
#include <utility>

#include <QPointer>
#include <QString>

#include "View.h"

namespace pellora::platform {

class TableView;
class TableViewPrivate;

class TableViewCell : public View {
  Q_OBJECT
  /// Set from interface files.
  Q_PROPERTY(QString reuseIdentifier READ reuseIdentifierText WRITE setReuseIdentifierText)

 public:
  explicit TableViewCell(QWidget* parent = nullptr);
  ~TableViewCell() override;

  [[nodiscard]] const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

  /// Drawn behind the cell's content and filling the cell, in place of the one before, which is
  /// deleted; the cell owns it. nullptr removes it.
  void setBackgroundView(View* view);
  [[nodiscard]] View* backgroundView() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TableView;
  friend class TableViewPrivate;

  QString reuseIdentifierText() const;
  void setReuseIdentifierText(const QString& text);

  std::string reuseIdentifier_;
  QPointer<View> backgroundView_;
  // The table that took the cell, which it tells when it goes; kept by that table.
  TableView* table_ = nullptr;
};

}  // namespace pellora::platform
