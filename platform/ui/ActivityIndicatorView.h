#pragma once

#include <QPixmap>
#include <QSize>
#include <QTimer>

#include "View.h"

namespace pellora::platform {

/// UIActivityIndicatorViewStyle.
enum class ActivityIndicatorViewStyle {
  WhiteLarge = 0,  ///< 37 x 37 points, white
  White = 1,       ///< 20 x 20 points, white
  Gray = 2,        ///< 20 x 20 points, gray
};

/// A spinner: a ring of spokes turning while it animates. It is drawn only while animating
/// (a stopped indicator hides itself), and turns on a Qt timer of its own.
class ActivityIndicatorView : public View {
  Q_OBJECT
  /// Set from interface files (the style's number).
  Q_PROPERTY(int activityIndicatorViewStyle READ styleNumber WRITE setStyleNumber)

 public:
  /// A white 20-point indicator, as interface files make one.
  explicit ActivityIndicatorView(QWidget* parent = nullptr);
  /// An indicator of the style, sized by it.
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style, QWidget* parent = nullptr);
  ~ActivityIndicatorView() override;

  [[nodiscard]] ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  /// Changes the look and the size (keeping the centre).
  void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);

  void startAnimating();
  void stopAnimating();
  [[nodiscard]] bool isAnimating() const { return timer_.isActive(); }

  /// The length of each side for the style, in points.
  [[nodiscard]] static int sideForStyle(ActivityIndicatorViewStyle style);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// One frame of the spinner, on a transparent background.
  [[nodiscard]] static QPixmap drawFrame(ActivityIndicatorViewStyle style, int step, QSize size);
  [[nodiscard]] int styleNumber() const { return static_cast<int>(style_); }
  void setStyleNumber(int style);
  void advance();

  ActivityIndicatorViewStyle style_ = ActivityIndicatorViewStyle::White;
  QTimer timer_;
  int step_ = 0;
};

}  // namespace pellora::platform
