/*
 * Checks the life of a controller's view: loading on first use, ownership, presenting and
 * dismissing, and replacement by a second interface file. RecordingController counts the callbacks
 * it gets and keeps what it saw during viewDidLoad, so the tests can check order as well as
 * outcome. Animations run on a ManualScheduler and move only when a test advances it, which makes
 * every midpoint exact. Views are removed or destroyed through the event loop in several cases, so
 * settle() comes before the checks that a view is gone.
 */
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QPointer>

#include "UiTestSupport.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/ManualScheduler.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakView.h"
#include "platform/ui/Window.h"

namespace pellora::platform {
namespace {

using testing::settle;

/// A screen over the screen fixture that records its view loading.
class RecordingController : public ViewController {
 public:
  // The outlet is registered here because the file is loaded later, on the first call to view(),
  // and connects to it by name.
  explicit RecordingController(std::string nibName)
      : ViewController("RecordingController", std::move(nibName)) {
    outlet("caption", caption);
  }
  void viewDidLoad() override {
    ++loads;
    // Copies the outlet as it stands during the callback; looking at caption after loading could
    // not show whether it was connected in time.
    captionAtLoad = caption;
    viewAtLoad = view();  // asking again from inside does not load again
  }
  void viewWillAppear(bool) override { ++appearances; }
  void viewDidAppear(bool) override { ++didAppearances; }
  Label* caption = nullptr;
  Label* captionAtLoad = nullptr;
  View* viewAtLoad = nullptr;
  int loads = 0;
  int appearances = 0;
  int didAppearances = 0;
};

TEST(ViewControllerTest, LoadsItsViewOnceOnFirstUseAndThenCallsViewDidLoadOnce) {
  const auto controller = std::make_shared<RecordingController>("ScreenFixture");
  EXPECT_FALSE(controller->isViewLoaded());
  EXPECT_EQ(controller->loads, 0);

  // This first call is what loads the file. The checks above must come before it, and
  // isViewLoaded() must answer without loading anything itself.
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
  // An empty nib name falls back to the class name, while a given one wins over it, as the second
  // row shows.
  EXPECT_EQ(ViewController("ScreenFixture", "").nibName(), "ScreenFixture");
  EXPECT_EQ(ViewController("Screen", "ScreenFixture").nibName(), "ScreenFixture");
}

TEST(ViewControllerTest, AFileWithoutAViewNamedViewOrNoFileStillGivesAView) {
  struct Row {
    const char* nib;
    bool keepsFileView;
  };
  // The first file exists but has no view named "view"; the second does not exist at all. Only the
  // first can connect the caption, so keepsFileView also tells whether the outlet must be set.
  const Row rows[] = {{"NoViewFixture", true}, {"NoSuchScreenFile", false}};
  for (const auto& [nib, keepsFileView] : rows) {
    SCOPED_TRACE(nib);
    ::testing::internal::CaptureStderr();
    // Loading these files may log, so stderr is captured around it to keep the test output quiet;
    // the text is not checked.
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
  // A QPointer turns null when its object is destroyed, so the test can ask about the view after
  // its controller has gone.
  QPointer<View> view = controller->view();
  window.addSubview(view);

  view->removeFromSuperview();
  // Runs deferred deletions, so a view that removal had queued for destruction would be gone by
  // the next check.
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
  // Deletes the view directly, as a superview does with its children, without the controller
  // taking part.
  delete controller->view();
  EXPECT_FALSE(controller->isViewLoaded());
  controller.reset();  // must not touch the destroyed view
  settle();
}

TEST(ViewControllerTest, PresentsOverThePresentersViewAndDismissesIt) {
  // A plain View, not a Window, stands in as the superview. It has no scheduler to animate on, so
  // presenting and dismissing with animation take effect at once.
  View window;
  window.resize(320, 480);
  const auto presenter = std::make_shared<RecordingController>("ScreenFixture");
  window.addSubview(presenter->view());
  // A frame away from the origin, so that the equality below shows the presented view took the
  // presenter's place and not a default.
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
  // The refusal must leave the first presentation as it is, so the presented controller is
  // compared again afterwards.
  presenter->presentViewController(another, false);  // already presenting: refused
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(presenter->presentedViewController(), presented.get());

  presenter->dismissViewController(true);  // in no Window: at once
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown->superview(), nullptr);
  EXPECT_TRUE(shown->isHidden());

  // Dismissing made the presenter drop its share, so this releases the last one and the view goes
  // with the controller.
  presented.reset();
  settle();
  EXPECT_TRUE(shown.isNull()) << "the last holder of the presented screen let it go";
  presenter->dismissViewController(false);  // nothing presented: nothing happens
}

/// A window on the manual clock showing a root screen, to present over it.
class PresentationTest : public ::testing::Test {
 protected:
  PresentationTest() {
    // The members are initialised before this body runs, so the window can take the root screen
    // right away.
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  ~PresentationTest() override {
    // Destroyed by hand so that the window goes while the scheduler and both screens still exist,
    // and settle() can then run whatever deletions it queued.
    window.reset();
    settle();
  }

  /// Where the presented screen's view stands: the root view's frame once it is all in.
  [[nodiscard]] int shownY() const { return shown->y(); }
  [[nodiscard]] bool onScreen() const { return !shown.isNull() && shown->superview() != nullptr; }

  // The order of these members matters: the window's initialiser uses the scheduler, and shown is
  // taken from presented, so each must follow what it uses.
  ManualScheduler scheduler;
  std::unique_ptr<Window> window = std::make_unique<Window>(
      DeviceProfile{"phone", "phone", UserInterfaceIdiom::Phone, {320, 480}}, scheduler);
  std::shared_ptr<RecordingController> root =
      std::make_shared<RecordingController>("ScreenFixture");
  std::shared_ptr<RecordingController> presented =
      std::make_shared<RecordingController>("ScreenFixture");
  // Calling view() here loads the presented screen before any test starts, so the tests can watch
  // its view from the beginning.
  QPointer<View> shown = presented->view();
};

TEST_F(PresentationTest, AnimatedTheViewSlidesUpAndLaterDownOnTheWindowsClock) {
  root->presentViewController(presented, true);
  EXPECT_EQ(root->presentedViewController(), presented.get());
  EXPECT_EQ(shown->superview(), window.get());
  EXPECT_EQ(shownY(), 480) << "starts below the bottom edge";
  // Only the size is compared, since the view already has its final size while its y still
  // differs.
  EXPECT_EQ(shown->frame().size, root->view()->frame().size);
  EXPECT_EQ(presented->appearances, 1);
  EXPECT_EQ(presented->didAppearances, 0);

  // The slide lasts 0.3 seconds, so this stops halfway: the view has left 480 but not reached its
  // final place. The second half below ends it, and only then does viewDidAppear come.
  scheduler.advance(0.15);
  EXPECT_GT(shownY(), 20);
  EXPECT_LT(shownY(), 480);
  EXPECT_EQ(presented->didAppearances, 0);
  scheduler.advance(0.15);
  EXPECT_EQ(shown->frame(), root->view()->frame());
  EXPECT_EQ(presented->didAppearances, 1);
  // A finished animation must leave no frame callback waiting on the scheduler.
  EXPECT_EQ(scheduler.pendingCount(), 0u);

  // While the view slides down, the presenter still names the screen as presented and the view
  // keeps its superview; both end with the last frame.
  root->dismissViewController(true);
  EXPECT_TRUE(presented->isBeingDismissed());
  EXPECT_EQ(root->presentedViewController(), presented.get()) << "until the dismissal ends";
  scheduler.advance(0.15);
  EXPECT_GT(shownY(), 20);
  EXPECT_LT(shownY(), 480);
  EXPECT_TRUE(presented->isBeingDismissed());
  EXPECT_TRUE(onScreen());
  scheduler.advance(0.15);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_FALSE(presented->isBeingDismissed());
  EXPECT_FALSE(onScreen());
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(PresentationTest, ADismissalWithoutAnimationCutsARunningAnimationShort) {
  struct Row {
    const char* name;
    bool duringDismissal;
  };
  for (const auto& [name, duringDismissal] : {Row{"presenting", false}, Row{"dismissing", true}}) {
    SCOPED_TRACE(name);
    root->presentViewController(presented, true);
    if (duringDismissal) {
      // Lets the presentation finish first, so that the animation to be cut short is the
      // dismissal.
      scheduler.advance(0.3);
      root->dismissViewController(true);
      root->dismissViewController(true);  // already on its way: nothing more
    }
    scheduler.advance(0.1);
    // The same screen serves both rows, so the count is remembered instead of assumed. It is 0 in
    // the first row, where the slide was cut at 0.1, and 2 in the second, after the first row's
    // final presentation and this row's finished slide.
    const int didAppearances = presented->didAppearances;

    root->dismissViewController(false);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(presented->isBeingDismissed());
    EXPECT_FALSE(onScreen());

    // Nothing of the animation comes later, also not over the next presentation.
    root->presentViewController(presented, false);
    // Far longer than the 0.3 second slide, so any frame left from the cut animation would run
    // here and move the view, remove it or add a second viewDidAppear.
    scheduler.advance(1);
    EXPECT_EQ(root->presentedViewController(), presented.get());
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(shown->frame(), root->view()->frame());
    EXPECT_EQ(presented->didAppearances, didAppearances + 1);
    // Leaves the root presenting nothing, so the next row can present again.
    root->dismissViewController(false);
  }
}

TEST_F(PresentationTest, PresentingIsRefusedUntilTheDismissalBeforeHasEnded) {
  const auto another = std::make_shared<RecordingController>("ScreenFixture");
  // A refusal has three signs: the log says so, the root still presents the first screen, and the
  // second screen was never told that it would appear.
  const auto refused = [&] {
    ::testing::internal::CaptureStderr();
    root->presentViewController(another, true);
    const std::string log = ::testing::internal::GetCapturedStderr();
    return log.find("Cannot present") != std::string::npos &&
           root->presentedViewController() == presented.get() && another->appearances == 0;
  };
  root->presentViewController(presented, true);
  EXPECT_TRUE(refused()) << "while the presentation runs";
  scheduler.advance(0.3);
  EXPECT_TRUE(refused()) << "while presenting";
  root->dismissViewController(true);
  scheduler.advance(0.1);
  EXPECT_TRUE(refused()) << "while the dismissal runs";
  // With the 0.1 above this makes 0.4 seconds, past the end of the dismissal, so the next
  // presentation is accepted.
  scheduler.advance(0.3);
  root->presentViewController(another, false);
  EXPECT_EQ(root->presentedViewController(), another.get());
  EXPECT_EQ(another->appearances, 1);
  root->dismissViewController(false);
}

TEST_F(PresentationTest, AScreenOrWindowDestroyedMidAnimationIsNotTouchedAgain) {
  enum class Gone { Presenter, Window };
  for (const Gone gone : {Gone::Presenter, Gone::Window}) {
    for (const bool dismissing : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (gone == Gone::Window ? "window" : "presenter")
                                        << (dismissing ? " dismissing" : " presenting"));
      // Each round builds its own window, since it may destroy it, but on the fixture's scheduler,
      // so frames still queued there can fire after the window is gone.
      auto place = std::make_unique<Window>(
          DeviceProfile{"phone", "phone", UserInterfaceIdiom::Phone, {320, 480}}, scheduler);
      auto presenter = std::make_shared<RecordingController>("ScreenFixture");
      place->setRootViewController(presenter);
      auto screen = std::make_shared<RecordingController>("ScreenFixture");
      presenter->presentViewController(screen, true);
      if (dismissing) {
        scheduler.advance(0.3);
        presenter->dismissViewController(true);
      }
      scheduler.advance(0.1);

      if (gone == Gone::Presenter) {
        // The window holds its root controller too, so it must let go before the reset below can
        // destroy the presenter.
        place->setRootViewController(nullptr);
        presenter.reset();
        EXPECT_FALSE(screen->isBeingDismissed()) << "its presenter took it off on the way out";
        EXPECT_EQ(screen->view()->superview(), nullptr);
      } else {
        place.reset();
      }
      // Advancing after the destruction is the point of the test: the remaining frame callbacks
      // run now, with the presenter or the window already gone.
      scheduler.advance(1);  // the frames left find nothing to move
      // When dismissing, the presentation had its full 0.3 seconds and viewDidAppear came once.
      // Otherwise it stopped after 0.1 and the callback must never come.
      EXPECT_EQ(screen->didAppearances, dismissing ? 1 : 0);
      // Null in the rounds that destroyed the presenter. Losing the window instead ends a running
      // dismissal but leaves a running presentation in force.
      if (presenter) {
        EXPECT_EQ(presenter->presentedViewController(), dismissing ? nullptr : screen.get());
      }
      // Released before the count, so that the screens' own clean-up is included in what must
      // leave nothing pending.
      presenter.reset();
      settle();
      EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
  }
}

/// A screen that loads a second interface file with itself as owner from its viewDidLoad.
class ReloadingController : public RecordingController {
 public:
  ReloadingController() : RecordingController("ScreenFixture") {}
  void viewDidLoad() override {
    // The base version runs first, so viewAtLoad records the first view before the second file
    // replaces it.
    RecordingController::viewDidLoad();
    // The returned views are discarded at once; the new view survives because the file connects it
    // to the controller, which then holds it.
    Bundle::loadNibNamed("ReplacementFixture", this);
  }
};

DeviceProfile tablet() { return {"tablet", "tablet", UserInterfaceIdiom::Pad, {768, 1024}}; }

int countViewsNamedView(const Window& window) {
  int count = 0;
  // Looks at direct subviews only. A replaced view left in the window would raise the count to 2.
  for (const View* view : window.subviews()) count += view->objectName() == u"view" ? 1 : 0;
  return count;
}

TEST(ViewReplacementTest, AFileConnectingViewReplacesAShownViewInItsPlace) {
  ManualScheduler scheduler;
  Window window(tablet(), scheduler);
  const auto root = std::make_shared<RecordingController>("ScreenFixture");
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  // With a sibling above, a replacement that was merely added on top would land at another index
  // than the old view's.
  window.addSubview(new View());  // a sibling above the root view
  QPointer<View> old = root->view();
  const auto subviews = window.subviews();
  // Remembers the index among the subviews, to be compared with the new view's index after the
  // replacement.
  const auto place = std::find(subviews.begin(), subviews.end(), old.data()) - subviews.begin();

  Bundle::loadNibNamed("ReplacementFixture", root.get());

  View* now = root->view();
  ASSERT_NE(now, old.data());
  EXPECT_EQ(now->superview(), &window);
  EXPECT_EQ(now->frame(), window.contentFrame());
  const auto after = window.subviews();
  EXPECT_EQ(std::find(after.begin(), after.end(), now) - after.begin(), place);
  EXPECT_TRUE(now->isVisible());
  ASSERT_NE(root->caption, nullptr) << "the new file connects the outlets again";
  EXPECT_EQ(root->caption->text(), "Replaced");
  // 768 is the tablet's width, so the label was resized along with its new superview.
  EXPECT_EQ(root->caption->frame().size.width, 768) << "the new file's views follow its frame";
  ASSERT_FALSE(old.isNull());
  // The old view leaves the window at once but is destroyed only by the event loop, so code still
  // using it during the replacement keeps a valid pointer.
  EXPECT_EQ(old->superview(), nullptr);

  settle();
  EXPECT_TRUE(old.isNull()) << "the old view is destroyed once nothing holds it";
  EXPECT_EQ(root->view(), now);
  EXPECT_EQ(root->loads, 1);
  EXPECT_EQ(countViewsNamedView(window), 1);
}

TEST(ViewReplacementTest, ARootScreenWhoseViewDidLoadReplacesItsViewShowsTheNewOne) {
  ManualScheduler scheduler;
  Window window(tablet(), scheduler);
  const auto screen = std::make_shared<ReloadingController>();
  window.setRootViewController(screen);
  window.makeKeyAndVisible();
  settle();

  View* shown = screen->view();
  EXPECT_EQ(screen->loads, 1);
  // viewAtLoad may point to a destroyed view by now, so it is only compared, not used.
  EXPECT_NE(shown, screen->viewAtLoad) << "not the view it had when viewDidLoad began";
  EXPECT_EQ(shown->superview(), &window);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->frame(), window.contentFrame()) << "the initial frame, the old one unplaced";
  ASSERT_NE(screen->caption, nullptr);
  EXPECT_EQ(screen->caption->text(), "Replaced");
  EXPECT_EQ(countViewsNamedView(window), 1);
}

TEST(ViewReplacementTest, TopLevelViewsThatNothingAdoptsAreNotKept) {
  /// Holds its outlet weakly, as outlets into a file whose views may go should.
  struct WeakOwner : NibOwner {
    WeakOwner() { outlet("caption", caption); }
    WeakView<Label> caption;
  };
  enum class Fate { Dropped, Adopted, Taken };
  for (const Fate fate : {Fate::Dropped, Fate::Adopted, Fate::Taken}) {
    SCOPED_TRACE(static_cast<int>(fate));
    WeakOwner owner;
    View holder;
    std::unique_ptr<View> taken;
    {
      // The inner scope ends the life of the TopLevelViews, which is when views that nobody
      // adopted or took are given up.
      TopLevelViews views = Bundle::loadNibNamed("NoViewFixture", &owner);
      ASSERT_EQ(views.size(), 1u);
      // views() only looks at the list, so adding the view to a superview is what saves it; take()
      // hands ownership over to the caller.
      if (fate == Fate::Adopted) holder.addSubview(views.views().front());
      if (fate == Fate::Taken) taken.reset(views.take().front());
    }
    ASSERT_FALSE(owner.caption.isNull()) << "kept until the event loop comes round";
    settle();
    // The label lives inside the top-level view, so the weak outlet turning null shows that the
    // whole tree was destroyed.
    EXPECT_EQ(owner.caption.isNull(), fate == Fate::Dropped);
  }
}

}  // namespace
}  // namespace pellora::platform
