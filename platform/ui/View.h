#pragma once
// The base of every view the application shows: a widget with a tag, a background colour that
// may be a tiled picture, UIKit-style geometry and an interaction switch.

#include <vector>

#include <QWidget>

#include "Color.h"
#include "platform/core/Geometry.h"

namespace pellora::platform {

/// UIViewAutoresizing flags, as interface files and screens set them.
enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1,
  AutoresizingFlexibleWidth = 2,
  AutoresizingFlexibleRightMargin = 4,
  AutoresizingFlexibleTopMargin = 8,
  AutoresizingFlexibleHeight = 16,
  AutoresizingFlexibleBottomMargin = 32,
};

class View : public QWidget {
  Q_OBJECT
  /// Set from interface files as the dynamic property "tag" or this property.
  Q_PROPERTY(int tag READ tag WRITE setTag)

 public:
  explicit View(QWidget* parent = nullptr);
  ~View() override;

  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  /// This view when its tag is tag, else the first descendant view with that tag (depth first, in
  /// subview order); nullptr when none.
  [[nodiscard]] View* viewWithTag(int tag);
  template <class T>
  [[nodiscard]] T* viewWithTag(int tag) {
    return dynamic_cast<T*>(viewWithTag(tag));
  }

  /// Adds view above the other subviews and shows it; it leaves its former superview.
  void addSubview(View* view);
  /// Takes the view out of its superview. A view removed this way that nothing else holds is
  /// destroyed once control returns to the event loop; it is kept when it has been given a new
  /// superview by then or is a view controller's view. Hold views that may go this way through
  /// a QPointer (WeakView). Without a superview, nothing happens.
  void removeFromSuperview();
  [[nodiscard]] View* superview() const;
  [[nodiscard]] std::vector<View*> subviews() const;

  /// Frame in the superview's coordinates; bounds in the view's own.
  [[nodiscard]] Rect frame() const;
  void setFrame(const Rect& frame);
  [[nodiscard]] Rect bounds() const;
  /// Centre of the frame, in the superview's coordinates.
  [[nodiscard]] Point center() const;
  void setCenter(const Point& center);

  void setBackgroundColor(const Color& color);
  [[nodiscard]] const Color& backgroundColor() const { return backgroundColor_; }

  /// A view without user interaction ignores touches and clicks, as do its subviews.
  void setUserInteractionEnabled(bool enabled);
  [[nodiscard]] bool isUserInteractionEnabled() const { return userInteractionEnabled_; }

  /// How the view follows its superview's size changes.
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  [[nodiscard]] unsigned autoresizingMask() const { return autoresizingMask_; }

 protected:
  /// Called at the end of addSubview, once subview is shown above the others.
  virtual void didAddSubview(View* subview) { (void)subview; }

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TopLevelViews;
  friend class ViewController;

  /// Destroys this view once control returns to the event loop, unless by then it has a
  /// superview or is a view controller's view.
  void destroyLaterUnlessHeld();

  // False when this view or one above it in its window has user interaction off.
  [[nodiscard]] bool receivesPointerInput() const;
  /// Moves and sizes the subviews by their autoresizing masks for the change from the size last
  /// laid out to the current one.
  void autoresizeSubviews();

  int tag_ = 0;
  Color backgroundColor_;
  bool userInteractionEnabled_ = true;
  unsigned autoresizingMask_ = AutoresizingNone;
  // The size the subviews' frames were last laid out for (autoresizing starts from it).
  QSize layoutSize_;
  // Set while a view controller owns this view: removeFromSuperview then keeps it alive.
  bool heldByOwner_ = false;
};

}  // namespace pellora::platform
