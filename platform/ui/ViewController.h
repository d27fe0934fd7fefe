#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "NibOwner.h"

namespace pellora::platform {

class View;

/// UIInterfaceOrientation.
enum class InterfaceOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 4,
  LandscapeRight = 3,
};

/// A screen: it loads its view from the interface file of its nib name (its class name when it
/// is given none) on first use, connects the file's outlet "view" and then calls viewDidLoad.
/// View controllers are held by std::shared_ptr; the controller owns its view.
class ViewController : public NibOwner, public std::enable_shared_from_this<ViewController> {
 public:
  /// nibName empty: the file named like the class, className.
  ViewController(std::string className, std::string nibName);
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  /// The view, loaded on first call.
  [[nodiscard]] View* view();
  [[nodiscard]] bool isViewLoaded() const { return view_ != nullptr; }
  [[nodiscard]] const std::string& nibName() const { return nibName_; }

  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void didReceiveMemoryWarning() {}
  virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
  }

  /// Presents controller modally over this one; dismisses what this one presents.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated);
  void dismissViewController(bool animated);
  [[nodiscard]] ViewController* presentedViewController() const { return presented_.get(); }

 private:
  std::string nibName_;
  View* view_ = nullptr;
  std::shared_ptr<ViewController> presented_;
};

}  // namespace pellora::platform
