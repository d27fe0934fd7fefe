#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QPointer>

#include "UiTestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace pellora::platform {
namespace {

using testing::settle;

/// A screen over the screen fixture that records its view loading.
class RecordingController : public ViewController {
 public:
  explicit RecordingController(std::string nibName)
      : ViewController("RecordingController", std::move(nibName)) {
    outlet("caption", caption);
  }
  void viewDidLoad() override {
    ++loads;
    captionAtLoad = caption;
    viewAtLoad = view();  // asking again from inside does not load again
  }
  void viewWillAppear(bool) override { ++appearances; }
  Label* caption = nullptr;
  Label* captionAtLoad = nullptr;
  View* viewAtLoad = nullptr;
  int loads = 0;
  int appearances = 0;
};

TEST(ViewControllerTest, LoadsItsViewOnceOnFirstUseAndThenCallsViewDidLoadOnce) {
  const auto controller = std::make_shared<RecordingController>("ScreenFixture");
  EXPECT_FALSE(controller->isViewLoaded());
  EXPECT_EQ(controller->loads, 0);

  View* view = controller->view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->objectName(), QStringLiteral("view"));
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(controller->loads, 1);
  EXPECT_TRUE(controller->isViewLoaded());
  EXPECT_NE(controller->captionAtLoad, nullptr) << "outlets are connected before viewDidLoad";
  EXPECT_EQ(controller->viewAtLoad, view);
}

TEST(ViewControllerTest, TheNibNameDefaultsToTheClassName) {
  EXPECT_EQ(ViewController("ScreenFixture", "").nibName(), "ScreenFixture");
  EXPECT_EQ(ViewController("Screen", "ScreenFixture").nibName(), "ScreenFixture");
}

TEST(ViewControllerTest, AFileWithoutAViewNamedViewOrNoFileStillGivesAView) {
  struct Row {
    const char* nib;
    bool keepsFileView;
  };
  const Row rows[] = {{"NoViewFixture", true}, {"NoSuchScreenFile", false}};
  for (const auto& [nib, keepsFileView] : rows) {
    SCOPED_TRACE(nib);
    ::testing::internal::CaptureStderr();
    const auto controller = std::make_shared<RecordingController>(nib);
    View* view = controller->view();
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(controller->caption != nullptr, keepsFileView)
        << "outlets into the file's view stay valid";
    EXPECT_EQ(controller->view(), view);
  }
}

TEST(ViewControllerTest, OwnsItsViewWhichOutlivesRemovalButNotTheController) {
  View window;
  auto controller = std::make_shared<RecordingController>("ScreenFixture");
  QPointer<View> view = controller->view();
  window.addSubview(view);

  view->removeFromSuperview();
  settle();
  ASSERT_FALSE(view.isNull()) << "a controller's view is kept when it leaves its superview";
  EXPECT_EQ(controller->view(), view.data());
  EXPECT_EQ(controller->loads, 1);

  controller.reset();
  settle();
  EXPECT_TRUE(view.isNull());
}

TEST(ViewControllerTest, AViewDestroyedByOthersLeavesTheControllerSafe) {
  View window;
  auto controller = std::make_shared<RecordingController>("ScreenFixture");
  window.addSubview(controller->view());
  delete controller->view();
  EXPECT_FALSE(controller->isViewLoaded());
  controller.reset();  // must not touch the destroyed view
  settle();
}

TEST(ViewControllerTest, PresentsOverThePresentersViewAndDismissesIt) {
  View window;
  window.resize(320, 480);
  const auto presenter = std::make_shared<RecordingController>("ScreenFixture");
  window.addSubview(presenter->view());
  presenter->view()->setFrame({{0, 20}, {320, 460}});
  auto presented = std::make_shared<RecordingController>("ScreenFixture");
  QPointer<View> shown = presented->view();

  presenter->presentViewController(presented, true);
  EXPECT_EQ(presenter->presentedViewController(), presented.get());
  EXPECT_EQ(shown->superview(), &window);
  EXPECT_EQ(shown->frame(), presenter->view()->frame());
  EXPECT_EQ(window.subviews().back(), shown.data()) << "above the presenter";
  EXPECT_EQ(presented->appearances, 1);
  EXPECT_FALSE(presented->isBeingDismissed());

  const auto another = std::make_shared<RecordingController>("ScreenFixture");
  ::testing::internal::CaptureStderr();
  presenter->presentViewController(another, false);  // already presenting: refused
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(presenter->presentedViewController(), presented.get());

  presenter->dismissViewController(false);
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown->superview(), nullptr);
  EXPECT_TRUE(shown->isHidden());

  presented.reset();
  settle();
  EXPECT_TRUE(shown.isNull()) << "the last holder of the presented screen let it go";
  presenter->dismissViewController(false);  // nothing presented: nothing happens
}

}  // namespace
}  // namespace pellora::platform
