// The end of a run while loads are in flight: the window closed in process, and the real
// executable ended by SIGTERM or SIGINT, against a loopback service that holds its replies.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "LoopbackHTTPServer.h"
#include "app/ApplicationProcess.h"
#include "platform/system/Application.h"
#include "platform/system/MachineDeviceIdentifier.h"
#include "service/Settings.h"
#include "signin/LoginViewController.h"

extern char** environ;

namespace pellora {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kDeviceCheck = "/index.php/Api/UserInfo/";
constexpr std::string_view kOfferPage = "/index.php/Api/Dashboard";

/// The service, knowing this machine's device; what it holds (nothing answered) is the test's.
class HoldingService {
 public:
  explicit HoldingService(std::string_view held)
      : server_([this, held = std::string(held)](const WireRequest& request) {
          return answer(request, held);
        }) {}

  [[nodiscard]] std::string baseURL() const { return server_.url(""); }
  LoopbackHTTPServer& server() { return server_; }
  /// Blocks until a request for path has come (false after the server's guard time).
  bool waitFor(std::string_view path) {
    for (std::size_t count = 1;; ++count) {
      if (!server_.waitForRequests(count)) return false;
      if (server_.requests()[count - 1].target == path) return true;
    }
  }

 private:
  std::optional<std::string> answer(const WireRequest& request, const std::string& held) {
    if (request.target == held) return std::nullopt;
    if (request.target == kDeviceCheck) {
      return LoopbackHTTPServer::reply(
          200, R"({"user_details":{"user_device_id":")" + device_ + R"(","user_id":"17"}})");
    }
    return LoopbackHTTPServer::reply(
        200, R"({"app_details":[{"app_id":1,"app_name":"A","app_credit_info":"5",)"
             R"("app_download_status":"0","app_image":")" +
                 server_.url("/icon/1.png") + R"("}]})");
  }

  std::string device_ =
      platform::MachineDeviceIdentifier(service::Settings{}.deviceIdentifierKey).identifier();
  LoopbackHTTPServer server_;
};

char* testArguments[] = {const_cast<char*>("pellora-test"), nullptr};

TEST(ShutdownTest, ClosingTheWindowWhileThePageLoadsEndsTheRun) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::optional<HoldingService> service;  // Qt's sockets need the application object
  service::Settings settings;
  settings.probeHost = "127.0.0.1";

  platform::Application application;
  std::thread closer;
  const int code = application.run(1, testArguments, [&](platform::Application& running) {
    service.emplace(kOfferPage);
    settings.serviceBaseURL = service->baseURL();
    settings.siteBaseURL = service->baseURL();
    // Once the page is asked for (and held), the user closes the window.
    closer = std::thread([&service] {
      if (service->waitFor(kOfferPage)) {
        QMetaObject::invokeMethod(
            qApp,
            [] {
              for (QWidget* window : QApplication::topLevelWidgets()) window->close();
            },
            Qt::QueuedConnection);
      }
    });
    auto process = std::make_unique<ApplicationProcess>(
        settings, *platform::DeviceProfile::named("iphone"), running);
    // The service goes while Qt is still up, once the application's loads have stopped.
    running.onShutdown([&] {
      closer.join();
      service.reset();
    });
    return process;
  });

  // Before, the run never got here: Qt's cleanup of its queued events let the last reference
  // to a connection's channel go, whose receiver then waited for Qt's own event-queue lock.
  EXPECT_EQ(code, 0);
}

TEST(ShutdownTest, ClosingTheWindowOrSIGTERMWhileASignUpOrASignInRunsEndsTheRun) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The browser opens nothing and never comes back: the sign-in attempt waits at its listener.
  ::setenv("BROWSER", "/bin/true", 1);
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"}) ::unsetenv(name);
  constexpr std::string_view kSignup = "/index.php/Api/Signup";
  const struct {
    const char* name;
    bool signUp;    // else a Google sign-in
    bool bySignal;  // else the window is closed
  } rows[] = {
      {"window closed during a sign-up", true, false},
      {"SIGTERM during a sign-up", true, true},
      {"window closed during a sign-in", false, false},
      {"SIGTERM during a sign-in", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<HoldingService> service;
    service::Settings settings;
    settings.probeHost = "127.0.0.1";
    // Another key than the service knows: the device is unknown and the sign-in screen opens.
    settings.deviceIdentifierKey = "a-key-the-service-does-not-know";

    platform::Application application;
    ApplicationProcess* process = nullptr;
    const auto end = [&row] {
      if (row.bySignal) {
        ::raise(SIGTERM);
        return;
      }
      for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    };
    const int code = application.run(1, testArguments, [&](platform::Application& running) {
      service.emplace(kSignup);
      settings.serviceBaseURL = service->baseURL();
      settings.googleAuthorizeURL = service->baseURL() + "/authorize";
      auto made = std::make_unique<ApplicationProcess>(
          settings, *platform::DeviceProfile::named("iphone"), running);
      process = made.get();
      // Once the screen is up, the sign-up or the sign-in starts; once it runs, the run ends.
      QTimer::singleShot(300, qApp, [&] {
        LoginViewController* screen = process->delegate().LoginViewController().get();
        ASSERT_NE(screen, nullptr);
        if (row.signUp) {
          screen->myCustomAction();
          QTimer::singleShot(0, qApp, [&] {
            if (service->waitFor(kSignup)) end();
          });
        } else {
          screen->LoginGooglePlus(nullptr);
          QTimer::singleShot(200, qApp, end);
        }
      });
      running.onShutdown([&] { service.reset(); });
      return made;
    });
    EXPECT_EQ(code, row.bySignal ? 128 + SIGTERM : 0);
  }
}

/// The real executable, its output in a file.
class ChildRun {
 public:
  explicit ChildRun(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/tmp/shutdown-child.log",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildRun() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  void signal(int number) const { ::kill(pid_, number); }
  /// The wait status once the process has ended, or nothing when it still runs after guard.
  std::optional<int> waitForEnd(std::chrono::seconds guard = 20s) {
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!status_ && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
      } else {
        std::this_thread::sleep_for(5ms);  // polls the child; no behaviour waits on it
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

TEST(ShutdownTest, TheExecutableEndsInOrderOnSIGTERMAndSIGINTWhateverIsInFlight) {
  const struct {
    const char* name;
    std::string held;
    int signal;
  } rows[] = {
      {"SIGTERM while the device check blocks start-up", std::string(kDeviceCheck), SIGTERM},
      {"SIGTERM while the page loads", std::string(kOfferPage), SIGTERM},
      {"SIGINT while the page loads", std::string(kOfferPage), SIGINT},
      {"SIGTERM while an icon loads", "/icon/1.png", SIGTERM},
  };
  int count = 1;
  QCoreApplication qt(count, testArguments);  // for the loopback service's sockets
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HoldingService service(row.held);
    const std::vector<std::string> command = {PELLORA_APP_PATH, "--service-base-url",
                                              service.baseURL(), "--probe-host", "127.0.0.1"};
    {
      ChildRun run(command);
      ASSERT_TRUE(service.waitFor(row.held));
      run.signal(row.signal);
      const auto status = run.waitForEnd();
      ASSERT_TRUE(status.has_value()) << "still running";
      ASSERT_TRUE(WIFEXITED(*status)) << "ended by the signal itself, not in order";
      EXPECT_EQ(WEXITSTATUS(*status), 128 + row.signal);
    }
    // What the run left (user defaults, the URL cache) lets the next one start as usual.
    HoldingService next(kOfferPage);
    ChildRun again(
        {PELLORA_APP_PATH, "--service-base-url", next.baseURL(), "--probe-host", "127.0.0.1"});
    EXPECT_TRUE(next.waitFor(kOfferPage));
    again.signal(SIGTERM);
    EXPECT_TRUE(again.waitForEnd().has_value());
  }
}

}  // namespace
}  // namespace pellora
