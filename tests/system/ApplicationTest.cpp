/*
 * Runs the real Application with a delegate that writes each callback into a shared trace, then
 * compares the whole trace, so both missing calls and wrong order show up. The factory passed to
 * run registers hooks and builds the delegate; the delegate's onLaunch, onBecomeActive and
 * onEnterBackground members let a test act from inside a callback, for example to end the event
 * loop. Teardown is traced too: the termination callback comes first, then the shutdown hooks,
 * then the delegate's destructor. The exit code of run tells which way the loop ended.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "platform/system/Application.h"

namespace pellora::platform {
namespace {

using Trace = std::vector<std::string>;

/// Records every call; what it does besides is given by the test.
class RecordingDelegate : public ApplicationDelegate {
 public:
  // The trace is held by reference and written to even by the destructor, so it must outlive the
  // delegate.
  explicit RecordingDelegate(Trace& trace) : trace_(trace) {}
  ~RecordingDelegate() override { trace_.push_back("delegate destroyed"); }

  // These may stay empty; the callbacks test them first, because calling an empty std::function
  // throws.
  std::function<void()> onLaunch;
  std::function<void()> onBecomeActive;
  std::function<void()> onEnterBackground;
  bool takesURLs = true;

  bool applicationDidFinishLaunchingWithOptions() override {
    // loopLevel is 0 until an event loop runs on the thread, so the text ends in 1 only if launch
    // is reported from inside the loop.
    trace_.push_back("didFinishLaunching in event loop " +
                     std::to_string(QThread::currentThread()->loopLevel() > 0));
    if (onLaunch) {
      onLaunch();
    }
    return true;
  }
  bool applicationOpenURLSourceApplicationAnnotation(
      const URL& url, std::string_view sourceApplication,
      const std::optional<json::Value>& annotation) override {
    trace_.push_back("openURL " + url.absoluteString() + " from " + std::string(sourceApplication) +
                     (annotation ? " with annotation" : " without annotation"));
    return takesURLs;
  }
  void applicationDidReceiveMemoryWarning() override { trace_.push_back("memory warning"); }
  void applicationWillResignActive() override { trace_.push_back("willResignActive"); }
  void applicationDidEnterBackground() override {
    trace_.push_back("didEnterBackground");
    if (onEnterBackground) {
      onEnterBackground();
    }
  }
  void applicationWillEnterForeground() override { trace_.push_back("willEnterForeground"); }
  void applicationDidBecomeActive() override {
    trace_.push_back("didBecomeActive");
    if (onBecomeActive) {
      onBecomeActive();
    }
  }
  void applicationWillTerminate() override { trace_.push_back("willTerminate"); }

 private:
  Trace& trace_;
};

// Laid out like the argv of main, with a null pointer after the single argument. The literal
// behind the const_cast must not be written to.
char* arguments[] = {const_cast<char*>("pellora-test"), nullptr};

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    // Lets the tests run without a display; a platform already chosen in the environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
  }
};

TEST_F(ApplicationTest, LaunchesInTheLoopHandsURLsOnAndShutsDownInOrder) {
  Application application;
  Trace trace;
  const URL returned = *URL::withString("http://127.0.0.1:8123/callback");
  EXPECT_FALSE(application.openURL(returned, "browser"));  // no delegate outside run

  const int code = application.run(1, arguments, [&](Application& app) {
    // Two hooks, so that the trace shows they run in the order registered.
    app.onShutdown([&] { trace.push_back("hook 1"); });
    app.onShutdown([&] { trace.push_back("hook 2"); });
    auto delegate = std::make_unique<RecordingDelegate>(trace);
    delegate->onLaunch = [&] {
      // The delegate's takesURLs comes back through openURL as its result: true is written as
      // "answer 1".
      trace.push_back("answer " + std::to_string(app.openURL(returned, "browser")));
      // Leaving the loop works here because launch is reported inside it; Qt ignores exit when no
      // loop is running. The 3 must come back as the result of run.
      QCoreApplication::exit(3);
    };
    return delegate;
  });

  EXPECT_EQ(code, 3);
  EXPECT_EQ(trace, (Trace{"didFinishLaunching in event loop 1",
                          "openURL http://127.0.0.1:8123/callback from browser without annotation",
                          "answer 1", "willTerminate", "hook 1", "hook 2", "delegate destroyed"}));
  // The Qt application object is gone once run returns, which lets a later test create its own, as
  // Qt allows one at a time.
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// The steps drive each other: showing the window activates the application, the first activation
// hides it, entering the background shows it again, and the second activation quits.
TEST_F(ApplicationTest, WindowLeavingAndReturningDrivesTheLifecycle) {
  Application application;
  Trace trace;
  std::unique_ptr<QWidget> window;
  int activations = 0;

  const int code = application.run(1, arguments, [&](Application&) {
    auto delegate = std::make_unique<RecordingDelegate>(trace);
    delegate->onLaunch = [&] {
      window = std::make_unique<QWidget>();
      window->show();
      // Guards against a platform that never reports the changes: fails rather than hangs.
      QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });
    };
    delegate->onBecomeActive = [&] {
      if (++activations == 1) {
        // A zero timer puts the hide off until control is back in the event loop, so the window
        // doesn't change while the callback is still running.
        QTimer::singleShot(0, [&] { window->hide(); });
      } else {
        QCoreApplication::quit();
      }
    };
    delegate->onEnterBackground = [&] {
      QTimer::singleShot(0, [&] {
        window->show();
        window->activateWindow();
      });
    };
    return delegate;
  });
  window.reset();

  // A normal quit gives 0; the 30-second guard would give 99.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace, (Trace{"didFinishLaunching in event loop 1", "didBecomeActive",
                          "willResignActive", "didEnterBackground", "willEnterForeground",
                          "didBecomeActive", "willTerminate", "delegate destroyed"}));
}

TEST_F(ApplicationTest, ATerminationSignalReachesABlockedMainThreadAndEndsTheLoopInOrder) {
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    Application application;
    Trace trace;
    // A promise can be set only once, so each signal gets its own.
    std::promise<void> unblock;
    std::thread::id hookThread;

    // The hook must run on another thread: the main thread sits in onLaunch and can't process
    // events until the hook sets the promise. Setting it after the trace entry also orders the two
    // threads' writes to trace and hookThread, so they need no lock.
    const int code = application.run(1, arguments, [&](Application& app) {
      app.onTerminationSignal([&] {
        hookThread = std::this_thread::get_id();
        trace.push_back("signal hook");
        unblock.set_value();
      });
      app.onShutdown([&] { trace.push_back("shutdown hook"); });
      auto delegate = std::make_unique<RecordingDelegate>(trace);
      // Launch blocks the main thread, as the device check does, until the hook ends the wait.
      delegate->onLaunch = [&, number] {
        ::kill(::getpid(), number);
        // Would wait forever if the signal were handled only through the event loop, which can't
        // go on until this callback returns.
        unblock.get_future().wait();
        trace.push_back("launch unblocked");
      };
      return delegate;
    });

    // The shell's convention for death by signal: 143 for SIGTERM (15) and 130 for SIGINT (2).
    EXPECT_EQ(code, 128 + number);
    EXPECT_NE(hookThread, std::this_thread::get_id());
    EXPECT_EQ(trace, (Trace{"didFinishLaunching in event loop 1", "signal hook", "launch unblocked",
                            "willTerminate", "shutdown hook", "delegate destroyed"}));
  }
  // The handlers are those of before once run has returned.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  // A null new action makes sigaction only read the current handler.
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(ApplicationTest, WithoutADelegateRunFailsClearly) {
  Application application;
  testing::internal::CaptureStderr();
  // The factory returns an empty pointer, which run must turn into a failure code and a log line
  // instead of calling through it.
  const int code = application.run(1, arguments, [](Application&) { return nullptr; });
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(code, EXIT_FAILURE);
  EXPECT_NE(log.find("Application: no application delegate was made"), std::string::npos) << log;
}

}  // namespace
}  // namespace pellora::platform
