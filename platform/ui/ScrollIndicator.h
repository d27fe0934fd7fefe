#pragma once
// The thin bar at the right edge of a scrolling view that shows where the view is in its content.

#include <QSize>
#include <QWidget>

namespace pellora::platform {

/// A rounded translucent bar, 3 px wide and 2 px in from the right edge of its parent, that
/// takes no input. Its length is the view's share of the content, at least 36 px and at most
/// the view; it lies as far down the view as the content is scrolled through its range.
class ScrollIndicator final : public QWidget {
  Q_OBJECT

 public:
  explicit ScrollIndicator(QWidget* parent);

  /// Places the bar for a view of size view that shows the content of that height from
  /// offset, above its siblings. Hidden unless shown, and whenever the content fits the view.
  void track(QSize view, double contentHeight, double offset, bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellora::platform
