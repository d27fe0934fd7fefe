/*
 * Runs the application from the creation of the QApplication to the end of its delegate, and turns
 * Qt's window and state changes into lifecycle calls on that delegate. Window events and state
 * changes schedule a look through the Watcher; observe reads the current state, lifecycle_ works
 * out the events, and deliver passes them on. Signals and Qt's own quit both lead out of the event
 * loop, after which run takes things down in a fixed order. The delegate exists only within run,
 * so the methods that use it check for it first.
 */
#include "Application.h"

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QWindow>

#include "CallLoggingExceptions.h"
#include "MemoryWarningListener.h"
#include "TerminationSignals.h"
#include "platform/core/Log.h"

namespace pellora::platform {
namespace {

SystemState systemState(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return SystemState::Active;
    case Qt::ApplicationHidden:
      return SystemState::Hidden;
    case Qt::ApplicationSuspended:
      return SystemState::Suspended;
    case Qt::ApplicationInactive:
      break;
  }
  // Inactive shares this return with any value the switch does not name.
  return SystemState::Inactive;
}

/// Windows that stand for the application on screen (not menus, tool tips and the like).
bool countsAsApplicationWindow(const QWindow& window) {
  switch (window.type()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
    case Qt::ForeignWindow:
      return false;
    // Dialogs and tool windows land here, so one of them alone keeps the application on screen.
    default:
      return true;
  }
}

}  // namespace

/// Watches the QApplication for window and state changes and asks the Application to look at
/// them once per turn of the event loop, when Qt has settled.
class Application::Watcher final : public QObject {
 public:
  explicit Watcher(Application& application) : application_(application) {}

  void schedule() {
    if (pending_) {
      return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before observing, so that a change made during observe schedules another look.
          pending_ = false;
          application_.observe();
        },
        Qt::QueuedConnection);
  }

 protected:
  // Installed on the application object, the filter sees the events of every object in the main
  // thread. Widgets get show and hide events too, so only those sent to a QWindow count. Returning
  // false lets each event go on to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        if (watched->isWindowType()) {
          schedule();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  Application& application_;
  bool pending_ = false;
};

Application::Application() = default;

Application::~Application() = default;

int Application::run(int argc, char** argv, const DelegateFactory& factory) {
  if (running_ || QCoreApplication::instance() != nullptr) {
    logLine("Application: run called while an application object exists");
    return EXIT_FAILURE;
  }
  running_ = true;
  int count = argc;  // QApplication keeps a reference to the count
  QApplication qtApplication(count, argv);
  // The bundle's name: the standard locations (the URL cache's among them) are named after it.
  QCoreApplication::setApplicationName(QStringLiteral("Pellora"));

  // The factory runs once the QApplication exists, so it can create Qt objects, and it receives
  // this object to register its hooks.
  delegate_ = factory ? factory(*this) : nullptr;
  if (!delegate_) {
    logLine("Application: no application delegate was made");
    running_ = false;
    return EXIT_FAILURE;
  }

  // From here the hooks stay as the factory left them: the signal thread reads them.
  std::optional<TerminationSignals> terminationSignals;
  // The hooks run on the signal thread, before the quit is posted. The exit itself is queued to
  // the main thread, where it takes effect even for a signal that came before exec, since the call
  // waits for the loop. The exit code follows the shell's custom: SIGINT (2) gives 130, SIGTERM
  // (15) gives 143.
  terminationSignals.emplace([this, application = &qtApplication](int number) {
    logLine(std::string("Application: ") + (number == SIGINT ? "SIGINT" : "SIGTERM") +
            " received; quitting");
    for (const auto& hook : signalHooks_) hook();
    QMetaObject::invokeMethod(
        application, [number] { QCoreApplication::exit(128 + number); }, Qt::QueuedConnection);
  });

  auto watcher = std::make_unique<Watcher>(*this);
  qtApplication.installEventFilter(watcher.get());
  QObject::connect(&qtApplication, &QGuiApplication::applicationStateChanged, watcher.get(),
                   [w = watcher.get()] { w->schedule(); });
  QObject::connect(&qtApplication, &QCoreApplication::aboutToQuit, watcher.get(),
                   [this] { deliver(lifecycle_.terminate()); });
  std::unique_ptr<MemoryWarningListener> memory;
  // Queued so that launch happens inside the running event loop. The call is bound to the watcher
  // and refers to the local memory, which is still there whenever the loop can run it.
  QMetaObject::invokeMethod(
      watcher.get(),
      [this, &memory] {
        delegate_->applicationDidFinishLaunchingWithOptions();
        deliver(lifecycle_.didFinishLaunching(systemState(QGuiApplication::applicationState()),
                                              windowHidden()));
        // Only now: reaching the system bus takes time that launch has better uses for, and no
        // warning could be handled before the first screen is up anyway.
        memory = std::make_unique<MemoryWarningListener>(QDBusConnection::systemBus(), [this] {
          if (delegate_) {
            delegate_->applicationDidReceiveMemoryWarning();
          }
        });
      },
      Qt::QueuedConnection);

  const int code = QApplication::exec();
  terminationSignals.reset();       // no hook runs while the delegate's pieces stop
  deliver(lifecycle_.terminate());  // aboutToQuit already did, unless the loop never ran

  // The listener goes before the delegate that its callback uses.
  memory.reset();
  qtApplication.removeEventFilter(watcher.get());
  watcher.reset();
  // Hooks run in the order they were added, while the delegate and the QApplication still exist.
  for (const auto& hook : shutdownHooks_) {
    callLoggingExceptions("Application: a shutdown hook", hook);
  }
  // Releases whatever the hooks captured before the delegate goes, and keeps them from running
  // again in a later run.
  shutdownHooks_.clear();
  delegate_.reset();
  running_ = false;
  return code;
}

void Application::onShutdown(std::function<void()> hook) {
  if (hook) {
    shutdownHooks_.push_back(std::move(hook));
  }
}

void Application::onTerminationSignal(std::function<void()> hook) {
  // An empty function is not stored, because run calls the hooks unchecked and calling an empty
  // std::function throws. Hooks belong in the factory: the signal thread reads this list without a
  // lock.
  if (hook) {
    signalHooks_.push_back(std::move(hook));
  }
}

bool Application::openURL(const URL& url, std::string_view sourceApplication) {
  // This check comes first: a delegate implies a QApplication, so instance() below is not null.
  if (!delegate_) {
    return false;
  }
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    logLine("Application: openURL called off the main thread; the URL is not handed on");
    return false;
  }
  return delegate_->applicationOpenURLSourceApplicationAnnotation(url, sourceApplication,
                                                                  std::nullopt);
}

void Application::observe() {
  deliver(lifecycle_.observe(systemState(QGuiApplication::applicationState()), windowHidden()));
}

// Tells whether the application has gone off screen, and remembers in windowWasShown_ that it was
// ever on it. Before the first window appears the answer is false, so starting up does not count
// as hidden; once a window has been shown, minimising or closing the last one gives true. One
// visible window that is not minimised is enough for false.
bool Application::windowHidden() {
  bool onScreen = false;
  for (const QWindow* window : QGuiApplication::topLevelWindows()) {
    if (countsAsApplicationWindow(*window) && window->isVisible() &&
        !window->windowStates().testFlag(Qt::WindowMinimized)) {
      onScreen = true;
      break;
    }
  }
  windowWasShown_ = windowWasShown_ || onScreen;
  return windowWasShown_ && !onScreen;
}

void Application::deliver(const std::vector<LifecycleEvent>& events) {
  if (!delegate_) {
    return;
  }
  // Events reach the delegate in the order lifecycle_ returned them.
  for (const LifecycleEvent event : events) {
    switch (event) {
      case LifecycleEvent::WillResignActive:
        delegate_->applicationWillResignActive();
        break;
      case LifecycleEvent::DidEnterBackground:
        delegate_->applicationDidEnterBackground();
        break;
      case LifecycleEvent::WillEnterForeground:
        delegate_->applicationWillEnterForeground();
        break;
      case LifecycleEvent::DidBecomeActive:
        delegate_->applicationDidBecomeActive();
        break;
      case LifecycleEvent::WillTerminate:
        delegate_->applicationWillTerminate();
        break;
    }
  }
}

}  // namespace pellora::platform
